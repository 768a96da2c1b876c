/*
 * Pads, trims and compares text byte by byte. A blank is the space character alone, so tabs stay,
 * and upper-casing leaves bytes outside a to z as they are.
 */
#include "platform/text.h"

namespace wp {

std::string pad_right(std::string_view s, size_t width) {
  // substr stops at the end of a shorter s, and resize then fills up: "abc" at width 5 gets two
  // trailing blanks.
  std::string out(s.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string trim_right(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

std::string trim_left(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return std::string(s);
}

std::string trim_both(std::string_view s) { return trim_left(trim_right(s)); }

// The result points into the caller's text and must not outlive it.
std::string_view trim_view(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

namespace {
char upper_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper_char(c);
  return out;
}

bool iequal_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && upper_char(a[i]) != upper_char(b[i])) return false;
  return true;
}

// Not symmetric: "SMITH" equals "SM", but "SM" does not equal "SMITH".
bool text_equal(std::string_view a, std::string_view b) {
  if (b.size() > a.size()) return false;
  return a.substr(0, b.size()) == b;
}

}  // namespace wp

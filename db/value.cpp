#include "db/value.h"

#include <cmath>
#include <cstdio>

namespace wp {
namespace {

// A number's text right-aligned in `width`, or all asterisks when it does
// not fit.
std::string fit(const char* text, size_t len, int width) {
  if (static_cast<int>(len) > width) return std::string(static_cast<size_t>(width), '*');
  std::string s(static_cast<size_t>(width) - len, ' ');
  s.append(text, len);
  return s;
}

}  // namespace

std::string str_num(double n, int width, int decimals) {
  if (width <= 0) width = 10;
  if (decimals < 0) decimals = 0;
  // Round half away from zero as xBase does, not to even.
  double scale = std::pow(10.0, decimals);
  double r = std::round(std::fabs(n) * scale + 1e-9) / scale;
  if (n < 0) r = -r;
  if (decimals == 0 && std::fabs(r) < 1e15) {
    // Whole numbers without the formatter: the same text, much cheaper.
    auto whole = static_cast<long long>(std::fabs(r));
    char buf[24];
    char* end = buf + sizeof buf;
    char* p = end;
    do {
      *--p = static_cast<char>('0' + whole % 10);
      whole /= 10;
    } while (whole);
    if (std::signbit(r)) *--p = '-';
    return fit(p, static_cast<size_t>(end - p), width);
  }
  char text[512];  // room for any double with its decimals
  int len = std::snprintf(text, sizeof text, "%.*f", decimals, r);
  if (len < 0 || len >= static_cast<int>(sizeof text)) return std::string(static_cast<size_t>(width), '*');
  return fit(text, static_cast<size_t>(len), width);
}

std::string int_text(long long n) { return std::to_string(n); }

}  // namespace wp

/*
 * Translates label definitions to and from their fixed file layout. One table of size ranges
 * serves both directions, so the encoder refuses the same sizes as the decoder. Decoding also
 * splits each label line at its outer commas and compiles the pieces, but keeps only the text; the
 * compiled expressions are thrown away. Bad file content becomes wp::FileError, while a form that
 * cannot be encoded raises std::invalid_argument.
 */
#include "print/label_form.h"

#include <stdexcept>

#include "db/dbf.h"
#include "db/expr.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"

namespace app {
namespace {

constexpr uint8_t kSignature = 2;
// The label lines take 16 * 60 = 960 bytes from 73 and so end at 1033, right where the closing
// signature stands.
constexpr size_t kRemarks = 1, kHeight = 61, kWidth = 63, kMargin = 65, kLinesBetween = 67,
                 kSpacesBetween = 69, kAcross = 71, kLines = 73, kLastSignature = 1033;
constexpr size_t kRemarksRoom = 60;

// Little-endian words, as in the table files.
int word_at(std::string_view b, size_t off) {
  return wp::db::dbf::get_le16(reinterpret_cast<const unsigned char*>(b.data() + off));
}

// The mask would silently fold a negative or oversized number into 16 bits; encode_label_form runs
// range_problem first, so such a number does not get here.
void put_word(std::string& b, size_t off, int v) {
  wp::db::dbf::put_le16(reinterpret_cast<unsigned char*>(b.data() + off), static_cast<uint16_t>(v & 0xFFFF));
}

// Ties a size to its limits through a member pointer, so one loop can check them all. Both limits
// are inclusive.
struct Range {
  const char* what;
  int LabelForm::*member;
  int low, high;
};

// The sizes a label file may hold.  The gaps are bounded so that a row of
// labels stays a printable line.
const Range kRanges[] = {
    {"label height", &LabelForm::height, 1, kLabelMaxLines},
    {"label width", &LabelForm::width, 1, 120},
    {"left margin", &LabelForm::margin, 0, 250},
    {"lines between labels", &LabelForm::lines_between, 0, 16},
    {"spaces between labels", &LabelForm::spaces_between, 0, 120},
    {"labels across", &LabelForm::across, 1, 5},
};

// Describes the first size out of range, or returns an empty string when all fit. Six labels
// across give "labels across 6 is not from 1 to 5".
std::string range_problem(const LabelForm& f) {
  for (const Range& r : kRanges) {
    int v = f.*(r.member);
    if (v < r.low || v > r.high)
      return std::string(r.what) + " " + std::to_string(v) + " is not from " + std::to_string(r.low) +
             " to " + std::to_string(r.high);
  }
  return "";
}

// Returns the error instead of throwing it, so the throw stays visible at the caller.
wp::FileError damaged(const std::string& name, const std::string& what) {
  return wp::FileError("damaged label file: " + what, name, wp::dos::InvalidData);
}

}  // namespace

// One pass that tracks the open quote and the parenthesis depth. The text A, F(B,C), "D,E" gives
// three parts, since the other two commas are nested or quoted. Empty parts are kept, and an empty
// line gives one empty part, so the result has at least one element.
std::vector<std::string> label_line_parts(std::string_view line) {
  std::vector<std::string> parts;
  int depth = 0;
  char quote = 0;
  size_t start = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      // A bracket opens a string that its counterpart closes, so the closing character is stored.
      // Until it appears, commas, parentheses and other quotes are plain text.
      quote = ']';
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // Stays at zero on a stray closing parenthesis; a negative depth would hide the commas after
      // it.
      if (depth > 0) --depth;
    } else if (c == ',' && depth == 0) {
      parts.push_back(wp::trim_both(line.substr(start, i - start)));
      start = i + 1;
    }
  }
  parts.push_back(wp::trim_both(line.substr(start)));
  return parts;
}

LabelForm decode_label_form(std::string_view b, const std::string& name) {
  if (b.size() < kLabelFileSize)
    throw damaged(name,
                  std::to_string(b.size()) + " bytes, a label file has " + std::to_string(kLabelFileSize));
  if (static_cast<uint8_t>(b[0]) != kSignature || static_cast<uint8_t>(b[kLastSignature]) != kSignature)
    throw damaged(name, "not a dBASE label form (signature)");
  LabelForm f;
  f.remarks = wp::trim_right(b.substr(kRemarks, kRemarksRoom));
  f.height = word_at(b, kHeight);
  f.width = word_at(b, kWidth);
  f.margin = word_at(b, kMargin);
  f.lines_between = word_at(b, kLinesBetween);
  f.spaces_between = word_at(b, kSpacesBetween);
  f.across = word_at(b, kAcross);
  // Must precede the loop below: a height over 16 would read past the label lines.
  if (std::string problem = range_problem(f); !problem.empty()) throw damaged(name, problem);
  for (int i = 0; i < f.height; ++i) {
    std::string text =
        wp::trim_right(b.substr(kLines + static_cast<size_t>(i) * kLabelLineRoom, kLabelLineRoom));
    // Unsigned, so that characters from 128 up are not taken for negative values and refused.
    for (unsigned char c : text)
      if (c < 32) throw damaged(name, "control character in label line " + std::to_string(i + 1));
    for (const std::string& part : label_line_parts(text)) {
      if (part.empty()) continue;
      try {
        // Compiled only to find errors now, with the line number, instead of during a print run.
        wp::expr::Expr::compile(part);
      } catch (const wp::expr::ExprError& e) {
        throw damaged(name, "label line " + std::to_string(i + 1) + ": " + e.what());
      }
    }
    f.lines.push_back(std::move(text));
  }
  return f;
}

LabelForm read_label_form(const std::string& path) {
  std::string bytes = wp::fs::read_all(path);
  return decode_label_form(bytes, path);
}

std::string encode_label_form(const LabelForm& f) {
  if (std::string problem = range_problem(f); !problem.empty()) throw std::invalid_argument(problem);
  if (static_cast<int>(f.lines.size()) > f.height)
    throw std::invalid_argument("more label lines than the height");
  if (f.remarks.size() > kRemarksRoom) throw std::invalid_argument("remarks longer than 60 characters");
  // Blank fill pads the remarks, the short lines and the lines the form does not supply. The
  // replacements below keep the length unchanged.
  std::string b(kLabelFileSize, ' ');
  b[0] = static_cast<char>(kSignature);
  b.replace(kRemarks, f.remarks.size(), f.remarks);
  put_word(b, kHeight, f.height);
  put_word(b, kWidth, f.width);
  put_word(b, kMargin, f.margin);
  put_word(b, kLinesBetween, f.lines_between);
  put_word(b, kSpacesBetween, f.spaces_between);
  put_word(b, kAcross, f.across);
  for (size_t i = 0; i < f.lines.size(); ++i) {
    if (f.lines[i].size() > static_cast<size_t>(kLabelLineRoom))
      throw std::invalid_argument("label line " + std::to_string(i + 1) + " longer than 60 characters");
    b.replace(kLines + i * kLabelLineRoom, f.lines[i].size(), f.lines[i]);
  }
  b[kLastSignature] = static_cast<char>(kSignature);
  return b;
}

// The bytes are complete before the write starts, so a form that does not fit throws without
// touching the file.
void write_label_form(const std::string& path, const LabelForm& form) {
  wp::fs::write_atomic(path, encode_label_form(form));
}

}  // namespace app

// Label definitions: dBASE III label-form files (.LBL, 1034 bytes).
//
//   offset  size  meaning (16-bit words little-endian)
//        0     1  signature 2
//        1    60  remarks, blank-padded
//       61     2  label height: lines per label, 1..16
//       63     2  label width in characters, 1..120
//       65     2  left margin
//       67     2  blank lines between labels (vertically)
//       69     2  blank characters between labels across
//       71     2  labels across, 1..5
//       73   960  16 lines of 60 characters: the expression of each label
//                 line, blank-padded
//     1033     1  signature 2
//
// A label line's text is one expression, or several separated by commas at
// the outer level: each of those is trimmed and they are joined with one
// blank, an empty one leaving no blank behind.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct LabelForm {
  std::string remarks;
  int height = 5;          // lines per label
  int width = 35;          // characters per label line
  int margin = 0;          // blanks before the first label of a row
  int lines_between = 1;   // blank lines after each row of labels
  int spaces_between = 0;  // blanks between labels across
  int across = 1;
  std::vector<std::string> lines;  // expression of each label line (right-trimmed; "" blank)
};

constexpr size_t kLabelFileSize = 1034;
constexpr int kLabelMaxLines = 16;
constexpr int kLabelLineRoom = 60;  // characters of one expression in the file

// Read a label file.  A missing file throws wp::FileError with DOS code 2;
// a short file, wrong signatures, sizes out of their ranges or a label line
// that is not a valid expression throw wp::FileError code 13, naming the file
// and saying what is wrong.
LabelForm read_label_form(const std::string& path);
// The same from the file's bytes (`name` goes into the errors).
LabelForm decode_label_form(std::string_view bytes, const std::string& name);

// The file's bytes.  Throws std::invalid_argument for a form that the
// layout cannot hold (a size out of range, an expression longer than 60
// characters, more lines than the height).
std::string encode_label_form(const LabelForm& form);
// Write a label file atomically.
void write_label_form(const std::string& path, const LabelForm& form);

// The expressions of one label line: its text cut at the commas of the
// outer level (not inside quotes, brackets or parentheses), each trimmed.
std::vector<std::string> label_line_parts(std::string_view line);

}  // namespace app

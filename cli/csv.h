// Comma-separated values as spreadsheets read and write them: quoted
// fields with separators, quotes and line breaks inside, CR LF or LF line
// ends, a comma or a semicolon between fields.  Reading goes through
// libcsv; writing quotes a field only when it needs it.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cli::csv {

struct Row {
  int line = 0;  // line of the file the row starts on, from 1
  std::vector<std::string> fields;
};

// A file that cannot be read as CSV (an unclosed quote); the text names
// the line and the column in plain words.
struct CsvError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The rows of a whole file: a UTF-8 byte-order mark at the start is
// dropped, the separator is the one of ',' and ';' that the first line
// holds more of outside quotes (a comma on a tie), blank lines are skipped.
std::vector<Row> parse(std::string_view text);

// The separator parse() takes for this text.
char separator_of(std::string_view text);

// One record: the fields quoted where they need it, joined by commas,
// ended by CR LF.
std::string record(const std::vector<std::string>& fields);

}  // namespace cli::csv

// Comma-separated values as spreadsheets read and write them: quoted
// fields with separators, quotes and line breaks inside, CR LF or LF line
// ends, a comma or a semicolon between fields.  Reading goes through
// libcsv; writing quotes a field only when it needs it.
#pragma once
#include <functional>
#include <memory>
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

// Where a file's bytes come from: fills the buffer with up to n bytes and
// returns how many, 0 at the end; throws on a read error.
using Source = std::function<size_t(char* buf, size_t n)>;
// The bytes of a text.
Source text_source(std::string_view text);

// The lines of a file, read a block at a time: each line with its '\n'
// (the last one without, when the file does not end in one).  Memory holds
// a block and the longest line, never the file.
class Lines {
 public:
  explicit Lines(Source read);
  // The next line, valid until the next call; false at the end.
  bool next(std::string_view& line);

 private:
  Source read_;
  std::string buf_;    // the lines not yet handed out
  std::vector<char> block_;
  size_t pos_ = 0;
  bool end_ = false;
};

// The rows of a file read as parse() reads a whole one, a row at a time.
class Reader {
 public:
  // Each line is shown to `look` before it is parsed; when it answers
  // false nothing more is read (the file ends there).
  using Look = std::function<bool(std::string_view line)>;
  Reader(Source read, char separator, Look look = {});
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  // The next row; false after the last.  Throws CsvError.
  bool next(Row& row);
  // The lines not yet read shown to `look`, unparsed (after a CsvError).
  void look_at_rest();

  struct State;

 private:
  std::unique_ptr<State> s_;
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

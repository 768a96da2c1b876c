// The label runner: lays out the records of a table as labels through a
// label definition (print/label_form.h), one or more across.
//
// A label's lines are its expressions' values as text.  Lines that come
// out blank are squeezed out and the label is filled up with blank lines
// at the bottom, so that every label keeps its height on the sheet.  A
// line wider than the label goes on, broken after a word, on the label's
// spare lines; only a label with no line left loses the rest.  A row of labels is the left margin, then
// the labels side by side, each padded to the width and the gap between
// them, trailing blanks dropped; every row is followed by the blank lines
// between labels.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/table.h"
#include "print/label_form.h"

namespace app {

// Memory variables an expression may name (none: no variables).
using VariableLookup = std::function<std::optional<wp::Value>(std::string_view name)>;

// A label definition compiled once for many records.
class LabelMaker {
 public:
  // Throws wp::expr::ExprError for a line that is not an expression.
  explicit LabelMaker(const LabelForm& form, VariableLookup variables = {});
  ~LabelMaker();
  LabelMaker(LabelMaker&&) noexcept;
  LabelMaker& operator=(LabelMaker&&) noexcept;
  const LabelForm& form() const;
  // The label of the table's current record: exactly height lines, blank
  // ones moved to the bottom, each at most width characters (no padding).
  // `cut`, when given, becomes the label's first line whole when text had
  // to be left off, else "".  Throws wp::expr::ExprError for an unknown
  // name or a type mismatch.
  std::vector<std::string> label(const wp::db::Table& t, std::string* cut = nullptr) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Where a sheet goes, a line at a time (code page 437, no line end).  A
// run hands over each row of labels as soon as it is full, so a run holds
// one row, whatever the number of labels; a sink that moves the sheet
// (an offset) or frames it (a printer's set-up) wraps another.
class LabelLineSink {
 public:
  virtual ~LabelLineSink() = default;
  virtual void line(std::string_view text) = 0;
  // The end of a sheet of labels: a form feed (the next line starts the
  // next sheet).
  virtual void sheet_end() { line("\f"); }
};

// How the rows go onto sheets of label stock.
struct SheetLayout {
  int rows_per_sheet = 0;  // rows of labels on one sheet (0: one endless sheet)
  int page_width = 0;      // characters a line may take on the page (0: no limit)
};

// Labels laid out in rows of form.across: each row is the left margin,
// the labels side by side, each padded to the width and the gap between
// them, trailing blanks dropped, then the blank lines between labels.
class LabelSheetWriter {
 public:
  // With a layout, every sheet's last row is followed by the sink's
  // sheet_end() instead of the blank lines, as is the last sheet; no line
  // is longer than the page width.
  LabelSheetWriter(const LabelForm& form, LabelLineSink& out, SheetLayout layout = {});
  // One label (its lines); a full row goes out.
  void add(std::vector<std::string> label);
  // The last row, when it is not full, and the end of the last sheet.
  void finish();

 private:
  void flush_row();
  void end_sheet();
  const LabelForm& form_;
  LabelLineSink& out_;
  SheetLayout layout_;
  int rows_on_sheet_ = 0;
  std::vector<std::vector<std::string>> row_;
  std::string line_;
};

// Labels laid out in rows of form.across: the text lines of the sheet.
std::vector<std::string> arrange_labels(const LabelForm& form,
                                        const std::vector<std::vector<std::string>>& labels);

// Which records a run prints.
struct LabelRun {
  std::string filter;                              // FOR condition ("": every record)
  std::function<bool(const wp::db::Table&)> want;  // a further test (none: every record)
  std::function<bool()> proceed;                   // asked before each record; false stops (none: go on)
  VariableLookup variables;
  int limit = 0;  // at most this many labels (0: all; a test label: one row)
  SheetLayout layout = {};  // the sheets the rows go onto (none: one endless sheet)
};

// What a run did.
struct LabelCount {
  int labels = 0;         // labels printed
  bool stopped = false;   // `proceed` said no
  int cut = 0;            // labels that could not hold all their text
  std::string first_cut;  // the first line (whole) of the first of them
};

// ... and the sheet it made, when it is kept in memory.
struct LabelResult : LabelCount {
  std::vector<std::string> lines;
};

// Run the labels of a table from its first record in the order of its
// controlling index (records marked deleted are skipped when the table
// hides them), the sheet going to `out` a row at a time.  The table is
// left at its end.  A bad filter throws wp::expr::ExprError.
LabelCount write_labels(wp::db::Table& t, const LabelForm& form, const LabelRun& run, LabelLineSink& out);
// The same with the whole sheet kept in memory.
LabelResult run_labels(wp::db::Table& t, const LabelForm& form, const LabelRun& run);
// The first lines (whole) of the labels of the run that cannot hold all
// their text, without asking `proceed`.
std::vector<std::string> cut_labels(wp::db::Table& t, const LabelForm& form, const LabelRun& run);
// How many labels the run would print, without asking `proceed`.
int count_labels(wp::db::Table& t, const LabelRun& run);

// A line in pieces of at most `width`, broken after a word where one ends
// in time, else within the word.
std::vector<std::string> word_wrap(const std::string& text, size_t width);

// Lines joined, each ended by "\n".
std::string join_lines(const std::vector<std::string>& lines);

}  // namespace app

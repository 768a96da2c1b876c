// The report runner: lays out the records of the selected table through a
// report form (.FRM) -- page headings with page number and date, the
// passed heading and the form's title, column headings, detail lines in
// their column widths (a text longer than its column, or with line breaks,
// goes on in the same column on the next lines; a number that does not
// fit shows as asterisks), numeric formats, group and
// sub-group headings and subtotals, grand totals, page breaks at the
// form's lines per page that keep each record's lines on one page.  Lines
// are as wide as the form's columns after its left margin: nothing is cut
// to fit a narrower page.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/expr.h"
#include "print/frm.h"
#include "print/report_out.h"

namespace app {
class App;

// The layout of one run, independent of where records come from: feed it
// records through an expression context, then finish.
class ReportLayout {
 public:
  struct Options {
    std::string heading;    // passed heading ("" none), first line of the title
    std::string date_text;  // shown under the page number
    bool summary_only = false;  // detail lines off (the form's flag also counts)
  };
  // Compiles the form's expressions: throws expr::ExprError.
  ReportLayout(const Frm& frm, Options opt, ReportSink& out);
  ~ReportLayout();
  ReportLayout(const ReportLayout&) = delete;
  ReportLayout& operator=(const ReportLayout&) = delete;

  // One record that passed the filter.  Throws expr::ExprError.
  void record(wp::expr::Context& ctx);
  // After the last record: subtotals and totals.  `complete` false (the
  // run was stopped) prints nothing more than the lines so far.
  void finish(bool complete);

 private:
  struct Col;
  void emit(const std::string& text);
  void page_heading();
  int heading_size() const;  // lines of a page heading after the first page
  void totals_line(const std::vector<double>& sums);
  void close_subgroup();
  void close_group();
  bool any_totals() const;

  const Frm& frm_;
  Options opt_;
  ReportSink& out_;
  std::vector<Col> cols_;
  std::optional<wp::expr::Expr> group_, subgroup_;
  std::vector<std::string> title_lines_;
  std::vector<std::string> heading_lines_;
  int page_ = 0;
  int line_on_page_ = 0;
  int body_on_page_ = 0;
  bool break_pending_ = false;
  bool started_ = false;
  bool in_group_ = false, in_subgroup_ = false;
  std::string group_key_, subgroup_key_;
  std::vector<double> group_sums_, subgroup_sums_, grand_sums_;
  int width_ = 0;  // text width between the margins
  std::string line_buf_, detail_buf_, flat_buf_;  // reused for every line
  std::vector<std::vector<std::string>> cells_;  // a record's column lines
};

// What a report run is given.
struct ReportRun {
  std::string form;       // definition base name ("aguests"); ".FRM" is added
  std::string filter;     // FOR: an expression text; "" all records
  std::string heading;    // "" none
  // WHILE: asked before every record; false stops the run.  Empty: ABRTMON.
  std::function<bool()> proceed;
  // Memory variables the filter may use (M->NAME or a bare name).
  std::map<std::string, wp::Value> vars;
  // When set, these records in this order (a report that orders its
  // records in memory), in place of the table's order.
  std::optional<std::vector<uint32_t>> records;
};

enum class RunResult { Done, Stopped, Failed };

// Run a report over the selected table, from its first record in the
// order of its controlling index, into `out`.  A missing or damaged form,
// or an expression of the form or filter that does not work on this
// table, shows the error alert naming the form file and gives Failed.
RunResult run_report(App& app, const ReportRun& run, ReportSink& out);

// One record of a report whose records are built by its caller (joined or
// counted rows): field name (upper case) -> value.
using ReportRow = std::map<std::string, wp::Value>;
// Run a report over such rows, in their order, as run_report runs one over
// a table (the filter is not used).
RunResult run_rows(App& app, const ReportRun& run, const std::vector<ReportRow>& rows, ReportSink& out);

}  // namespace app

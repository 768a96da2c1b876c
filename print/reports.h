// The REPORTS menu's entries: REPORT(n) with its variant menus, the report
// destination menu PRINT_MENU, and the one-month listing of important
// dates ONE_MONTH (called from the calendar's dates menu as well).
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/tables.h"
#include "db/value.h"
#include "print/report_out.h"
#include "print/report_runner.h"

namespace app {
class App;

// The entries of the REPORTS menu, numbered as the menu shows them.
enum class ReportEntry {
  Guests = 1,        // the guest reports menu (all, RSVP, bride's, groom's side)
  WeddingParty = 2,
  Costs = 3,         // by date or by item, the budget, the payments owed
  WeddingGifts = 4,
  ShowerGifts = 5,
  Calendar = 6,      // all dates or one month
  Seating = 7,
};

// One entry of the REPORTS menu; returns to the menu with the message row
// back on 22 and the screen cleared.
void REPORT(App& app, ReportEntry entry);

// The destination menu: 1 printer, 2 screen, 3 file, 0 when left with Esc
// ("4.- PRINTER OPTIONS" runs the printer options and then means 1).
int PRINT_MENU(App& app);

// The one-month listing: a month menu, a year, a destination, then the
// important dates of that month in date order through the definition
// "dates".  Expects the DATES table open, selected and in date order (as
// the dates reports menu leaves it).
void ONE_MONTH(App& app);


// One report run: its definition, record filter, heading, output file and
// whether a printer that is not ready stops it ("required") or only warns.
struct ReportOrder {
  std::string form;
  std::string filter;
  std::string heading;
  std::string file;  // "AGUESTS.RPT" ...
  bool printer_required = false;
  std::map<std::string, wp::Value> vars;
};
// Lines written after a report's own when it ran to its end (the seating
// report's seats against persons).
using ClosingLines = std::function<std::vector<std::string>(App&)>;
// Run one report on a destination over the selected table, with the
// printer check, the wait after a screen run, and the output file.  The
// printer job is named `title`, or ("") by the definition's report_title.
void run_on(App& app, Destination dest, const ReportOrder& order, const std::string& title = "",
            const ClosingLines& closing = {});

// A report by name: what the REPORTS menu runs and `wedding report NAME`
// names.  Each report is one entry of named_reports().
struct NamedReport {
  std::string name;     // the word of `wedding report` ("guests")
  std::string summary;  // one line for the command's usage
  TableId table;        // the table it runs over, opened by open_table
  ReportOrder order;
  std::string title;    // the printer job's name ("": the form's report_title)
  // After the table is opened: the order the records are taken in (an
  // index built for the run).  Empty: the table's controlling index.
  std::function<void(App&)> prepare;
  // Further tables the report reads, opened before it runs.
  std::vector<TableId> reads;
  // The report's records when they are not the table's own: built by this
  // step and fed to the form in place of the table's records (joined
  // or counted rows); the filter is not used then.
  std::function<RunResult(App&, const ReportRun&, ReportSink&)> run;
  // Lines written after the report's own when it ran to its end.
  ClosingLines closing;
};
const std::vector<NamedReport>& named_reports();
// Run a named report on a destination, as run_on runs an order (its tables
// opened by the caller).
void run_on(App& app, Destination dest, const NamedReport& report);
// run_on with the step that runs the report into the sink.
void run_on(App& app, Destination dest, const ReportOrder& order, const std::string& title,
            const std::function<RunResult(const ReportRun&, ReportSink&)>& runner, const ClosingLines& closing = {});
// The report of that name; nullptr when there is none.
const NamedReport* named_report(const std::string& name);
// The report's tables opened and put in order, and the report run into
// `out` with its closing lines (no menus, no printer check, no line saying
// where it went).
RunResult run_named_report(App& app, const NamedReport& report, ReportSink& out);

}  // namespace app

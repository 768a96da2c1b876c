// The REPORTS menu's entries: REPORT(n) with its variant menus, the report
// destination menu PRINT_MENU, and the one-month listing of important
// dates ONE_MONTH (called from the calendar's dates menu as well).
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "db/value.h"
#include "print/report_out.h"

namespace app {
class App;

// The entries of the REPORTS menu, numbered as the menu shows them.
enum class ReportEntry {
  Guests = 1,        // the guest reports menu (all, RSVP, bride's, groom's side)
  WeddingParty = 2,
  Costs = 3,         // by date or by item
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

}  // namespace app

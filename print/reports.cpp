#include "print/reports.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/app.h"
#include "data/fields.h"
#include "data/months.h"
#include "data/openers.h"
#include "data/payments.h"
#include "input/form.h"
#include "input/menu.h"
#include "platform/date.h"
#include "platform/text.h"
#include "print/menu_screen.h"
#include "print/printer.h"
#include "print/report_defs.h"
#include "print/report_runner.h"
#include "term/keys.h"

namespace app {
namespace {

void port_line(App& app) { CHECK_PSEL(app); }

const MenuScreen kGuestMenu{
    "GUEST LIST RELATED REPORTS", 25, 54, 27,
    {{8, 25, "1.- LIST OF ALL WEDDING GUESTS ", "          LISTS ALL INVITED WEDDING GUESTS             "},
     {9, 25, "2.- LIST OF GUESTS WITH AN RSVP", "       LISTS ONLY GUESTS WHO HAVE SENT AN RSVP         "},
     {10, 25, "3.- LIST OF BRIDE AFFILIATIONS ", "       LISTS ONLY GUESTS FROM THE BRIDE'S SIDE         "},
     {11, 25, "4.- LIST OF GROOM AFFILIATIONS ", "       LISTS ONLY GUESTS FROM THE GROOM'S SIDE         "}}};

const MenuScreen kCostMenu{
    "COST RELATED REPORTS", 28, 51, 30,
    {{10, 26, "1.- LIST COSTS BY DATE       ", "LISTS COSTS ACCORDING TO THE DATE OF THE PURCHASE"},
     {11, 26, "2.- LIST COSTS ALPHABETICALLY", "LISTS COSTS ALPHABETICALLY BY THE ITEM PURCHASED"},
     {12, 26, "3.- THE BUDGET AND THE COSTS ", "LISTS EVERY ITEM'S BUDGET, COST, PAID AND BALANCE"},
     {13, 26, "4.- PAYMENTS STILL OWED      ", "LISTS WHAT IS STILL OWED, BY THE DATE IT IS DUE"},
     {14, 26, "5.- SET THE WHOLE BUDGET     ", "SETS THE WHOLE BUDGET THE BUDGET REPORT COUNTS ON"}}};

const MenuScreen kDatesMenu{
    "REPORTS ASSOCIATED WITH IMPORTANT DATES", 19, 61, 21,
    {{10, 31, "1.- LIST ALL DATES", "LISTS ALL OF THE IMPORTANT DATES YOU HAVE ENTERED"},
     {11, 31, "2.- LIST ONE MONTH", "LISTS IMPORTANT DATES FOR A PARTICULAR MONTH"}}};

const MenuScreen kDestinationMenu{
    "REPORT DESTINATION", 29, 51, 31,
    {{8, 30, "1.- REPORT TO PRINTER", "    DIRECTS THE REPORT TO THE PRINTER      "},
     {9, 30, "2.- REPORT TO SCREEN ", "   DIRECTS THE REPORT TO THE SCREEN ONLY   "},
     {10, 30, "3.- REPORT TO FILE   ", "       DIRECTS THE REPORT TO A FILE        "},
     {11, 30, "4.- PRINTER OPTIONS  ", "    ALLOWS YOU TO SELECT A PRINTER PORT    "}},
    "USE THE ESCAPE KEY TO PAUSE/ABORT THE REPORT", 15, 18};

bool escaped(App& app) { return app.con().last_key() == wp::key::Esc; }

int run_menu(App& app, const MenuScreen& m) { return run_menu_screen(app, m); }

void rebuild_cost_index(App& app, const char* key, const char* file) {
  table_of(app, COSTS).index_on(key, index_path(app, file));
}

// The sink of a run whose own lines follow the form's: the printer's
// eject after the form waits until they are written.
class HeldEject : public ReportSink {
 public:
  explicit HeldEject(ReportSink& out) : out_(out) {}
  void line(std::string_view text) override { out_.line(text); }
  void new_page() override { out_.new_page(); }
  void eject() override { held_ = true; }
  void settle() override { out_.settle(); }
  bool held() const { return held_; }

 private:
  ReportSink& out_;
  bool held_ = false;
};

std::string amount(double v) { return "$" + wp::str_num(v, 11, 2); }

// The budget: every item through the form, then the whole budget and what
// is left of it after the costs.
RunResult budget_run(App& app, const ReportRun& run, ReportSink& out) {
  double total = 0;
  {
    auto& t = table_of(app, COSTS);
    for (t.go_top(); !t.eof(); t.skip(1)) total += t.get(fld::C_COST).num;
    total = std::round(total * 100) / 100;
  }
  const double budget = whole_budget(app);
  HeldEject held(out);
  RunResult r = run_report(app, run, held);
  if (r != RunResult::Done) {
    if (held.held()) out.eject();
    return r;
  }
  out.line("");
  if (budget <= 0) {
    out.line("NO WHOLE BUDGET HAS BEEN SET      THE COSTS ADD UP TO " + amount(total));
  } else {
    const double left = std::round((budget - total) * 100) / 100;
    out.line("THE WHOLE BUDGET                  " + amount(budget));
    out.line("THE COSTS ADD UP TO               " + amount(total));
    if (left < 0) out.line("OVER BUDGET BY                    " + amount(-left));
    else out.line("LEFT OF THE BUDGET                " + amount(left));
  }
  if (held.held()) out.eject();
  return r;
}

// What is still owed, by the date it is due (those without a date last).
RunResult payments_run(App& app, const ReportRun& run, ReportSink& out) {
  auto& t = table_of(app, COSTS);
  std::vector<std::pair<int32_t, uint32_t>> owed;
  for (t.go_top(); !t.eof(); t.skip(1)) {
    if (t.deleted() || balance_of(t.get(fld::C_COST).num, t.get(fld::C_PAID).num) <= 0) continue;
    const wp::Value due = t.get(fld::C_DUE);
    owed.emplace_back(due.is_date() && due.date ? due.date : INT32_MAX, t.recno());
  }
  std::stable_sort(owed.begin(), owed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  ReportRun ordered = run;
  ordered.records.emplace();
  for (const auto& [due, recno] : owed) ordered.records->push_back(recno);
  return run_report(app, ordered, out);
}

std::vector<NamedReport> make_named_reports() {
  auto order_by = [](const char* key, const char* file) {
    return [key, file](App& app) { rebuild_cost_index(app, key, file); };
  };
  return {
      {"guests", "all invited wedding guests", GUESTS, {"aguests", "", "", "AGUESTS.RPT", false, {}}, "", {}, {}, {}},
      {"rsvp", "the guests who have sent an RSVP", GUESTS,
       {"rguests", fld::G_ACCEPT, "GUESTS WHO HAVE SENT BACK AN RSVP", "RGUESTS.RPT", false, {}}, "", {}, {}, {}},
      {"bride", "the guests from the bride's side", GUESTS,
       {"bguests", "G_AFFIL = \"B\"", "", "BGUESTS.RPT", false, {}}, "", {}, {}, {}},
      {"groom", "the guests from the groom's side", GUESTS,
       {"gguests", "G_AFFIL = \"G\"", "", "GGUESTS.RPT", false, {}}, "", {}, {}, {}},
      {"party", "the wedding party", WPARTY, {"wparty", "", "", "WPARTY.RPT", true, {}}, "", {}, {}, {}},
      {"costs-by-date", "the costs by the date of the purchase", COSTS,
       {"wcosts", "", "", "WCOSTS.RPT", false, {}}, "Wedding costs by date", order_by("c_date", "dcosts"), {}, {}},
      {"costs", "the costs alphabetically by item", COSTS, {"wcosts", "", "", "WCOSTS.RPT", false, {}},
       "Wedding costs by item", order_by("UPPER(c_item)", "costs"), {}, {}},
      {"wedding-gifts", "the wedding gifts received", GUESTS,
       {"wgifts", fld::G_W_GIFT, "", "WGIFTS.RPT", false, {}}, "", {}, {}, {}},
      {"shower-gifts", "the shower gifts received", GUESTS,
       {"sgifts", fld::G_S_GIFT, "", "SGIFTS.RPT", true, {}}, "", {}, {}, {}},
      {"dates", "all the important dates", DATES, {"dates", "", "", "DATES.RPT", true, {}}, "", {}, {}, {}},
      {"seating", "the reception seating assignments", GUESTS,
       {"tables", ".NOT. G_TBLID = \"NONE\"", "", "TABLES.RPT", true, {}}, "", {}, {}, {}},
      {"budget", "every cost against its budget, and what is left of the whole budget", COSTS,
       {"budget", "", "", "BUDGET.RPT", false, {}}, "", {}, {}, budget_run},
      {"payments", "what is still owed, by the date it is due", COSTS,
       {"payments", "", "", "PAYMENTS.RPT", false, {}}, "", {}, {}, payments_run},
  };
}

const NamedReport& report_named(const char* name) {
  const NamedReport* r = named_report(name);
  if (!r) throw std::logic_error(std::string("no report named ") + name);
  return *r;
}

void guest_reports(App& app) {
  open_table(app, GUESTS);
  app.cls();
  port_line(app);
  int choice = run_menu(app, kGuestMenu);
  app.cls();
  if (escaped(app) || choice == 0) return;
  static const char* const runs[4] = {"guests", "rsvp", "bride", "groom"};
  auto d = static_cast<Destination>(PRINT_MENU(app));
  run_on(app, d, report_named(runs[choice - 1]).order);
}

void cost_reports(App& app) {
  open_table(app, COSTS);
  app.cls();
  port_line(app);
  int choice = 0;
  while (choice != 1 && choice != 2 && !escaped(app)) {
    choice = run_menu(app, kCostMenu);
    app.cls();
    if (escaped(app) || choice == 0) break;
    if (choice == 5) {
      // Back to this menu afterwards, whichever key left the screen.
      BUDGET_SCREEN(app);
      app.con().set_last_key(0);
      port_line(app);
      continue;
    }
    if (choice == 3 || choice == 4) {
      const NamedReport& r = report_named(choice == 3 ? "budget" : "payments");
      int d = PRINT_MENU(app);
      if (escaped(app) || d == 0) break;
      run_on(app, static_cast<Destination>(d), r.order, r.title, r.run);
      break;
    }
    const NamedReport& r = report_named(choice == 1 ? "costs-by-date" : "costs");
    r.prepare(app);
    int d = PRINT_MENU(app);
    if (escaped(app) || d == 0) break;
    run_on(app, static_cast<Destination>(d), r.order, r.title);
    rebuild_cost_index(app, "UPPER(c_item)", "costs");
  }
}

void dates_reports(App& app) {
  app.cls();
  open_table(app, DATES);
  port_line(app);
  int choice = 0;
  while (choice != 1 && choice != 2 && !escaped(app)) {
    choice = run_menu(app, kDatesMenu);
    app.cls();
  }
  if (escaped(app)) return;
  if (choice == 1) {
    auto d = static_cast<Destination>(PRINT_MENU(app));
    run_on(app, d, report_named("dates").order);
  } else if (choice == 2) {
    ONE_MONTH(app);
  }
}

void simple_report(App& app, const NamedReport& r) {
  for (TableId id : r.reads) open_table(app, id);
  open_table(app, r.table);
  if (r.prepare) r.prepare(app);
  app.cls();
  if (r.table == WPARTY) port_line(app);
  auto d = static_cast<Destination>(PRINT_MENU(app));
  run_on(app, d, r.order, r.title);
}

}  // namespace

const std::vector<NamedReport>& named_reports() {
  static const std::vector<NamedReport> reports = make_named_reports();
  return reports;
}

const NamedReport* named_report(const std::string& name) {
  for (const NamedReport& r : named_reports())
    if (r.name == name) return &r;
  return nullptr;
}

RunResult run_named_report(App& app, const NamedReport& r, ReportSink& out) {
  for (TableId id : r.reads) open_table(app, id);
  open_table(app, r.table);
  if (r.prepare) r.prepare(app);
  ReportRun run;
  run.form = r.order.form;
  run.filter = r.order.filter;
  run.heading = r.order.heading;
  run.vars = r.order.vars;
  return r.run ? r.run(app, run, out) : run_report(app, run, out);
}


void run_on(App& app, Destination dest, const ReportOrder& order, const std::string& title,
            const ReportRunner& runner) {
  if (dest == Destination::None) return;
  if (dest == Destination::Printer) {
    if (order.printer_required && !CHECK_PRN(app)) return;
    app.cls();
    CHECK_PRN(app);
  }
  app.cls();
  DestinationSink sink(app, dest, order.file, title.empty() ? report_title(order.form) : title);
  if (!sink.open()) return;
  ReportRun run;
  run.form = order.form;
  run.filter = order.filter;
  run.heading = order.heading;
  run.vars = order.vars;
  RunResult r = runner ? runner(app, run, sink) : run_report(app, run, sink);
  if (r == RunResult::Failed) return;  // the alert has said why; an old file stays
  if (r == RunResult::Stopped) sink.drop_pending_screen();  // the abort cleared the screen
  if (!sink.finish()) return;  // the failure has been said
  // Where the report went, when that is not the screen before the eyes.
  if (dest == Destination::Screen) {
    press_any_key(app, sink.screen_row());
  } else if (dest == Destination::File) {
    closing_line(app, sink.screen_row(), "WRITTEN TO THE FILE " + order.file);
  } else if (std::string sent = sent_line(sink.receipt()); !sent.empty()) {
    closing_line(app, sink.screen_row(), sent);
  }
}

int PRINT_MENU(App& app) {
  app.cls();
  port_line(app);
  int choice = run_menu(app, kDestinationMenu);
  if (choice == 4) {
    app.cls();
    SET_PRINT(app);
    choice = 1;
  }
  if (escaped(app)) return 0;
  return choice;
}

void ONE_MONTH(App& app) {
  auto& scr = app.scr();
  app.cls();
  port_line(app);
  int level = 0;
  app.color(app.g.COLOR_COMP);
  scr.double_box(2, 0, 22, 79);
  app.color(app.g.HELP_TEXT);
  scr.single_box(19, 1, 21, 78);
  scr.double_box(3, 32, 5, 50);
  scr.say(4, 35, "MONTHES MENU");
  app.color(app.g.COLOR_COMP);
  month_prompts(app);
  MonthPick pick;
  pick.month = wi::MENU_CHOOSE(app.ui, level, "LEVEL");
  if (pick.month == 0) return;
  ask_year(app, pick);

  // From the 1st to the last day of the month; a year that is no year
  // matches no date.
  ReportOrder order{"dates", "D_DATE >= M->START_DATE .AND. D_DATE <= M->END_DATE", "", "DATES.RPT", false, {}};
  int32_t first = 0, last = 0;
  if (pick.usable()) {
    const int y = std::stoi(pick.year);
    first = wp::date::from_ymd(y, pick.month, 1);
    last = wp::date::from_ymd(y, pick.month, wp::date::days_in_month(y, pick.month));
  }
  order.vars["START_DATE"] = wp::Value::D(first ? first : 1);
  order.vars["END_DATE"] = wp::Value::D(last);

  app.cls();
  auto dest = static_cast<Destination>(PRINT_MENU(app));
  run_on(app, dest, order, "Important dates of " + wp::date::month_name(pick.month) + " " + wp::trim_both(pick.year));
}

void REPORT(App& app, ReportEntry entry) {
  auto& set = app.sys.set();
  set.message_row = 20;
  set.message_center = true;
  // An Esc from before (the entry may have been chosen with the mouse)
  // must not end the report's menus.
  app.con().set_last_key(0);
  app.cls();
  app.db().flush_all();
  switch (entry) {
    case ReportEntry::Guests: guest_reports(app); break;
    case ReportEntry::WeddingParty: simple_report(app, report_named("party")); break;
    case ReportEntry::Costs: cost_reports(app); break;
    case ReportEntry::WeddingGifts: simple_report(app, report_named("wedding-gifts")); break;
    case ReportEntry::ShowerGifts: simple_report(app, report_named("shower-gifts")); break;
    case ReportEntry::Calendar: dates_reports(app); break;
    case ReportEntry::Seating: simple_report(app, report_named("seating")); break;
  }
  set.message_row = 22;
  set.message_center = true;
  app.cls();
}

}  // namespace app

/*
 * Runs the wedding reports, both from the on-screen menus and by name without them. One table of
 * named entries says for each report which tables it opens, which form and filter it uses, and
 * whether it has its own preparing, running or closing step. REPORT leads through a submenu and
 * the destination menu to run_on, which checks the printer, opens a sink, runs the report into it
 * and writes any closing lines before the sink is finished. Reports whose rows are not plain table
 * records first gather them in memory and pass them to run_rows. The code relies throughout on the
 * currently selected table and on the console's last key, so the order of opening tables and of
 * testing for Esc matters.
 */
#include "print/reports.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/app.h"
#include "data/dbfstack.h"
#include "data/fields.h"
#include "data/months.h"
#include "data/openers.h"
#include "data/payments.h"
#include "input/form.h"
#include "input/menu.h"
#include "platform/cp437.h"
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

// The position of a row is tied to the runs array in guest_reports: choice n runs entry n-1 there.
// A new row needs a name at the same place and a higher upper bound in the check before the
// lookup.
const MenuScreen kGuestMenu{
    "GUEST LIST RELATED REPORTS", 25, 54, 27,
    {{8, 25, "1.- LIST OF ALL WEDDING GUESTS ", "          LISTS ALL INVITED WEDDING GUESTS             "},
     {9, 25, "2.- LIST OF GUESTS WITH AN RSVP", "       LISTS ONLY GUESTS WHO HAVE SENT AN RSVP         "},
     {10, 25, "3.- LIST OF BRIDE AFFILIATIONS ", "       LISTS ONLY GUESTS FROM THE BRIDE'S SIDE         "},
     {11, 25, "4.- LIST OF GROOM AFFILIATIONS ", "       LISTS ONLY GUESTS FROM THE GROOM'S SIDE         "},
     // The reports of the households' persons and the replies, in the
     // rows the menu leaves free.
     {12, 25, "5.- MEALS FOR THE CATERER      ", "THE MEALS OF THE ACCEPTED GUESTS, IN TOTAL AND BY TABLE"},
     {13, 25, "6.- DIETS FOR THE KITCHEN      ", "  EVERY GUEST WITH A DIET, BY TABLE, FOR THE KITCHEN   "},
     {14, 25, "7.- REPLIES STILL OPEN         ", "  GUESTS WHOSE REPLY IS STILL OPEN, THEN THE DECLINED  "},
     {15, 25, "8.- THANK-YOU NOTES STILL OWED ", "    GIFTS RECEIVED WHOSE THANK-YOU NOTE IS NOT SENT    "}}};

// cost_reports tests these numbers directly: 1 and 2 choose a sort order, 3 and 4 a report of
// their own, and 5 opens a screen and prints nothing. Reordering the rows means changing those
// tests too.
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

// Callers cast the first three numbers straight to Destination, so the row order must agree with
// that enum. The fourth number never reaches them, because PRINT_MENU turns it into 1.
const MenuScreen kDestinationMenu{
    "REPORT DESTINATION", 29, 51, 31,
    {{8, 30, "1.- REPORT TO PRINTER", "    DIRECTS THE REPORT TO THE PRINTER      "},
     {9, 30, "2.- REPORT TO SCREEN ", "   DIRECTS THE REPORT TO THE SCREEN ONLY   "},
     {10, 30, "3.- REPORT TO FILE   ", "       DIRECTS THE REPORT TO A FILE        "},
     {11, 30, "4.- PRINTER OPTIONS  ", "    ALLOWS YOU TO SELECT A PRINTER PORT    "}},
    "USE THE ESCAPE KEY TO PAUSE/ABORT THE REPORT", 15, 18};

// The last key stays set until another key or set_last_key replaces it, so this can still be true
// for an Esc pressed on an earlier screen. Code that returns to a menu loop has to clear it first.
bool escaped(App& app) { return app.con().last_key() == wp::key::Esc; }

int run_menu(App& app, const MenuScreen& m) { return run_menu_screen(app, m); }

void rebuild_cost_index(App& app, const char* key, const char* file) {
  table_of(app, COSTS).index_on(key, index_path(app, file));
}

// --- the reports of the households' persons -----------------------------------

using Key = std::pair<std::string, std::string>;

struct Person {
  std::string name, meal, diet;
  bool child = false;
};

std::string text_of(wp::db::Table& t, const char* name) { return wp::trim_right(t.get(name).str); }

// The live persons of every household, in the table's order.
std::map<Key, std::vector<Person>> households(App& app) {
  std::map<Key, std::vector<Person>> out;
  auto& p = table_of(app, PERSONS);
  for (p.go_top(); !p.eof(); p.skip(1)) {
    if (p.deleted()) continue;
    // The key is last name, then first name, both trimmed by text_of. guest_households builds its
    // lookup key in the same order and with the same trimming; the match is exact, including upper
    // and lower case.
    out[{text_of(p, fld::P_LNAME), text_of(p, fld::P_FNAME)}].push_back(
        {text_of(p, fld::P_NAME), text_of(p, fld::P_MEAL), text_of(p, fld::P_DIET), p.get(fld::P_CHILD).truthy()});
  }
  return out;
}

// The guests (complete records, in the table's order) with their reply,
// table and persons.
struct Household {
  std::string fname, phone, alt_phone, email, table;
  // Accepted and declined both false means the reply is still open; the reports test for that
  // state and store it nowhere else.
  bool accepted = false, declined = false, seated = false;
  int number = 0;
  std::vector<Person> persons;
};

std::vector<Household> guest_households(App& app) {
  // All persons are read in one pass before the guests are walked, so each guest costs a map
  // lookup and not another scan of PERSONS.
  const auto persons = households(app);
  std::vector<Household> out;
  auto& g = table_of(app, GUESTS);
  for (g.go_top(); !g.eof(); g.skip(1)) {
    if (g.deleted() || !names_complete(g)) continue;
    Household h;
    h.fname = text_of(g, fld::G_FNAME);
    h.phone = g.get(fld::G_PHONE).str;
    h.alt_phone = g.get(fld::GA_PHONE).str;
    h.email = text_of(g, fld::G_EMAIL);
    h.table = text_of(g, fld::G_TBLID);
    h.seated = is_seated(g.get(fld::G_TBLID).str);
    h.accepted = g.get(fld::G_ACCEPT).truthy();
    // Acceptance wins when a record has both marks, so a household is never accepted and declined
    // at once.
    h.declined = !h.accepted && g.get(fld::G_DECLINED).truthy();
    h.number = static_cast<int>(g.get(fld::G_NUMBER).num);
    // A household without listed persons keeps an empty list, and its size is then known only from
    // number. The list is copied, so two guest records with the same names would each get the same
    // persons.
    if (auto it = persons.find({text_of(g, fld::G_LNAME), h.fname}); it != persons.end()) h.persons = it->second;
    out.push_back(std::move(h));
  }
  return out;
}

wp::Value text(const std::string& s) { return wp::Value::C(s); }
wp::Value number(int n) { return wp::Value::N(n); }

// meals: over the accepted households, the persons of each meal, adults
// and children apart, in total and per table; persons without a meal, and
// those the household counts beyond the ones it lists, are "NOT CHOSEN".
RunResult meals_report(App& app, const ReportRun& run, ReportSink& out) {
  struct Count {
    int adults = 0, children = 0;
  };
  const std::string kAll = "ALL TABLES", kUnseated = "~", kNone = "\xFF";
  std::map<std::string, std::map<std::string, Count>> sections;
  for (const Household& h : guest_households(app)) {
    if (!h.accepted) continue;
    const std::string section = h.seated ? "TABLE " + h.table : kUnseated;
    auto add = [&](const std::string& meal, bool child) {
      // Each person is counted twice, once under all tables and once under the household's own
      // section, so the grand total needs no later adding up. The map creates a zero count the
      // first time a meal appears.
      for (const std::string& s : {kAll, section}) {
        Count& c = sections[s][meal.empty() ? kNone : meal];
        (child ? c.children : c.adults) += 1;
      }
    };
    for (const Person& p : h.persons) add(p.meal, p.child);
    // A household that gives 4 persons but lists 2 adds 2 adults without a meal. If it lists more
    // than it gives, the difference is negative, the loop does not run and all the listed persons
    // still count.
    for (int extra = h.number - static_cast<int>(h.persons.size()); extra > 0; --extra) add("", false);
  }
  std::vector<ReportRow> rows;
  auto emit = [&](const std::string& section, const std::map<std::string, Count>& meals) {
    Count total;
    for (const auto& [meal, c] : meals) {
      rows.push_back({{"SECTION", text(section)},
                      {"MEAL", text(meal == kNone ? "NOT CHOSEN" : meal)},
                      {"ADULTS", number(c.adults)},
                      {"CHILDREN", number(c.children)},
                      {"PERSONS", number(c.adults + c.children)}});
      total.adults += c.adults;
      total.children += c.children;
    }
    // The total row follows the meals of its section and is written even when the section has no
    // meals.
    rows.push_back({{"SECTION", text(section)},
                    {"MEAL", text("TOTAL")},
                    {"ADULTS", number(total.adults)},
                    {"CHILDREN", number(total.children)},
                    {"PERSONS", number(total.adults + total.children)}});
  };
  // The index operator creates the section when nobody has accepted, so the report then still
  // holds one total row of zeros.
  emit(kAll, sections[kAll]);
  // The map yields the tables in text order, so "TABLE 10" comes before "TABLE 2". The two special
  // sections are skipped here because they are written first and last.
  for (const auto& [section, meals] : sections)
    if (section != kAll && section != kUnseated) emit(section, meals);
  // Testing with count keeps an empty section from being created, so the unseated part appears
  // only when an accepted household has no table.
  if (sections.count(kUnseated)) emit("NOT SEATED", sections[kUnseated]);
  return run_rows(app, run, rows, out);
}

// diets: every person with a diet, of a household that has not declined,
// with its table and household, in table order (the seated first).
RunResult diets_report(App& app, const ReportRun& run, ReportSink& out) {
  std::vector<std::pair<std::string, ReportRow>> keyed;
  for (const Household& h : guest_households(app)) {
    // Only a refusal leaves a household out; one whose reply is open is still listed, so its diets
    // are known early.
    if (h.declined) continue;
    for (const Person& p : h.persons) {
      if (p.diet.empty()) continue;
      // The leading digit puts the seated before the unseated, whatever the table text is: table 5
      // gives "05", and an unseated household's key starts with "1". Within a group the rest
      // compares as text, so "010" comes before "05".
      keyed.push_back({(h.seated ? "0" : "1") + h.table,
                       {{fld::G_TBLID, text(h.seated ? h.table : "NONE")},
                        {fld::G_FNAME, text(h.fname)},
                        {fld::P_NAME, text(p.name)},
                        {fld::P_DIET, text(p.diet)}}});
    }
  }
  // The stable sort keeps the persons of one household together and the households of one table in
  // the order of the guest table.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ReportRow> rows;
  for (auto& [k, row] : keyed) rows.push_back(std::move(row));
  return run_rows(app, run, rows, out);
}

// replies: the households whose reply is open, with phones and e-mail and
// the persons they stand for (the persons listed, or the number when it
// is more), and the count of them all; then the declined.
RunResult replies_report(App& app, const ReportRun& run, ReportSink& out) {
  std::vector<ReportRow> open, declined;
  int unknown = 0;
  for (const Household& h : guest_households(app)) {
    if (h.accepted) continue;
    // The larger figure counts: 4 given and 1 listed makes 4, while 2 given and 3 listed makes 3.
    const int persons = std::max(h.number, static_cast<int>(h.persons.size()));
    ReportRow row = {{"SECTION", text(h.declined ? "DECLINED" : "REPLY OPEN")},
                     {fld::G_FNAME, text(h.fname)},
                     {fld::G_PHONE, text(h.phone)},
                     {fld::GA_PHONE, text(h.alt_phone)},
                     {fld::G_EMAIL, text(h.email)},
                     {"PERSONS", number(persons)}};
    if (h.declined) {
      declined.push_back(std::move(row));
    } else {
      unknown += persons;
      open.push_back(std::move(row));
    }
  }
  std::vector<ReportRow> rows = std::move(open);
  // This row carries the section text of the open replies and must stand between them and the
  // declined. It is added even when no reply is open, with a count of 0.
  rows.push_back({{"SECTION", text("REPLY OPEN")},
                  {fld::G_FNAME, text("PERSONS STILL UNKNOWN")},
                  {fld::G_PHONE, text("")},
                  {fld::GA_PHONE, text("(000)000-0000")},
                  {fld::G_EMAIL, text("")},
                  {"PERSONS", number(unknown)}});
  for (auto& r : declined) rows.push_back(std::move(r));
  return run_rows(app, run, rows, out);
}

// After the seating report: each table's persons against its seats (from
// the reception tables), an over-full one flagged.
std::vector<std::string> seats_summary(App& app) {
  struct Seats {
    std::string id;
    double persons = 0;
    long seats = 0;
  };
  std::vector<Seats> tables;
  // Ids match whatever their case, as the seating screen compares them.
  auto at = [&](const std::string& id) -> Seats& {
    // Trimming, padding to 10 and upper-casing make "a1", "A1" and "A1 " one table. The returned
    // reference points into the vector and the next new id may move it, so callers use it at once
    // and do not keep it.
    const std::string key = wp::cp437::upper(wp::pad_right(wp::trim_right(id), 10));
    for (auto& t : tables)
      if (t.id == key) return t;
    tables.push_back({key});
    return tables.back();
  };
  // PUSHDBF and POPDBF must stay paired around the table work, which opens a further table in
  // between. A return added between them would skip the second call.
  PUSHDBF(app);
  auto& g = table_of(app, GUESTS);
  for (g.go_top(); !g.eof(); g.skip(1))
    if (is_seated(g.get(fld::G_TBLID).str)) at(g.get(fld::G_TBLID).str).persons += g.get(fld::G_NUMBER).num;
  open_table(app, RTABLES);
  // When the reception tables are not open after the attempt, the summary still lists the persons
  // of each table, and its seats stay at 0.
  if (app.db().area_of(table_def(RTABLES).alias) != 0) {
    auto& r = table_of(app, RTABLES);
    // A reception table without guests also gets an entry here, with 0 persons. If an id occurs
    // twice, the seats of the later record replace the earlier ones.
    for (r.go_top(); !r.eof(); r.skip(1))
      if (is_seated(r.get(fld::T_ID).str))
        at(r.get(fld::T_ID).str).seats = static_cast<long>(r.get(fld::T_SEATS).num);
  }
  POPDBF(app);
  std::sort(tables.begin(), tables.end(), [](const Seats& a, const Seats& b) { return a.id < b.id; });
  std::vector<std::string> out = {"", "TABLE       PERSONS  SEATS"};
  for (const auto& t : tables) {
    // Zero seats means the number is not known: the column is left blank and the table is not
    // flagged. With 8 seats, 9 persons give the over-full mark and 8 do not.
    std::string line = wp::pad_right(t.id, 10) + "  " + wp::str_num(t.persons, 7, 0) + "  " +
                       (t.seats > 0 ? wp::str_num(static_cast<double>(t.seats), 5, 0) : std::string(5, ' '));
    if (t.seats > 0 && t.persons > t.seats) line += "  OVER-FULL";
    out.push_back(line);
  }
  return out;
}

// The sink of a run whose own lines follow the form's: the printer's
// eject after the form waits until they are written.
class HeldEject : public ReportSink {
 public:
  // Only a reference is kept, so the wrapped sink must outlive this object.
  explicit HeldEject(ReportSink& out) : out_(out) {}
  void line(std::string_view text) override { out_.line(text); }
  void new_page() override { out_.new_page(); }
  // The request is only noted, and several requests become one. Whoever made this object must ask
  // held() afterwards and call eject on the real sink, or the page is never ejected.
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
    // Adding many doubles leaves tiny remainders, such as 0.1 + 0.2 giving slightly more than 0.3.
    // Rounding to cents keeps them from turning an exactly spent budget into an overspent one in
    // the comparison below.
    total = std::round(total * 100) / 100;
  }
  const double budget = whole_budget(app);
  HeldEject held(out);
  RunResult r = run_report(app, run, held);
  // A run that stopped or failed gets no summary, but an eject the form asked for is still passed
  // on before leaving.
  if (r != RunResult::Done) {
    if (held.held()) out.eject();
    return r;
  }
  out.line("");
  // Zero or less counts as no budget set; only the sum of the costs is then shown, since there is
  // nothing to subtract it from.
  if (budget <= 0) {
    out.line("NO WHOLE BUDGET HAS BEEN SET      THE COSTS ADD UP TO " + amount(total));
  } else {
    const double left = std::round((budget - total) * 100) / 100;
    out.line("THE WHOLE BUDGET                  " + amount(budget));
    out.line("THE COSTS ADD UP TO               " + amount(total));
    if (left < 0) out.line("OVER BUDGET BY                    " + amount(-left));
    else out.line("LEFT OF THE BUDGET                " + amount(left));
  }
  // The eject comes after the last summary line, so the summary stays on the form's final page.
  if (held.held()) out.eject();
  return r;
}

// What is still owed, by the date it is due (those without a date last).
RunResult payments_run(App& app, const ReportRun& run, ReportSink& out) {
  auto& t = table_of(app, COSTS);
  std::vector<std::pair<int32_t, uint32_t>> owed;
  for (t.go_top(); !t.eof(); t.skip(1)) {
    // Items paid in full or overpaid have a balance of zero or less and drop out, as do deleted
    // records.
    if (t.deleted() || balance_of(t.get(fld::C_COST).num, t.get(fld::C_PAID).num) <= 0) continue;
    const wp::Value due = t.get(fld::C_DUE);
    // The largest integer stands for a missing due date and so sorts after every real one. The
    // record number is kept with it because the form is later led through the records by number.
    owed.emplace_back(due.is_date() && due.date ? due.date : INT32_MAX, t.recno());
  }
  std::stable_sort(owed.begin(), owed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // The given run is const, so the list goes into a copy that keeps the form, filter, heading and
  // variables.
  ReportRun ordered = run;
  // The list is created before it is filled, so when nothing is owed the run carries an empty
  // list, which is different from carrying none.
  ordered.records.emplace();
  for (const auto& [due, recno] : owed) ordered.records->push_back(recno);
  return run_report(app, ordered, out);
}

std::vector<NamedReport> make_named_reports() {
  // The returned step keeps the two pointers and not copies of the text. That holds because the
  // callers below pass string literals, which live as long as the program.
  auto order_by = [](const char* key, const char* file) {
    return [key, file](App& app) { rebuild_cost_index(app, key, file); };
  };
  // The entries are filled by position: name, summary, table, the order in its own braces, title,
  // prepare, reads, run, closing. The menu code looks entries up by name at run time, so a renamed
  // entry must be renamed there too. Both cost lists share one form and differ in heading, title
  // and index.
  return {
      {"guests", "all invited wedding guests", GUESTS, {"aguests", "", "", "AGUESTS.RPT", false, {}}, "", {}, {}, {}, {}},
      {"rsvp", "the guests who have sent an RSVP", GUESTS,
       {"rguests", fld::G_ACCEPT, "GUESTS WHO HAVE SENT BACK AN RSVP", "RGUESTS.RPT", false, {}}, "", {}, {}, {}, {}},
      {"bride", "the guests from the bride's side", GUESTS,
       {"bguests", "G_AFFIL = \"B\"", "", "BGUESTS.RPT", false, {}}, "", {}, {}, {}, {}},
      {"groom", "the guests from the groom's side", GUESTS,
       {"gguests", "G_AFFIL = \"G\"", "", "GGUESTS.RPT", false, {}}, "", {}, {}, {}, {}},
      {"party", "the wedding party", WPARTY, {"wparty", "", "", "WPARTY.RPT", true, {}}, "", {}, {}, {}, {}},
      {"costs-by-date", "the costs by the date of the purchase", COSTS,
       {"wcosts", "", "BY DATE", "WCOSTS.RPT", false, {}}, "Wedding costs by date", order_by("c_date", "dcosts"), {}, {}, {}},
      {"costs", "the costs alphabetically by item", COSTS, {"wcosts", "", "BY ITEM", "WCOSTS.RPT", false, {}},
       "Wedding costs by item", order_by("UPPER(c_item)", "costs"), {}, {}, {}},
      {"wedding-gifts", "the wedding gifts received", GUESTS,
       {"wgifts", fld::G_W_GIFT, "", "WGIFTS.RPT", false, {}}, "", {}, {}, {}, {}},
      {"shower-gifts", "the shower gifts received", GUESTS,
       {"sgifts", fld::G_S_GIFT, "", "SGIFTS.RPT", true, {}}, "", {}, {}, {}, {}},
      {"dates", "all the important dates", DATES, {"dates", "", "", "DATES.RPT", true, {}}, "", {}, {}, {}, {}},
      {"seating", "the reception seating assignments", GUESTS,
       {"tables", ".NOT. G_TBLID = \"NONE\"", "", "TABLES.RPT", true, {}}, "", {}, {}, {}, seats_summary},
      {"meals", "the meals of the accepted households, in total and per table", GUESTS,
       {"meals", "", "", "MEALS.RPT", false, {}}, "", {}, {PERSONS}, meals_report, {}},
      {"diets", "every person with a diet, by table, for the kitchen", GUESTS,
       {"diets", "", "", "DIETS.RPT", false, {}}, "", {}, {PERSONS}, diets_report, {}},
      {"replies", "the households whose reply is open, then the declined", GUESTS,
       {"replies", "", "", "REPLIES.RPT", false, {}}, "", {}, {PERSONS}, replies_report, {}},
      {"thanks", "the gifts received whose thank-you note is not sent", GUESTS,
       {"thanks",
        "(.NOT. EMPTY(G_S_GDESC) .AND. .NOT. UPPER(TRIM(G_S_GDESC)) == 'NONE' .AND. EMPTY(G_THANKS_S)) .OR. "
        "(.NOT. EMPTY(G_W_GDESC) .AND. .NOT. UPPER(TRIM(G_W_GDESC)) == 'NONE' .AND. EMPTY(G_THANKS_W))",
        "", "THANKS.RPT", false, {}},
       "", {}, {}, {}, {}},
      {"budget", "every cost against its budget, and what is left of the whole budget", COSTS,
       {"budget", "", "", "BUDGET.RPT", false, {}}, "", {}, {}, budget_run, {}},
      {"payments", "what is still owed, by the date it is due", COSTS,
       {"payments", "", "", "PAYMENTS.RPT", false, {}}, "", {}, {}, payments_run, {}},
  };
}

// For names written in the code, where a miss is a programming error and throws. A name that may
// be unknown belongs in named_report, which returns a null pointer.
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
  static const char* const runs[8] = {"guests", "rsvp", "bride", "groom", "meals", "diets", "replies", "thanks"};
  if (choice < 1 || choice > 8) return;
  const NamedReport& r = report_named(runs[choice - 1]);
  for (TableId id : r.reads) open_table(app, id);
  // The report's own table is opened again after the others, because the run works on the selected
  // table and opening a further one may change the selection.
  open_table(app, r.table);
  auto d = static_cast<Destination>(PRINT_MENU(app));
  run_on(app, d, r);
}

void cost_reports(App& app) {
  open_table(app, COSTS);
  app.cls();
  port_line(app);
  int choice = 0;
  // Only the budget screen leads back to this menu; a finished report or Esc ends the loop.
  while (choice != 1 && choice != 2 && !escaped(app)) {
    choice = run_menu(app, kCostMenu);
    app.cls();
    if (escaped(app) || choice == 0) break;
    if (choice == 5) {
      // Back to this menu afterwards, whichever key left the screen.
      BUDGET_SCREEN(app);
      // Without this, an Esc that closed the budget screen would end the loop at its condition and
      // the menu would not return.
      app.con().set_last_key(0);
      port_line(app);
      continue;
    }
    if (choice == 3 || choice == 4) {
      const NamedReport& r = report_named(choice == 3 ? "budget" : "payments");
      int d = PRINT_MENU(app);
      if (escaped(app) || d == 0) break;
      run_on(app, static_cast<Destination>(d), r);
      break;
    }
    const NamedReport& r = report_named(choice == 1 ? "costs-by-date" : "costs");
    // Builds the index for the chosen order, which must exist before the form walks the records.
    r.prepare(app);
    int d = PRINT_MENU(app);
    if (escaped(app) || d == 0) break;
    run_on(app, static_cast<Destination>(d), r.order, r.title);
    // After a listing by date the table would stay in date order; this puts it back in item order.
    rebuild_cost_index(app, "UPPER(c_item)", "costs");
  }
}

void dates_reports(App& app) {
  app.cls();
  open_table(app, DATES);
  port_line(app);
  int choice = 0;
  // A menu result other than 1 or 2 without Esc shows the menu again.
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
  run_on(app, d, r);
}

}  // namespace

const std::vector<NamedReport>& named_reports() {
  // Built on the first call and never changed afterwards, so references and pointers to its
  // entries stay valid until the program ends.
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
  // A report with its own step decides there what rows the form gets; the others let the form walk
  // the selected table.
  RunResult result = r.run ? r.run(app, run, out) : run_report(app, run, out);
  // Closing lines are computed only after a complete run, so a stopped or failed report does not
  // end with a summary that looks final.
  if (result == RunResult::Done && r.closing)
    for (const std::string& l : r.closing(app)) out.line(l);
  return result;
}


void run_on(App& app, Destination dest, const ReportOrder& order, const std::string& title,
            const ClosingLines& closing) {
  run_on(
      app, dest, order, title, [&app](const ReportRun& run, ReportSink& sink) { return run_report(app, run, sink); },
      closing);
}

void run_on(App& app, Destination dest, const NamedReport& r) {
  if (!r.run) {
    run_on(app, dest, r.order, r.title, r.closing);
    return;
  }
  // The step captures the report by reference, which is enough because run_on calls it before
  // returning and does not keep it.
  run_on(
      app, dest, r.order, r.title, [&app, &r](const ReportRun& run, ReportSink& sink) { return r.run(app, run, sink); },
      r.closing);
}

void run_on(App& app, Destination dest, const ReportOrder& order, const std::string& title,
            const std::function<RunResult(const ReportRun&, ReportSink&)>& runner, const ClosingLines& closing) {
  if (dest == Destination::None) return;
  if (dest == Destination::Printer) {
    // A report that requires the printer ends here when the check fails. The answer of the second
    // check is ignored, so for the other reports it can warn but not stop the run.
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
  RunResult r = runner(run, sink);
  if (r == RunResult::Failed) return;  // the alert has said why; an old file stays
  if (r == RunResult::Done && closing)
    for (const std::string& l : closing(app)) sink.line(l);
  if (r == RunResult::Stopped) sink.drop_pending_screen();  // the abort cleared the screen
  // Finishing has to follow the closing lines and come before the receipt is read for the message
  // below.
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
    // After the printer options the report goes to the printer. The Esc test still follows, so if
    // Esc is the last key when the options end, the result is 0 and not 1.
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
  // The check also protects stoi, which throws on text that is not a number. For February 2024 the
  // range runs from the 1st to the 29th, as the day count takes the year into account.
  if (pick.usable()) {
    const int y = std::stoi(pick.year);
    first = wp::date::from_ymd(y, pick.month, 1);
    last = wp::date::from_ymd(y, pick.month, wp::date::days_in_month(y, pick.month));
  }
  // With an unusable year the range starts at day number 1 and ends at 0, so no date can lie
  // inside it. The filter reads both ends by these names.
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
  // Pending table changes are flushed before any report starts to read.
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
  // Each branch returns here, also after Esc, so the message row set for the report menus is put
  // back however the report ended.
  set.message_row = 22;
  set.message_center = true;
  app.cls();
}

}  // namespace app

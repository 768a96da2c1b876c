// The "GUEST DETAILS" window over the guest forms (F5): the reply, the
// e-mail address, the thank-you dates and the household's persons with
// meal, diet and child, changed in place and saved as one step.
#include "guests/details.h"

#include <cstdlib>

#include "core/app.h"
#include "data/fields.h"
#include "data/openers.h"
#include "data/recflow.h"
#include "db/codepage.h"
#include "guests/persons.h"
#include "input/form.h"
#include "input/picklist.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"
#include "term/keys.h"

namespace app {

std::vector<std::string> read_meals(const std::string& path) {
  std::vector<std::string> meals;
  std::string bytes;
  try {
    bytes = wp::fs::read_all(path);
  } catch (const wp::FileError&) {
    return meals;  // no file, no choices: meals are typed
  }
  // Typed in an editor.
  const size_t width = static_cast<size_t>(field_width(PERSONS, fld::P_MEAL));
  for (const auto& typed : wp::db::codepage::typed_lines(bytes)) {
    // Trimmed before the cut, so leading blanks use up none of the width.
    const std::string line = wp::trim_both(typed);
    if (line.empty()) continue;
    meals.push_back(wp::upper_ascii(line.substr(0, width)));
  }
  return meals;
}

namespace {

// Each person takes two screen rows, name and diet, so five fill rows 9 to 18 and row 19 is left
// for the "PERSONS n TO m" line. Changing either constant means moving the fixed texts below as
// well.
constexpr int kPerPage = 5;
constexpr int kFirstPersonRow = 9;

// One person as edited in the window. A recno of 0 marks a line that has no record in the persons
// table yet.
struct Row {
  uint32_t recno = 0;
  std::string name, meal, diet;
  bool child = false;
};

const char* reply_letter(Reply r) {
  switch (r) {
    case Reply::Accepted: return "A";
    case Reply::Declined: return "D";
    case Reply::Open: break;
  }
  return "O";
}

// Clears the screen and draws only the fixed texts; the form loop adds the fields, the diet labels
// and the page line, so it must run before them on each pass.
void draw_window(App& app, const std::string& household) {
  auto& scr = app.scr();
  app.cls();
  app.color(app.g.COLOR_COMP);
  scr.double_box(1, 0, 23, 79);
  app.color(app.g.HELP_TEXT);
  scr.say(1, 32, " GUEST DETAILS ");
  app.color(app.g.COLOR_COMP);
  scr.say(2, 3, "HOUSEHOLD-> " + wp::trim_right(household));
  scr.say(3, 3, "REPLY->");
  scr.say(3, 13, "(O = OPEN, A = ACCEPTED, D = DECLINED)");
  scr.say(4, 3, "E-MAIL->");
  scr.say(5, 3, "THANK-YOU NOTES SENT:  SHOWER GIFT->");
  scr.say(5, 52, "WEDDING GIFT->");
  app.color(app.g.HELP_TEXT);
  scr.say(7, 3, "PERSONS OF THE HOUSEHOLD");
  app.color(app.g.COLOR_COMP);
  scr.say(8, 3, "NAME ON THE PLACE CARD");
  scr.say(8, 35, "MEAL (F4 = CHOOSE)");
  scr.say(8, 56, "CHILD");
  scr.say(20, 3, "A BLANK NAME REMOVES A PERSON; A NAME TYPED ON A BLANK LINE ADDS ONE.");
  scr.say(21, 3, "SAVE------Ctrl W    LEAVE WITHOUT SAVING------Esc    MORE PERSONS--PgUp PgDn");
  scr.say(22, 3, "F4 IN THE MEAL CHOOSES ONE OF THE MEALS OF MEALS.TXT");
}

// The pick list of meals over the window; the chosen one, or nothing.
std::optional<std::string> pick_meal(App& app, int row) {
  // Read anew at each F4, so a changed MEALS.TXT counts at once. With no meals the bell sounds and
  // the field keeps its text.
  const std::vector<std::string> meals = read_meals(app.path("MEALS.TXT"));
  if (meals.empty()) {
    app.con().bell();
    return std::nullopt;
  }
  auto& scr = app.scr();
  const wp::Region saved = scr.save_all();
  const int n = static_cast<int>(meals.size());
  const int shown = std::min(n, 8);
  // The box opens below the person's row but is held up so that its bottom stays within row 22:
  // for row 17 and 8 meals, min(18, 13) puts it on rows 13 to 22.
  const int top = std::min(row + 1, 22 - shown - 1);
  app.color(app.g.COLOR_COMP);
  scr.double_box(top, 34, top + shown + 1, 52);
  int chosen = wi::PICK_LIST(app.ui, top + 1, 35, top + shown, 50, meals, 1, n > shown);
  scr.restore(saved);
  // The choice counts from 1; zero or less means nothing was picked.
  if (chosen <= 0) return std::nullopt;
  return meals[static_cast<size_t>(chosen - 1)];
}

// Ask a yes-or-no question in a box; true for Y.
bool ask_yes(App& app, const std::string& first, const std::string& second) {
  auto& scr = app.scr();
  const wp::Region saved = scr.save_all();
  app.color(app.g.STAND_OUT);
  scr.double_box(10, 8, 13, 71);
  scr.say(11, 10, first);
  scr.say(12, 10, second);
  app.color(app.g.COLOR_COMP);
  // The cursor is not turned on again here; the form loop does so before each read.
  scr.show_cursor(false);
  int k = 0;
  // Other keys ring the bell and the question stays; Esc counts as no.
  for (;;) {
    k = app.con().wait_key();
    if (k == 'y' || k == 'Y' || k == 'n' || k == 'N' || k == wp::key::Esc) break;
    app.con().bell();
  }
  scr.restore(saved);
  return k == 'y' || k == 'Y';
}

void say_and_wait(App& app, const std::string& text) {
  auto& scr = app.scr();
  const wp::Region saved = scr.save_all();
  app.color(app.g.STAND_OUT);
  scr.double_box(10, 8, 12, 71);
  scr.say(11, 10, text);
  app.color(app.g.COLOR_COMP);
  scr.show_cursor(false);
  app.con().wait_key();
  scr.restore(saved);
}

}  // namespace

// Works on copies of the guest's fields and persons until the form is accepted, then hands them to
// save_details in one plan. Esc returns before a plan exists, so edits made in the window are
// dropped.
void GUEST_DETAILS(App& app) {
  auto& g = table_of(app, GUESTS);
  // The persons are found by last name and formal name, so both must be there first.
  if (!names_complete(g)) {
    say_and_wait(app, "ENTER A LAST NAME AND A FORMAL NAME FIRST. PRESS ENTER TO CONTINUE.");
    return;
  }
  // Kept by number because the steps below can move the record pointer; the plan names the guest
  // by it too.
  const uint32_t guest = g.recno();
  // Names typed since the form was drawn: the persons follow them first,
  // and the form's household is noted as it is now.
  settle_household(app);
  // Back on the guest before its names are read, wherever settle_household left the table.
  table_of(app, GUESTS).go_to(guest);
  note_household(app);
  const std::string lname = g.get(fld::G_LNAME).str, fname = g.get(fld::G_FNAME).str;

  std::string reply = reply_letter(reply_of(g));
  std::string email = g.get(fld::G_EMAIL).str;
  int32_t thanks_s = g.get(fld::G_THANKS_S).date, thanks_w = g.get(fld::G_THANKS_W).date;
  const int number = static_cast<int>(g.get(fld::G_NUMBER).num);
  std::vector<Row> rows;
  {
    PERSONS_CHE(app);
    auto& p = table_of(app, PERSONS);
    // Deleted records are not hidden while the household is read by record number; hiding is
    // switched on again afterwards.
    p.set_hide_deleted(false);
    for (uint32_t r : household_persons(p, lname, fname)) {
      p.go_to(r);
      rows.push_back({r, p.get(fld::P_NAME).str, p.get(fld::P_MEAL).str, p.get(fld::P_DIET).str,
                      p.get(fld::P_CHILD).truthy()});
    }
    p.set_hide_deleted(true);
    // The work in the persons table is over, so the guest's area and record are made current
    // again.
    app.db().select(table_def(GUESTS).area);
    table_of(app, GUESTS).go_to(guest);
  }
  const size_t listed = rows.size();
  auto pad = [&rows] {
    // Blank lines to add persons on: at least one, to the end of a page.
    size_t want = (rows.size() / kPerPage + 1) * kPerPage;
    while (rows.size() < want) rows.push_back({});
  };
  // Three persons give 5 lines, and five give 10, so a full page is followed by a blank one.
  pad();

  wp::KeyScope keys(app.con());
  // The form's own keys wait while the window is open.
  for (int k : {wp::key::F2, wp::key::F3, wp::key::F9}) keys.block(k);
  keys.bind(wp::key::F4, [&app, &rows](const wp::HotKeyCall& call) {
    // The key is bound for the whole window, but acts only in fields whose name starts with
    // P_MEAL.
    if (call.var.rfind("P_MEAL", 0) != 0) return;
    // The digits after the six letters are the index into rows: "P_MEAL7" is row 7, shown on
    // screen row 9 + 2 * (7 % 5) = 13.
    const size_t i = static_cast<size_t>(std::atoi(call.var.c_str() + 6));
    if (i >= rows.size()) return;
    const int row = kFirstPersonRow + 2 * static_cast<int>(i % kPerPage);
    if (auto meal = pick_meal(app, row)) rows[i].meal = *meal;
  });

  int page = 0;
  auto& con = app.con();
  // Each pass draws one page, registers its fields and reads them. Edits go straight into rows and
  // the locals, so they survive paging and a refused reply.
  for (;;) {
    // PgDn past the last page adds a page of blank lines. Growing the vector can move its rows, so
    // it must happen before the fields below take references to them.
    if (static_cast<size_t>(page * kPerPage) >= rows.size()) pad();
    draw_window(app, fname);
    auto& ui = app.ui;
    wi::GET(ui, wi::text_var(3, 11, reply, 1, "!", "REPLY"));
    wi::GET(ui, wi::text_var(4, 12, email, field_width(GUESTS, fld::G_EMAIL), "", fld::G_EMAIL));
    wi::GET(ui, wi::date_var(5, 40, thanks_s, fld::G_THANKS_S));
    wi::GET(ui, wi::date_var(5, 67, thanks_w, fld::G_THANKS_W));
    for (int k = 0; k < kPerPage; ++k) {
      const size_t i = static_cast<size_t>(page * kPerPage + k);
      Row& r = rows[i];
      const int row = kFirstPersonRow + 2 * k;
      // The index runs over all pages, not just this one, so that F4 finds the right row from the
      // field's name.
      const std::string n = std::to_string(i);
      wi::GET(ui, wi::text_var(row, 3, r.name, field_width(PERSONS, fld::P_NAME), "", "P_NAME" + n));
      wi::GET(ui, wi::text_var(row, 35, r.meal, field_width(PERSONS, fld::P_MEAL), "@!", "P_MEAL" + n));
      wi::Field child;
      child.row = row;
      child.col = 58;
      child.type = 'L';
      child.width = 1;
      child.picture = "Y";
      child.name = "P_CHILD" + n;
      // Both functions refer to the row inside the vector, which must not grow until CLEAR_GETS
      // has dropped the fields.
      child.get = [&r] { return wp::Value::L(r.child); };
      child.set = [&r](const wp::Value& v) { r.child = v.truthy(); };
      wi::GET(ui, std::move(child));
      app.scr().say(row + 1, 5, "DIET->");
      wi::GET(ui, wi::text_var(row + 1, 12, r.diet, field_width(PERSONS, fld::P_DIET), "", "P_DIET" + n));
    }
    // Blank lines count as well: 7 persons are padded to 10 lines, so the first page reads
    // "PERSONS 1 TO 5 (PgDn FOR MORE)".
    const size_t last = std::min(rows.size(), static_cast<size_t>((page + 1) * kPerPage));
    app.scr().say(19, 3, "PERSONS " + std::to_string(page * kPerPage + 1) + " TO " + std::to_string(last) +
                             (last < rows.size() ? " (PgDn FOR MORE)" : ""));
    app.scr().show_cursor(true);
    wi::FORM_READ(ui);
    wi::CLEAR_GETS(ui);
    // The key that ended the read decides: Esc leaves, PgDn and PgUp turn the page, and whatever
    // else ended it goes on to saving.
    const int k = con.last_key();
    if (k == wp::key::Esc) return;
    if (k == wp::key::PgDn) {
      ++page;
      continue;
    }
    if (k == wp::key::PgUp) {
      if (page > 0) --page;
      continue;
    }
    // Checked only on the way to saving, so a wrong reply does not hinder paging. A blank one is
    // refused too.
    const std::string r = wp::trim_both(reply);
    if (r != "O" && r != "A" && r != "D") {
      say_and_wait(app, "THE REPLY IS O (OPEN), A (ACCEPTED) OR D (DECLINED). PRESS ENTER.");
      continue;
    }
    break;
  }

  DetailsPlan plan;
  plan.guest = guest;
  const std::string r = wp::trim_both(reply);
  plan.reply = r == "A" ? Reply::Accepted : r == "D" ? Reply::Declined : Reply::Open;
  plan.email = email;
  plan.thanks_s = thanks_s;
  plan.thanks_w = thanks_w;
  // Counts names only, while the plan also carries known persons whose name was blanked. With
  // three on file, one blanked and two typed in, the plan has 5 entries and the count is 4.
  int now_listed = 0;
  for (const Row& row : rows) {
    // An unused blank line is skipped; a blanked person with a record stays in the plan, since
    // that is how a removal reaches save_details.
    if (row.recno == 0 && wp::text_empty(row.name)) continue;
    plan.persons.push_back({row.recno, row.name, row.meal, row.diet, row.child});
    if (!wp::text_empty(row.name)) ++now_listed;
  }
  // The count the forms and reports use, brought in line when asked.
  if (now_listed > 0 && now_listed != number &&
      ask_yes(app,
              "THE HOUSEHOLD LISTS " + std::to_string(now_listed) + " PERSON(S); THE NO. OF PERSONS IS " +
                  std::to_string(number) + ".",
              "MAKE IT " + std::to_string(now_listed) + "? (Y/N)"))
    plan.number = now_listed;
  (void)listed;
  save_details(app, plan);
}

}  // namespace app

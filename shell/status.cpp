// The status panel of the main screen: printer port line, shaded work
// area, near-dates reminder and the count-down to the wedding day.
#include <string>

#include "core/app.h"
#include "data/openers.h"
#include "dates/dates.h"
#include "input/form.h"
#include "platform/cp437.h"
#include "platform/date.h"
#include "platform/files.h"
#include "print/printer.h"
#include "shell/shell.h"
#include "term/keys.h"

namespace app {
namespace {

const char* const kMonths[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                               "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

}  // namespace

void FILL_SCREE(App& app) {
  std::string shade(78, '\xB1');
  for (int row = 2; row <= 18; ++row) app.scr().say(row, 1, shade);
}

void CHECK_DATE(App& app) {
  DATES_CHEC(app, "O");
  auto& t = app.db().current();
  app.g.PENDING_DA = 0;
  int today = app.today();
  t.go_top();
  while (!t.eof()) {
    wp::Value d = t.get("D_DATE");
    if (d.is_date() && d.date != 0) {
      int days = d.date - today;
      if (days >= 0 && days <= 7) ++app.g.PENDING_DA;
    }
    t.skip(1);
  }
  if (app.g.PENDING_DA != 0) {
    app.color(app.g.STAND_OUT);
    app.scr().say(15, 3, "YOU HAVE " + INT_TO_ST(app.g.PENDING_DA) +
                             " IMPORTANT DATE(S) WITHIN THE NEXT 7 DAYS. PRESS F9 TO VIEW THEM");
    app.con().bind(wp::key::F9, [&app](const wp::HotKeyCall&) { LIST_DATES(app); });
    app.color(app.g.COLOR_COMP);
  }
}

std::string countdown_line(int wedding, int today) {
  if (wedding == 0) {
    // A blanked wedding date has no weekday, month or day count.
    return "YOUR WEDDING DATE HAS NOT BEEN SET. USE ADD DATA, 5.WEDDING DAY";
  }
  std::string weekday = wp::cp437::upper(wp::date::day_name(wp::date::dow(wedding)));
  int month = wp::date::month(wedding);
  return "YOUR WEDDING DATE IS " + weekday + " " + kMonths[month - 1] + " " +
         std::to_string(wp::date::day(wedding)) + ", " + std::to_string(wp::date::year(wedding)) +
         ". YOU HAVE " + std::to_string(wedding - today) + " DAYS TO GO.";
}

void CHECK_WDAT(App& app) {
  if (!wp::fs::exists(app.sys.dir(), "WEDDATE.MEM")) return;
  if (!restore_vars(app, "WEDDATE.MEM")) return;
  std::string line = countdown_line(app.g.WEDDING_DA, app.today());
  int col = (79 - static_cast<int>(line.size())) / 2;
  if (col < 0) col = 0;
  app.color(app.g.STAND_OUT);
  app.scr().say(14, col, line);
  app.color(app.g.COLOR_COMP);
}

void ENTER_WDAT(App& app) {
  app.con().unbind(wp::key::Left);
  app.con().unbind(wp::key::Right);
  auto& scr = app.scr();
  app.cls();
  scr.double_box(11, 22, 13, 58);
  scr.say(12, 23, "ENTER YOUR WEDDING DATE ");
  wi::GET(app.ui, wi::date_var(12, 48, app.g.WEDDING_DA, "WEDDING_DA"));
  wi::FORM_READ(app.ui);
  wi::CLEAR_GETS(app.ui);
  save_vars(app, "WEDDATE.MEM", "wed*");
}

}  // namespace app

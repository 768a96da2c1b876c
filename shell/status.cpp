// The status panel of the main screen: printer port line, shaded work
// area, near-dates reminder and the count-down to the wedding day.
#include <string>

#include "core/app.h"
#include "data/fields.h"
#include "data/openers.h"
#include "data/payments.h"
#include "dates/dates.h"
#include "input/form.h"
#include "platform/cp437.h"
#include "platform/date.h"
#include "platform/files.h"
#include "print/printer.h"
#include "shell/shell.h"
#include "term/keys.h"

namespace app {

void FILL_SCREE(App& app) {
  std::string shade(78, '\xB1');
  for (int row = 2; row <= 18; ++row) app.scr().say(row, 1, shade);
}

void CHECK_DATE(App& app) {
  // The costs' payments due are reminded of with the dates.
  const size_t payments = payments_due(app, app.today()).size();
  DATES_CHEC(app, "O");
  auto& t = app.db().current();
  app.g.PENDING_DA = 0;
  int today = app.today();
  t.go_top();
  while (!t.eof()) {
    wp::Value d = t.get(fld::D_DATE);
    if (d.is_date() && near_date(d.date, today)) ++app.g.PENDING_DA;
    t.skip(1);
  }
  if (app.g.PENDING_DA != 0 || payments != 0) {
    app.color(app.g.STAND_OUT);
    if (payments == 0)
      app.scr().say(15, 3, "YOU HAVE " + INT_TO_ST(app.g.PENDING_DA) +
                               " IMPORTANT DATE(S) WITHIN THE NEXT 7 DAYS. PRESS F9 TO VIEW THEM");
    else
      app.scr().say(15, 3, "YOU HAVE " + INT_TO_ST(app.g.PENDING_DA) + " DATE(S) AND " +
                               INT_TO_ST(static_cast<int>(payments)) + " PAYMENT(S) DUE IN 7 DAYS. PRESS F9 TO VIEW");
    app.g.PENDING_DA += static_cast<int>(payments);
    app.con().bind(wp::key::F9, [&app](const wp::HotKeyCall&) { LIST_DATES(app); },
                   payments == 0 ? "VIEW THE IMPORTANT DATES DUE" : "VIEW THE IMPORTANT DATES AND PAYMENTS DUE");
    app.color(app.g.COLOR_COMP);
  } else {
    // No date is due: F9 opens nothing on the main screen.
    app.con().unbind(wp::key::F9);
  }
}

void ENTER_WDAT(App& app) {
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

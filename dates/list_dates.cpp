// The near-dates list: the dates due within the next 7 days, each opened
// in the view screen when chosen.  Reached with F9 from the main screen.
#include <climits>
#include <vector>

#include "core/app.h"
#include "data/dbfstack.h"
#include "data/fields.h"
#include "data/openers.h"
#include "data/payments.h"
#include "dates/dates.h"
#include "input/form.h"
#include "input/picklist.h"
#include "platform/date.h"
#include "platform/text.h"

namespace app {

bool near_date(int32_t date, int32_t today) {
  if (date == 0) return false;
  const int32_t days = date - today;
  return days >= 0 && days <= 7;
}

void LIST_DATES(App& app) {
  auto& scr = app.scr();
  auto& g = app.g;
  const wp::Region saved = scr.save_all();
  PUSHDBF(app);
  app.cls();
  wi::FORM_KILL(app.ui);
  const int32_t today = app.today();
  const std::vector<DuePayment> due = payments_due(app, today);
  open_table(app, DATES);

  // Every near date is listed (CHOICES and TARGET), however many there
  // are, and with them, in date order, the costs' payments due (a payment
  // stands in `payments` at its place in the list, 0 for a date).
  FlowLists near;
  std::vector<uint32_t> payments;
  g.PENDING_DA = 0;
  {
    size_t next = 0;
    auto payments_until = [&](int32_t date) {
      for (; next < due.size() && due[next].due <= date; ++next) {
        near.lines.push_back(payment_line(due[next]));
        near.recnos.push_back(0);
        payments.push_back(due[next].recno);
        ++g.PENDING_DA;
      }
    };
    auto& t = table_of(app, DATES);
    for (t.go_top(); !t.eof(); t.skip(1)) {
      const int32_t date = t.get(fld::D_DATE).date;
      if (!near_date(date, today)) continue;
      payments_until(date - 1);
      near.lines.push_back(date_flow().selection_line(app));
      near.recnos.push_back(t.recno());
      payments.push_back(0);
      ++g.PENDING_DA;
    }
    payments_until(INT32_MAX);
  }
  // A chosen payment opens its PAYMENTS window over the list; its line
  // then says what is owed now.
  auto open_payment = [&](size_t at) {
    open_table(app, COSTS);
    auto& c = table_of(app, COSTS);
    c.go_to(payments[at]);
    const wp::Region under = scr.save_all();
    PAYMENTS(app);
    scr.restore(under);
    DuePayment p{c.recno(), c.get(fld::C_DUE).date, balance_of(c.get(fld::C_COST).num, c.get(fld::C_PAID).num),
                 wp::trim_right(c.get(fld::C_ITEM).str)};
    near.lines.replace(at, payment_line(p));
    open_table(app, DATES);
  };
  const int n = static_cast<int>(near.lines.size());
  if (n >= 2) {
    // The same frame as the date selection list: fitted to the entries up
    // to 13, the fixed frame with a scroll bar from 14.
    const RecordFlow& flow = date_flow();
    const ListGeometry geo = flow.selection.geometry(n, 'E');
    for (;;) {
      app.color(g.COLOR_COMP);
      draw_list_boxes(app, geo, flow.selection.headings,
                      flow.selection.count_before + std::to_string(n) + flow.selection.count_after);
      scr.double_box(0, 0, 24, 79);
      app.color(g.HELP_TEXT);
      scr.single_box(21, 1, 23, 78);
      scr.say(22, 2, "USE THE    KEYS THEN PRESS ENTER TO SELECT A DATE FOR VIEWING, OR PRESS Esc");
      scr.say(22, 10, "\x18");
      scr.say(22, 11, "\x19");
      app.color(g.COLOR_COMP);
      int chosen = wi::PICK_LIST(app.ui, geo.list_top, geo.list_left, geo.list_bottom, geo.list_right,
                                 near.lines, nullptr, 1, geo.scrollbar);
      if (chosen == 0) break;
      const size_t at = static_cast<size_t>(chosen - 1);
      if (payments[at]) {
        open_payment(at);
        continue;
      }
      // A nested list (F9 in this chooser) reopens the table: look it up anew.
      table_of(app, DATES).go_to(near.recnos[at]);
      EDIT_TARGE(app);
    }
  } else if (n == 1 && payments[0]) {
    open_payment(0);
  } else if (n == 1) {
    table_of(app, DATES).go_to(near.recnos[0]);
    EDIT_TARGE(app);
  }
  scr.restore(saved);
  POPDBF(app);
}

}  // namespace app

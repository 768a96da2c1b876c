/*
 * Keeps the wedding's money: one overall budget in a settings file, and for each cost a budget, a
 * paid total and a due date in the COSTS table. The budget screen edits a local copy and writes
 * the file once the read ends with an accepted amount. The payments window works the other way
 * round: typing goes straight into the current record, so the old values are held to undo it. The
 * reminder's side reads the same table, opening it for the scan if need be, and turns each due
 * cost into a line of text. Both sides work out what is owed with the same rounding.
 */
#include "data/payments.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/app.h"
#include "data/fields.h"
#include "data/openers.h"
#include "data/recflow.h"
#include "db/memfile.h"
#include "input/form.h"
#include "platform/date.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"
#include "sys/alert.h"
#include "term/keys.h"

namespace app {

std::optional<double> read_budget(const std::string& path) {
  // With an error code the test does not throw, so a path that cannot be examined counts as no
  // file.
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  for (const wp::mem::Var& v : wp::mem::read(path)) {
    // The first variable of that name, in upper or lower case, decides; later ones are not looked
    // at.
    if (!wp::iequal_ascii(v.name, kBudgetVar)) continue;
    // The finite test is needed beside the range: a NaN is neither below 0 nor above the maximum
    // and would pass both comparisons.
    if (!v.value.is_num() || !std::isfinite(v.value.num) || v.value.num < 0 || v.value.num > kMaxBudget)
      throw wp::FileError("Damaged settings: BUDGET is not an amount 0 to 9999999.99", path, wp::dos::InvalidData,
                          true, true);
    return v.value.num;
  }
  throw wp::FileError("Damaged settings: no BUDGET in the file", path, wp::dos::InvalidData, true, true);
}

void write_budget(const std::string& path, double budget) {
  // Rounded to whole cents before it is stored: 1234.567 becomes 123456.7, then 123457, and is
  // written as 1234.57.
  wp::mem::write(path, {wp::mem::Var{kBudgetVar, wp::Value::N(std::round(budget * 100) / 100)}});
}

double whole_budget(App& app) {
  std::optional<double> budget;
  // The result is 0 both when the guarded read fails and when it ends with nothing read, as in a
  // folder without the file.
  if (!wp::guarded(app.sys, [&] { budget = read_budget(app.path(kBudgetFile)); })) return 0;
  return budget.value_or(0);
}

void BUDGET_SCREEN(App& app) {
  auto& scr = app.scr();
  app.cls();
  double budget = whole_budget(app);
  app.color(app.g.COLOR_COMP);
  scr.double_box(9, 15, 15, 64);
  app.color(app.g.HELP_TEXT);
  scr.say(9, 32, " WEDDING BUDGET ");
  scr.say(13, 18, "Ctrl W = SAVE          Esc = LEAVE UNCHANGED");
  app.color(app.g.COLOR_COMP);
  scr.say(11, 18, "THE WHOLE BUDGET FOR THE WEDDING");
  wp::Value value = wp::Value::N(budget);
  wi::Field f;
  f.row = 11;
  f.col = 51;
  f.type = 'N';
  f.width = 10;
  f.decimals = 2;
  f.picture = "$9999999.99";
  f.name = "BUDGET";
  // Both closures refer to the local value, so the field has to be cleared before this function
  // returns.
  f.get = [&value] { return value; };
  f.set = [&value](const wp::Value& v) { value = v; };
  wi::GET(app.ui, std::move(f));
  wi::FORM_READ(app.ui);
  wi::CLEAR_GETS(app.ui);
  // An amount out of range is dropped without a message, and so is a 0 typed when no budget was
  // set, since it equals the starting value.
  if (app.con().last_key() != wp::key::Esc && value.is_num() && value.num != budget && value.num >= 0 &&
      value.num <= kMaxBudget)
    wp::guarded(app.sys, [&] { write_budget(app.path(kBudgetFile), value.num); });
  app.cls();
}

// Binary fractions leave a remainder that rounding removes: 0.3 less 0.1 gives
// 0.19999999999999998, returned as 0.2. An overpaid cost comes out negative.
double balance_of(double cost, double paid) { return std::round((cost - paid) * 100) / 100; }

namespace {

constexpr int kTop = 5, kLeft = 14, kBottom = 15, kRight = 65;
constexpr int kValueCol = 45;
constexpr char kMoneyPicture[] = "$99999.99";
constexpr int kMoneyWidth = 9, kCents = 2;
constexpr double kMaxPaid = 99999.99;  // the most C_PAID holds

// The dollar sign takes one of the nine columns of the mask, which leaves eight for the number, as
// in 12345.67.
std::string money(double v) { return "$" + wp::str_num(v, kMoneyWidth - 1, kCents); }

// An entry field of the window bound to a field of the current cost.
wi::Field cost_field(App& app, int row, const char* name, char type) {
  wi::Field f;
  f.row = row;
  f.col = kValueCol;
  f.type = type;
  f.name = name;
  if (type == 'N') {
    f.width = kMoneyWidth;
    f.decimals = kCents;
    f.picture = kMoneyPicture;
  } else {
    f.width = 8;
  }
  App* a = &app;
  const std::string field = name;
  // The table is looked up by alias at every call, so the field holds no reference that closing
  // and reopening the table during the read would break.
  f.get = [a, field] { return a->db().by_alias("COSTS").get(field); };
  f.set = [a, field](const wp::Value& v) { a->db().by_alias("COSTS").put(field, v); };
  return f;
}

}  // namespace

const std::map<std::string, std::string>& payment_pictures() {
  static const std::map<std::string, std::string> pictures = {{fld::C_BUDGET, kMoneyPicture},
                                                               {fld::C_PAID, kMoneyPicture}};
  return pictures;
}

void PAYMENTS(App& app) {
  auto& scr = app.scr();
  auto& t = table_of(app, COSTS);
  // Copies from before the first keystroke, which Esc writes back.
  const wp::Value budget = t.get(fld::C_BUDGET), paid = t.get(fld::C_PAID), due = t.get(fld::C_DUE);
  const double cost = t.get(fld::C_COST).num;

  app.color(app.g.COLOR_COMP);
  scr.box(kTop, kLeft, kBottom, kRight, wp::kDoubleFrame, scr.colors().standard(), ' ');
  app.color(app.g.HELP_TEXT);
  scr.say(kTop, 35, " PAYMENTS ");
  app.color(app.g.COLOR_COMP);
  scr.say(kTop + 1, kLeft + 3, "ITEM " + wp::trim_right(t.get(fld::C_ITEM).str));
  scr.say(kTop + 2, kLeft + 3, "TOTAL COST");
  scr.say(kTop + 2, kValueCol, money(cost));
  scr.say(kTop + 3, kLeft + 3, "BUDGET FOR THIS ITEM");
  scr.say(kTop + 4, kLeft + 3, "PAID SO FAR");
  scr.say(kTop + 5, kLeft + 3, "BALANCE (COST LESS PAID)");
  // Worked out from the values at opening; typing in the fields below does not redraw it.
  scr.say(kTop + 5, kValueCol, money(balance_of(cost, paid.num)));
  scr.say(kTop + 6, kLeft + 3, "PAYMENT MADE NOW");
  scr.say(kTop + 7, kLeft + 3, "NEXT PAYMENT DUE");
  app.color(app.g.HELP_TEXT);
  scr.say(kTop + 9, kLeft + 3, "Ctrl W = SAVE      Esc = LEAVE UNCHANGED");
  app.color(app.g.COLOR_COMP);

  // The payment belongs to no table field; it lives here until the read is over.
  wp::Value payment = wp::Value::N(0);
  wi::GET(app.ui, cost_field(app, kTop + 3, fld::C_BUDGET, 'N'));
  wi::GET(app.ui, cost_field(app, kTop + 4, fld::C_PAID, 'N'));
  wi::Field now;
  now.row = kTop + 6;
  now.col = kValueCol;
  now.type = 'N';
  now.width = kMoneyWidth;
  now.decimals = kCents;
  now.picture = kMoneyPicture;
  now.name = "PAYMENT";
  now.get = [&payment] { return payment; };
  now.set = [&payment](const wp::Value& v) { payment = v; };
  wi::GET(app.ui, std::move(now));
  wi::GET(app.ui, cost_field(app, kTop + 7, fld::C_DUE, 'D'));
  wi::FORM_READ(app.ui);
  wi::CLEAR_GETS(app.ui);

  auto& c = table_of(app, COSTS);
  if (app.con().last_key() == wp::key::Esc) {
    c.put(fld::C_BUDGET, budget);
    c.put(fld::C_PAID, paid);
    c.put(fld::C_DUE, due);
    return;
  }
  if (payment.is_num() && payment.num != 0) {
    // The paid total is read again after the form, so a correction typed in the same window
    // counts: 200 changed to 250 with a payment of 50 gives 300.
    const double total = std::round((c.get(fld::C_PAID).num + payment.num) * 100) / 100;
    // A paid total of 99990 and a payment of 20 would make 100010, more than the field holds. The
    // payment is left out, while the other edits stay in the record.
    if (total > kMaxPaid) {
      tell(app, {Draw::double_box(11, 12, 14, 67), Draw::text_at(12, 14, "THE PAYMENT WOULD TAKE WHAT IS PAID PAST $99999.99"),
                 Draw::text_at(13, 14, "IT WAS NOT ADDED. PRESS ENTER TO CONTINUE.")});
      return;
    }
    c.put(fld::C_PAID, wp::Value::N(total));
  }
}

std::vector<DuePayment> payments_due(App& app, int32_t today) {
  const TableDef& def = table_def(COSTS);
  std::vector<DuePayment> out;
  if (!wp::fs::exists(app.sys.dir(), def.file)) return out;
  auto& db = app.db();
  const int selected = db.selected();
  // Decides at the end whether the table is closed again or left open for whoever had it.
  const bool was_open = db.table(def.area) != nullptr;
  db.select(def.area);
  try {
    if (!was_open) db.use(def.file, def.alias, true);
    auto& t = db.current();
    // Only a table the cost screens would take as it is; they say what is
    // wrong with another when they open it, and bring an older one up to
    // date then.
    if (field_mismatch(def, t.fields()).empty()) {
      const uint32_t at = t.recno();
      for (t.go_top(); !t.eof(); t.skip(1)) {
        const wp::Value due = t.get(fld::C_DUE);
        if (!due.is_date() || due.date == 0) continue;
        const int32_t days = due.date - today;
        // The due day itself and the seventh day after it count: for a today of 100, dues 100 to
        // 107 are taken, 99 and 108 are not.
        if (days < 0 || days > 7) continue;
        const double owed = balance_of(t.get(fld::C_COST).num, t.get(fld::C_PAID).num);
        if (owed <= 0) continue;
        out.push_back({t.recno(), due.date, owed, wp::trim_right(t.get(fld::C_ITEM).str)});
      }
      t.go_to(at);
    }
  } catch (const wp::FileError&) {
    // A failure halfway through the scan gives an empty list, not part of one.
    out.clear();
  }
  // The area is tested again because the opening itself may have failed. Closing comes before the
  // caller's area is selected, as it acts on the selected one.
  if (!was_open && db.table(def.area)) db.close();
  db.select(selected);
  // Stable, so payments due on the same day keep the order in which the table gave them.
  std::stable_sort(out.begin(), out.end(), [](const DuePayment& a, const DuePayment& b) { return a.due < b.due; });
  return out;
}

std::string payment_line(const DuePayment& p) {
  std::string line = wp::date::dtoc(p.due) + " PAYMENT " + money(p.owed) + " " + p.item;
  // The item comes last, so a long one loses its end while the date and the amount stay whole.
  return line.substr(0, 51);
}

}  // namespace app

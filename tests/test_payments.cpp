// The costs' payments: the PAYMENTS window over the cost forms (F5), the
// whole budget (screen and `wedding budget`), the payments due in the
// near-dates reminder, and an older costs table that gains the fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <iomanip>
#include <sstream>

#include "app_fixture.h"
#include "cli/budget.h"
#include "costs/costs.h"
#include "data/fields.h"
#include "data/openers.h"
#include "data/payments.h"
#include "dates/dates.h"
#include "db/memfile.h"
#include "platform/date.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "shell/shell.h"

namespace {

using fixture::AppFixture;
namespace key = wp::key;

int32_t ymd(int y, int m, int d) { return wp::date::from_ymd(y, m, d); }

struct Money {
  double budget, paid;
  int32_t due;
  bool operator==(const Money&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Money& m) {
  return os << std::fixed << std::setprecision(2) << "{" << m.budget << ", " << m.paid << ", " << wp::date::dtos(m.due) << "}";
}

void add_cost(AppFixture& f, const std::string& item, double cost, double paid = 0, int32_t due = 0,
              double budget = 0) {
  std::vector<std::pair<const char*, wp::Value>> values = {{fld::C_ITEM, wp::Value::C(item)},
                                                           {fld::C_COST, wp::Value::N(cost)},
                                                           {fld::C_BPHONE, wp::Value::C("(000)000-0000")},
                                                           {fld::C_BUDGET, wp::Value::N(budget)},
                                                           {fld::C_PAID, wp::Value::N(paid)}};
  if (due) values.push_back({fld::C_DUE, wp::Value::D(due)});
  f.add_record(app::COSTS, values);
}

// Item and its three money fields, as the file holds them.
std::vector<std::pair<std::string, Money>> on_disk(AppFixture& f) {
  f.app().db().close_all();
  auto t = wp::db::Table::open(f.dir.file("costs.dbf"), false);
  std::vector<std::pair<std::string, Money>> out;
  for (t->go_top(); !t->eof(); t->skip(1))
    out.push_back({wp::trim_right(t->get(fld::C_ITEM).str),
                   {t->get(fld::C_BUDGET).num, t->get(fld::C_PAID).num, t->get(fld::C_DUE).date}});
  return out;
}

// F5 on the add and the edit form: the three fields typed in the window are
// stored, a payment adds to what is paid, Esc in the window leaves them as
// they were, and the form goes on with its own record and values.
TEST(PaymentsWindow, StoresBudgetPaidAndDueAndAddsAPaymentToWhatIsPaid) {
  struct Case {
    const char* name;
    char mode;
    const char* window_keys;  // typed in the window, ending it
    bool esc;                 // the window is left with Esc after them
    Money want;               // of the form's record
  };
  const Case cases[] = {
      {"add: budget, payment, due", 'A', "1000\r\r300\r01102027\r", false, {1000, 300, ymd(2027, 1, 10)}},
      {"add: paid typed, then a payment", 'A', "\r250\r50\r\r", false, {0, 300, 0}},
      {"edit: a payment adds to the 200 paid", 'E', "\r\r150\r\r", false, {500, 350, ymd(2027, 2, 1)}},
      {"edit: a second payment in a second window", 'E', "\r\r150\r\r|\r\r25.50\r\r", false, {500, 375.5, ymd(2027, 2, 1)}},
      {"edit: Esc leaves the three as they were", 'E', "900\r\r100\r", true, {500, 200, ymd(2027, 2, 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture f;
    f.be.fake_clock().set(ymd(2027, 1, 2));
    add_cost(f, "Band", 900, 200, ymd(2027, 2, 1), 500);
    add_cost(f, "Cake", 400, 200, ymd(2027, 2, 1), 500);
    f.app().db().close_all();
    // The cost changed on the form (and left) before the window opens.
    if (c.mode == 'A') f.be.keys("Flowers\r650\r");
    else f.be.key(key::Down).key(key::Enter).keys("\r650\r");  // Cake
    std::string keys = c.window_keys;
    for (size_t start = 0;;) {
      size_t bar = keys.find('|', start);
      f.be.key(key::F5);
      f.be.then([&] { EXPECT_EQ(f.row(5, 35, 10), " PAYMENTS ") << f.be.dump(); });
      f.be.keys(keys.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
      if (c.esc) f.be.key(key::Esc);
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    f.be.then([&] {
      // The form again, on its record, with what was typed on it.
      EXPECT_EQ(wp::trim_right(f.row(6, 26, 25)), c.mode == 'A' ? "Flowers" : "Cake") << f.be.dump();
      EXPECT_EQ(f.row(6, 63, 9), "$  650.00");
      EXPECT_EQ(f.row(2, 55, 13), "F5 = PAYMENTS");
    });
    f.be.key(key::CtrlW);
    if (c.mode == 'A') f.be.key(key::CtrlW);  // the memo step
    f.be.key(key::Esc);
    app::COSTS_CHEC(f.app(), std::string(1, c.mode));
    EXPECT_TRUE(f.be.script_empty()) << f.be.dump();
    auto d = on_disk(f);
    ASSERT_EQ(d.size(), c.mode == 'A' ? 3u : 2u);
    EXPECT_EQ(d[0].second, (Money{500, 200, ymd(2027, 2, 1)})) << "the other cost is untouched";
    EXPECT_EQ(d.back().first, c.mode == 'A' ? "Flowers" : "Cake");
    EXPECT_EQ(d.back().second, c.want);
  }
}

// The window works the balance out from the cost on the form and what is
// paid; a payment is added to the paid when the window is saved.
TEST(PaymentsWindow, ShowsTheBalanceOfTheCostOnTheForm) {
  AppFixture f;
  add_cost(f, "Band", 900, 300);
  f.app().db().close_all();
  f.be.keys("\r1200\r").key(key::F5);  // one cost: the form at once
  f.be.then([&] {
    EXPECT_EQ(f.row(6, 17, 9), "ITEM Band");
    EXPECT_EQ(f.row(7, 45, 9), "$ 1200.00");
    EXPECT_EQ(f.row(10, 17, 24), "BALANCE (COST LESS PAID)");
    EXPECT_EQ(f.row(10, 45, 9), "$  900.00");
  });
  f.be.key(key::Esc).key(key::Esc);
  app::COSTS_CHEC(f.app(), "E");
  EXPECT_TRUE(f.be.script_empty());
}

// A payment that would take what is paid past what the field holds is
// not added, and the window says so; the other fields typed are kept.
TEST(PaymentsWindow, APaymentPastWhatThePaidHoldsIsRefusedWithAMessage) {
  AppFixture f;
  add_cost(f, "Venue", 99999.99, 99000);
  f.app().db().close_all();
  f.be.key(key::F5).keys("100\r\r1000\r\r");
  f.be.then([&] { EXPECT_EQ(f.row(12, 14, 50), "THE PAYMENT WOULD TAKE WHAT IS PAID PAST $99999.99") << f.be.dump(); });
  f.be.key(key::Enter).key(key::CtrlW).key(key::Esc);
  app::COSTS_CHEC(f.app(), "E");
  EXPECT_TRUE(f.be.script_empty()) << f.be.dump();
  EXPECT_EQ(on_disk(f)[0].second, (Money{100, 99000, 0}));
}

// The near-dates reminder: a cost with something owed whose payment is due
// 0 to 7 days from today is counted and listed with the dates, marked as a
// payment with what is owed; nothing is written to the dates table.
TEST(PaymentsDue, ListedWithTheNearDatesMarkedAsPaymentsWithTheirAmount) {
  const int32_t today = ymd(2027, 1, 2);
  struct Case {
    const char* name;
    int days;
    double cost, paid;
    bool listed;
  };
  const Case cases[] = {
      {"due in five days", 5, 900, 300, true}, {"due today", 0, 100, 0, true},
      {"due in seven days", 7, 100, 0, true},  {"due in eight days", 8, 100, 0, false},
      {"due yesterday", -1, 100, 0, false},    {"paid in full", 5, 900, 900, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture f;
    f.be.fake_clock().set(today);
    add_cost(f, "Band", c.cost, c.paid, today + c.days);
    f.app().db().close_all();
    app::CHECK_DATE(f.app());
    const std::string reminder = wp::trim_right(f.now(15, 3, 76));
    if (!c.listed) {
      EXPECT_EQ(reminder, "");
      EXPECT_FALSE(f.app().con().is_bound(key::F9));
      continue;
    }
    EXPECT_EQ(reminder, "YOU HAVE 0 DATE(S) AND 1 PAYMENT(S) DUE IN 7 DAYS. PRESS F9 TO VIEW");
    ASSERT_TRUE(f.app().con().is_bound(key::F9));
    EXPECT_EQ(f.app().g.PENDING_DA, 1);
  }
  // With a date: both in the F9 list, in date order; the payment chosen
  // opens its window, and a payment typed there lowers what it says.
  AppFixture f;
  f.be.fake_clock().set(today);
  add_cost(f, "Band", 900, 300, today + 5);
  {
    auto& db = f.app().db();
    db.select(4);
    db.use("dates.dbf", "DATES", true);
    db.current().append_blank();
    db.current().put(fld::D_DATE, wp::Value::D(today + 2));
    db.current().put(fld::D_MEMO, wp::Value::C("CAKE TASTING"));
    db.current().flush();
  }
  f.app().db().close_all();
  app::CHECK_DATE(f.app());
  EXPECT_EQ(wp::trim_right(f.now(15, 3, 76)), "YOU HAVE 1 DATE(S) AND 1 PAYMENT(S) DUE IN 7 DAYS. PRESS F9 TO VIEW");
  std::vector<std::string> lines;
  auto list_lines = [&] {
    lines.clear();
    for (int r = 1; r < 20; ++r) {
      std::string row = f.row(r);
      if (row.find("01/0") != std::string::npos) lines.push_back(wp::trim_both(row.substr(15, 52)));
    }
  };
  f.be.then(list_lines);
  f.be.key(key::Down).key(key::Enter);
  f.be.then([&] { EXPECT_EQ(f.row(5, 35, 10), " PAYMENTS ") << f.be.dump(); });
  f.be.keys("\r\r100\r\r");
  f.be.then([&] {
    EXPECT_NE(f.be.dump().find("01/07/2027 PAYMENT $  500.00 Band"), std::string::npos) << f.be.dump();
  });
  f.be.key(key::Esc);
  app::DATES_CHEC(f.app(), "O");
  app::LIST_DATES(f.app());
  EXPECT_TRUE(f.be.script_empty()) << f.be.dump();
  ASSERT_EQ(lines.size(), 2u) << f.be.dump();
  EXPECT_NE(lines[0].find("01/04/2027 CAKE TASTING"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("01/07/2027 PAYMENT $  600.00 Band"), std::string::npos) << lines[1];
  EXPECT_EQ(on_disk(f)[0].second.paid, 400);
  auto dates = wp::db::Table::open(f.dir.file("dates.dbf"), false);
  EXPECT_EQ(dates->reccount(), 1u);
}

// A costs table of the layout before the payments gains the three fields,
// blank, at its first write: every record at its number (a deleted one
// too) with its memo, the old files kept as its backup.
TEST(CostsUpgrade, AnOldTableGainsTheFieldsAndKeepsEveryRecordAndMemo) {
  AppFixture f(false);
  const app::TableDef& def = app::table_def(app::COSTS);
  std::vector<wp::db::FieldDef> old(def.fields.begin(), def.fields.end() - 3);
  std::filesystem::remove(f.dir.file("costs.dbf"));
  wp::db::create_table(f.dir.file("costs.dbf"), old);
  {
    auto t = wp::db::Table::open(f.dir.file("costs.dbf"), false);
    const char* items[] = {"Band", "Cake", "Flowers"};
    for (int i = 0; i < 3; ++i) {
      t->append_blank();
      t->put(fld::C_ITEM, wp::Value::C(items[i]));
      t->put(fld::C_COST, wp::Value::N(100.25 * (i + 1)));
      t->put(fld::C_MEMO, wp::Value::C(std::string("memo of ") + items[i] + std::string(600, 'x')));
      if (i == 1) t->mark_deleted();
    }
    t->flush();
  }
  const std::string before = wp::fs::read_all(f.dir.file("costs.dbf"));
  app::prepare_run(f.app());
  // The main screen's reminder only looks at it.
  app::CHECK_DATE(f.app());
  EXPECT_EQ(wp::fs::read_all(f.dir.file("costs.dbf")), before);
  EXPECT_FALSE(wp::fs::exists(f.dir.path(), "costs.bkf"));
  app::COSTS_CHEC(f.app(), "O");
  // Opened by the cost screens, it reads the new fields as blank and stays
  // as it was; its first write (a payment noted) gives them to it.
  auto& c = app::table_of(f.app(), app::COSTS);
  c.go_to(1);
  EXPECT_EQ(c.get(fld::C_PAID).num, 0);
  EXPECT_EQ(wp::fs::read_all(f.dir.file("costs.dbf")), before);
  EXPECT_FALSE(wp::fs::exists(f.dir.path(), "costs.bkf"));
  c.put(fld::C_PAID, wp::Value::N(50));
  f.app().db().close_all();
  EXPECT_EQ(wp::fs::read_all(f.dir.file("costs.bkf")), before);
  auto t = wp::db::Table::open(f.dir.file("costs.dbf"), false);
  EXPECT_EQ(app::field_mismatch(def, t->fields()), "");
  ASSERT_EQ(t->reccount(), 3u);
  const char* items[] = {"Band", "Cake", "Flowers"};
  for (uint32_t n = 1; n <= 3; ++n) {
    t->go_to(n);
    EXPECT_EQ(wp::trim_right(t->get(fld::C_ITEM).str), items[n - 1]);
    EXPECT_DOUBLE_EQ(t->get(fld::C_COST).num, 100.25 * n);
    EXPECT_EQ(t->get(fld::C_MEMO).str, std::string("memo of ") + items[n - 1] + std::string(600, 'x'));
    EXPECT_EQ(t->deleted(), n == 2);
    EXPECT_EQ(t->get(fld::C_PAID).num, n == 1 ? 50 : 0);
    EXPECT_EQ(t->get(fld::C_DUE).date, 0);
  }
}

// A costs table the cost screens refuse (another layout) does not stop
// the main screen: its reminder finds no payments, and says nothing.
TEST(PaymentsDue, ATableOfAnotherLayoutIsNoReminderAndNoAlert) {
  AppFixture f;
  std::filesystem::remove(f.dir.file("costs.dbf"));
  wp::db::create_table(f.dir.file("costs.dbf"), {{"C_ITEM", 'C', 25, 0}, {"C_DUE", 'D', 8, 0}});
  app::CHECK_DATE(f.app());
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_EQ(wp::trim_right(f.now(15, 3, 76)), "");
  EXPECT_EQ(f.app().db().table(3), nullptr);
}

// `wedding budget AMOUNT` writes BUDGET.MEM (BUDGET N) for the screen and
// the budget report; an amount it cannot take, or a folder in use, leaves
// the file as it was.
TEST(BudgetCommand, SetsTheWholeBudgetAndRefusesWhatItCannotTake) {
  struct Case {
    std::vector<std::string> words;
    int status;
    double budget;  // in the file afterwards (-1: no file)
  };
  const Case cases[] = {
      {{"12500.50"}, 0, 12500.5}, {{"$300"}, 0, 300},        {{"0"}, 0, 0},
      {{"-5"}, 2, -1},            {{"abc"}, 2, -1},          {{"1.234"}, 2, -1},
      {{"10000000"}, 2, -1},      {{"1", "2"}, 2, -1},       {{}, 2, -1},
      {{"--help"}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.empty() ? "(none)" : c.words[0]);
    fixture::TempDir dir;
    fixture::make_empty_tables(dir.path());
    std::ostringstream out, err;
    cli::Io io{dir.path(), out, err};
    EXPECT_EQ(cli::budget_command(c.words, io), c.status) << err.str();
    if (c.status == 2) {
      EXPECT_NE(err.str(), "");
    }
    std::optional<double> b = app::read_budget(dir.file(app::kBudgetFile));
    if (c.budget < 0) {
      EXPECT_FALSE(b.has_value());
    } else {
      ASSERT_TRUE(b.has_value());
      EXPECT_DOUBLE_EQ(*b, c.budget);
    }
  }
  fixture::TempDir dir;
  fixture::make_empty_tables(dir.path());
  std::ostringstream out, err;
  cli::Io io{dir.path(), out, err};
  {
    auto held = wp::fs::FolderLock::acquire(dir.path(), wp::fs::FolderLock::Mode::Exclusive);
    ASSERT_TRUE(held);
    EXPECT_EQ(cli::budget_command({"100"}, io), 2);
    EXPECT_NE(err.str().find("running"), std::string::npos) << err.str();
  }
  EXPECT_FALSE(app::read_budget(dir.file(app::kBudgetFile)).has_value());
  std::filesystem::remove(dir.file("costs.dbf"));
  EXPECT_EQ(cli::budget_command({"100"}, io), 2);
  // A damaged file is said to be one, with its name, by the budget report.
  wp::mem::write(dir.file(app::kBudgetFile), {{"BUDGET", wp::Value::C("LOTS")}});
  EXPECT_THROW(app::read_budget(dir.file(app::kBudgetFile)), wp::FileError);
  fixture::make_empty_tables(dir.path());
  wp::fs::copy_atomic(std::string(WEDDING_SOURCE_DIR) + "/share/wedding/budget.frm", dir.file("budget.frm"));
  std::ostringstream out2, err2;
  cli::Io io2{dir.path(), out2, err2};
  EXPECT_EQ(cli::dispatch({"report", "budget"}, io2), 1);
  EXPECT_NE(err2.str().find("BUDGET is not an amount"), std::string::npos) << err2.str();
  EXPECT_NE(err2.str().find("BUDGET.MEM"), std::string::npos) << err2.str();
}

// The budget screen from the cost reports' menu: the amount typed is
// written, Esc writes nothing.
TEST(BudgetScreen, WritesTheAmountTypedAndEscWritesNothing) {
  for (bool esc : {false, true}) {
    AppFixture f;
    f.be.then([&] { EXPECT_EQ(f.row(11, 18, 32), "THE WHOLE BUDGET FOR THE WEDDING"); });
    f.be.keys("15000");
    f.be.key(esc ? key::Esc : key::Enter);
    app::BUDGET_SCREEN(f.app());
    EXPECT_TRUE(f.be.script_empty());
    std::optional<double> b = app::read_budget(f.dir.file(app::kBudgetFile));
    if (esc) {
      EXPECT_FALSE(b.has_value());
    } else {
      ASSERT_TRUE(b.has_value());
      EXPECT_DOUBLE_EQ(*b, 15000);
      EXPECT_DOUBLE_EQ(app::whole_budget(f.app()), 15000);
    }
  }
}

}  // namespace

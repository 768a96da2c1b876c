// The cost flows (add loop with its memo step, record editor with F2, F3,
// F4 and F10, selection list, deletion popup, listing) driven with
// scripted keys on the headless backend.
#include <gtest/gtest.h>

#include <map>

#include "app_fixture.h"
#include "costs/costs.h"
#include "data/fields.h"
#include "data/openers.h"
#include "platform/date.h"

namespace fld = app::fld;

namespace {

using fixture::AppFixture;
namespace key = wp::key;
using Row = std::map<std::string, std::string>;

// The live costs as they are on disk: texts trimmed, the cost with its two
// decimals, the date as yyyymmdd (blank when empty).
std::vector<Row> costs(AppFixture& f) {
  // The program's own tables are closed before the file is opened a second time here, so the
  // checks read what reached the disk. Call this after the flow has returned, since it closes
  // tables the flow would still be using.
  f.app().db().close_all();
  auto t = wp::db::Table::open(f.dir.file("costs.dbf"), false);
  std::vector<Row> out;
  for (t->go_top(); !t->eof(); t->skip(1)) {
    EXPECT_FALSE(t->deleted()) << "a record marked deleted was left in the file";
    Row r;
    for (const char* name : {fld::C_ITEM, fld::C_BNAME, fld::C_BCONTACT, fld::C_BSTREET, fld::C_BCITY,
                             fld::C_BSTATE, fld::C_BZIP, fld::C_BPHONE, fld::C_MEMO})
      r[name] = wp::trim_right(t->get(name).str);
    // The number comes back right-aligned in 12 columns, so the leading blanks are cut: 1250.5
    // becomes five blanks and 1250.50, and is stored in the row as 1250.50.
    std::string cost = wp::str_num(t->get(fld::C_COST).num, 12, 2);
    r[fld::C_COST] = cost.substr(cost.find_first_not_of(' '));
    r[fld::C_DATE] = wp::trim_right(wp::date::dtos(t->get(fld::C_DATE).date));
    out.push_back(r);
  }
  return out;
}

// The names come in the order in which costs() walks the table, and the same closing of the
// program's tables applies.
std::vector<std::string> items(AppFixture& f) {
  std::vector<std::string> out;
  for (const Row& r : costs(f)) out.push_back(r.at(fld::C_ITEM));
  return out;
}

// Append a cost directly to the table.
void add_cost(AppFixture& f, const std::string& item, double cost = 0, const std::string& business = "",
              const std::string& memo = "") {
  std::vector<std::pair<const char*, wp::Value>> values = {{fld::C_ITEM, wp::Value::C(item)},
                                                           {fld::C_COST, wp::Value::N(cost)},
                                                           {fld::C_BNAME, wp::Value::C(business)},
                                                           {fld::C_BPHONE, wp::Value::C("(000)000-0000")}};
  // The memo is set only when one is given, so a cost added without it reads back as empty text.
  // That differs from the NONE which the add flow stores when its memo step is abandoned.
  if (!memo.empty()) values.push_back({fld::C_MEMO, wp::Value::C(memo)});
  f.add_record(app::COSTS, values);
}

// Numbering starts at 10 so that all names have two digits and sort by name as they do by number.
// With n = 3 the costs are ITEM10 at 100.00, ITEM11 at 101.00 and ITEM12 at 102.00.
void numbered_costs(AppFixture& f, int n) {
  for (int i = 0; i < n; ++i) add_cost(f, "ITEM" + std::to_string(10 + i), 100 + i, "SHOP" + std::to_string(10 + i));
  f.app().db().close_all();
}

// The heading tells the add form from the edit form, and 25 blanks in the item field show that a
// new round has begun instead of the old entry staying on screen.
bool add_form_is_blank(AppFixture& f) {
  return f.row(2, 31, 18) == " ADD WEDDING COSTS" && f.row(6, 26, 25) == std::string(25, ' ');
}
bool memo_step_shown(AppFixture& f) { return f.row(1, 2, 19) == "MEMO EDITING WINDOW"; }
// Reads the item field of the form, which is how the tests tell which cost is being shown.
std::string on_form(AppFixture& f) { return wp::trim_right(f.row(6, 26, 25)); }

TEST(AddCost, EscOnAnUntouchedFormLeavesNoRecord) {
  AppFixture f;
  // Keys and checks are queued before the flow starts, and each queued check runs when the script
  // reaches it. An empty script afterwards proves that the flow took every key and did not return
  // early.
  f.be.key(key::Esc);
  app::COSTS_CHEC(f.app(), "A");
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_TRUE(costs(f).empty());
}

TEST(AddCost, EscInTheItemFieldLeavesNoRecordAndEnds) {
  AppFixture f;
  // The item has been typed but its field not yet left, so Esc throws it away. With an Enter
  // before the Esc, as in the next test, the cost is kept.
  f.be.keys("Cake").key(key::Esc);
  app::COSTS_CHEC(f.app(), "A");
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_TRUE(costs(f).empty());
}

TEST(AddCost, ItemLeftThenEscKeepsItAndEscInTheMemoStepStoresNone) {
  AppFixture f;
  // Enter leaves the item field, and from then on Esc ends the form without losing the cost. The
  // flow goes on to the memo step, then to a fresh form, and it takes one more Esc there to
  // finish.
  f.be.keys("Cake\r").key(key::Esc);
  f.be.then([&] {
    EXPECT_TRUE(memo_step_shown(f)) << f.be.dump();
    EXPECT_EQ(f.row(13, 16, 48), "FINISH ADDING A MEMO TO THIS RECORD-------Ctrl W");
  });
  f.be.keys("typed but abandoned").key(key::Esc);
  f.be.then([&] { EXPECT_TRUE(add_form_is_blank(f)) << f.be.dump(); });
  f.be.key(key::Esc);
  app::COSTS_CHEC(f.app(), "A");
  auto c = costs(f);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0][fld::C_ITEM], "Cake");
  EXPECT_EQ(c[0][fld::C_MEMO], "NONE");
  EXPECT_EQ(c[0][fld::C_BPHONE], "(000)000-0000");
}

TEST(AddCost, EveryFieldAsTypedAndTheMemoAsOneLine) {
  AppFixture f;
  // Each Enter leaves one field. Filling a field does not move on by itself: the Enter after the
  // eight digits of the date must lead to the street, not past it.
  f.be.keys("Wedding cake\r1250.5\rSweet Bakery\rAnn\r06152027\r5 Main St\rSalem\rOR\r97301\r5035551234");
  f.be.key(key::CtrlW);
  // Enter starts a new line inside the memo window, and the line break is stored as one blank.
  f.be.keys("Three tiers\rlemon filling").key(key::CtrlW);
  f.be.key(key::Esc);
  app::COSTS_CHEC(f.app(), "A");
  auto c = costs(f);
  ASSERT_EQ(c.size(), 1u);
  const Row want = {{fld::C_ITEM, "Wedding cake"},
                    {fld::C_COST, "1250.50"},
                    {fld::C_BNAME, "Sweet Bakery"},
                    {fld::C_BCONTACT, "Ann"},
                    {fld::C_DATE, "20270615"},
                    {fld::C_BSTREET, "5 Main St"},
                    {fld::C_BCITY, "Salem"},
                    {fld::C_BSTATE, "OR"},
                    {fld::C_BZIP, "97301"},
                    {fld::C_BPHONE, "(503)555-1234"},
                    {fld::C_MEMO, "Three tiers lemon filling"}};
  EXPECT_EQ(c[0], want);
}

// A cost typed into the ADD form: how the form shows it, the bells rung
// and what the table stores.
struct TypedCost {
  const char* typed;
  const char* shown;
  const char* stored;
  int bells;
};
void add_typed_cost(const TypedCost& c) {
  SCOPED_TRACE(c.typed);
  AppFixture f;
  f.be.keys("Cake\r").keys(c.typed).key(key::Enter);
  f.be.then([&] { EXPECT_EQ(f.row(6, 63, 9), c.shown) << f.be.dump(); });
  // The first Ctrl W ends the form, the second ends the memo step, and Esc leaves the fresh form
  // that follows. The bells are counted over this whole run, so none of these keys may ring.
  f.be.key(key::CtrlW).key(key::CtrlW).key(key::Esc);
  app::COSTS_CHEC(f.app(), "A");
  EXPECT_EQ(f.be.bells(), c.bells);
  auto rows = costs(f);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at(fld::C_COST), c.stored);
}

// The cost's mask takes digits only: a minus, leading or trailing, is
// refused with the bell and the cost stays positive on the form and on disk.
TEST(AddCost, TheCostFieldRefusesAMinus) {
  // In the second case 12345 fills the whole part, the point moves to the decimals and 6 lands
  // there. The trailing minus is refused, which leaves 12345.60 and one bell.
  const struct {
    const char* typed;
    const char* shown;
    const char* stored;
  } cases[] = {{"-5", "$    5.00", "5.00"}, {"12345.6-", "$12345.60", "12345.60"}};
  for (const auto& c : cases) add_typed_cost({c.typed, c.shown, c.stored, 1});
}

// A cost typed with thousands separators is the amount typed: a comma
// after a digit of the whole part groups thousands and is skipped; digits
// the mask has no room for ring the bell rather than standing in the
// decimals, so that no amount is stored smaller than typed without a word.
TEST(AddCost, ThousandsSeparatorsInTheCost) {
  // For 1,234,567.89 the digits 1 to 5 fill the whole part, 6 and 7 find no room and ring twice,
  // and the point then leads to the decimals: 12345.89. In 250,50 the comma is skipped as a
  // separator and not read as a decimal point, so the amount is 25050.00.
  const struct {
    const char* typed;
    const char* shown;
    const char* stored;
    int bells;
  } cases[] = {
      {"1,200.00", "$ 1200.00", "1200.00", 0},
      {"12,500", "$12500.00", "12500.00", 0},
      {"99,999.99", "$99999.99", "99999.99", 0},
      {"1,234,567.89", "$12345.89", "12345.89", 2},
      {"250,50", "$25050.00", "25050.00", 0},
  };
  for (const auto& c : cases) add_typed_cost({c.typed, c.shown, c.stored, c.bells});
}

// The editor takes the same text over a cost already stored.
TEST(EditCost, ACostRetypedWithASeparator) {
  AppFixture f;
  add_cost(f, "CAKE", 75.5);
  f.app().db().close_all();
  // A single cost opens without the selection list, so Down already moves from the item to the
  // cost field. The typed amount replaces the old 75.50 entirely.
  f.be.key(key::Down).keys("1,200.00").key(key::CtrlW);
  f.be.key(key::Esc);
  app::COSTS_CHEC(f.app(), "E");
  EXPECT_TRUE(f.be.script_empty());
  auto rows = costs(f);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at(fld::C_COST), "1200.00");
}

TEST(AddCost, ImpossibleDatesAreRefusedInTheField) {
  for (const char* typed : {"02302027", "13012027"}) {
    AppFixture f;
    // The first Enter leaves the item and the next three pass the cost, the business and the
    // contact, so the typing lands in the date. The two samples are a 30 February and a month 13.
    f.be.keys("Cake\r\r\r\r").keys(typed).key(key::Enter);
    f.be.then([&] { EXPECT_EQ(f.row(0, 60, 12), "Invalid Date") << typed; });
    // Still in the date field: what follows is typed over the date.
    f.be.keys("07042027\r");
    f.be.then([&] { EXPECT_EQ(f.row(12, 49, 10), "07/04/2027") << typed; });
    f.be.key(key::CtrlW).key(key::CtrlW).key(key::Esc);
    app::COSTS_CHEC(f.app(), "A");
    EXPECT_EQ(costs(f).at(0)[fld::C_DATE], "20270704") << typed;
  }
  // A bad date abandoned with Esc is never stored; an empty date is fine.
  AppFixture f;
  // The first Esc drops the bad date and ends the form, the second ends the memo step and the
  // third leaves the fresh form. The cost itself survives because its item field had been left.
  f.be.keys("Cake\r\r\r\r02302027").key(key::Esc).key(key::Esc).key(key::Esc);
  app::COSTS_CHEC(f.app(), "A");
  EXPECT_EQ(costs(f).at(0)[fld::C_DATE], "");
}

TEST(AddCost, LeavingAnEmptyFormShowsTheMessage) {
  // One Enter for each of the ten fields, so that the last one leaves the form at its end.
  const int enter_on_last[] = {key::Enter, key::Enter, key::Enter, key::Enter, key::Enter,
                               key::Enter, key::Enter, key::Enter, key::Enter, key::Enter};
  // Zero is no key here but the mark for the run of ten Enters, so that walking off the last field
  // is tested beside the keys that end the form at once.
  for (int end_key : {key::CtrlW, key::PgDn, key::PgUp, key::F10, 0}) {
    AppFixture f;
    if (end_key == 0)
      for (int k : enter_on_last) f.be.key(k);
    else
      f.be.key(end_key);
    f.be.then([&] {
      EXPECT_EQ(f.row(12, 16, 52), "YOU MUST ENTER AT LEAST AN ITEM NAME TO ADD A RECORD") << end_key;
      EXPECT_EQ(f.row(13, 16, 41), "TO THE DATABASE. PRESS ENTER TO CONTINUE.");
      EXPECT_EQ(f.shown().at(11, 14).ch, 0xC9);
      EXPECT_EQ(f.shown().at(14, 69).ch, 0xBC);
    });
    f.be.key(key::Enter);
    f.be.then([&] { EXPECT_TRUE(add_form_is_blank(f)) << f.be.dump(); });
    f.be.key(key::Esc);
    app::COSTS_CHEC(f.app(), "A");
    EXPECT_TRUE(costs(f).empty()) << end_key;
  }
}

TEST(AddCost, AnItemBeginningWithABlankIsNoItem) {
  AppFixture f;
  // The leading blank alone makes the item count as missing, whatever follows it. Ctrl W therefore
  // brings up the message, and no record is left.
  f.be.keys(" Cake\r").key(key::CtrlW);
  f.be.then([&] { EXPECT_EQ(f.row(12, 16, 8), "YOU MUST"); });
  f.be.key(key::Enter).key(key::Esc);
  app::COSTS_CHEC(f.app(), "A");
  EXPECT_TRUE(costs(f).empty());
}

TEST(AddCost, F2ThenEscOnAnItemlessFormGivesAFreshFormWithoutMessage) {
  AppFixture f;
  numbered_costs(f, 2);
  f.be.key(key::F2);
  // The popup counts the two stored costs and leaves out the record being added, which has no item
  // yet.
  f.be.then([&] { EXPECT_NE(f.be.dump().find("THERE ARE 2 PURCHASED ITEM RECORDS"), std::string::npos); });
  f.be.key(key::Esc);
  f.be.then([&] { EXPECT_TRUE(add_form_is_blank(f)) << f.be.dump(); });
  f.be.key(key::Esc);
  app::COSTS_CHEC(f.app(), "A");
  EXPECT_EQ(items(f), (std::vector<std::string>{"ITEM10", "ITEM11"}));
}

TEST(AddCost, F2WithNothingToListEndsTheFormAsAnyOtherKey) {
  AppFixture f;
  // With no cost to list there is no popup to open, so F2 ends the form, and the form, still
  // without an item, brings up the message.
  f.be.key(key::F2);
  f.be.then([&] { EXPECT_EQ(f.row(12, 16, 8), "YOU MUST") << f.be.dump(); });
  f.be.key(key::Enter).key(key::Esc);
  app::COSTS_CHEC(f.app(), "A");
  EXPECT_TRUE(costs(f).empty());
}

TEST(AddCost, DeletingTheRecordBeingAddedGivesAFreshFormAndTouchesNoOther) {
  AppFixture f;
  add_cost(f, "Band", 900, "Jazz Trio", "Band memo");
  add_cost(f, "Dress", 700, "Bridal Shop", "Dress memo");
  f.app().db().close_all();
  // The item is still under the cursor: F2 writes it first.
  f.be.keys("Cake").key(key::F2);
  f.be.then([&] { EXPECT_NE(f.be.dump().find("THERE ARE 3 PURCHASED ITEM RECORDS"), std::string::npos); });
  // The list is in item order, not in the order of entry: Cake was added last but stands second,
  // so one Down from Band reaches it.
  f.be.key(key::Down).key(key::Enter);  // Cake, between Band and Dress
  f.be.then([&] { EXPECT_EQ(wp::trim_right(f.row(5, 1, 78)), "ITEM CHOSEN FOR DELETION-> Cake"); });
  f.be.keys("y").key(key::Esc);
  f.be.then([&] { EXPECT_TRUE(add_form_is_blank(f)) << "no memo step:\n" << f.be.dump(); });
  f.be.key(key::Esc);
  app::COSTS_CHEC(f.app(), "A");
  EXPECT_EQ(f.app().g.DELETE_COS, 1);
  // The memos of both neighbours are compared because a memo step run after the deletion could
  // have written to whichever record the table then stood on.
  auto c = costs(f);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0][fld::C_MEMO], "Band memo");
  EXPECT_EQ(c[1][fld::C_MEMO], "Dress memo");
}

TEST(AddCost, F3ListsAndTheReadGoesOnInTheSameField) {
  AppFixture f;
  add_cost(f, "Band", 900.5, "Jazz Trio");
  f.app().db().close_all();
  // F3 is pressed in the middle of the word. The unfinished Ca is stored so that the listing can
  // show it, and typing then resumes behind it to make Cake.
  f.be.keys("Ca").key(key::F3);
  f.be.then([&] {
    EXPECT_EQ(f.row(2, 0, 63), "ITEM(S) PURCHASED     TOTAL COST   WHERE THE ITEM WAS PURCHASED");
    EXPECT_EQ(wp::trim_right(f.row(4)), wp::pad_right("Band", 25) + "  $   900.50    Jazz Trio");
    EXPECT_EQ(wp::trim_right(f.row(5)), wp::pad_right("Ca", 25) + "  $     0.00") << "written before the listing";
    EXPECT_EQ(wp::trim_right(f.row(6)), "Press Enter to continue");
  });
  f.be.key(key::Enter);
  f.be.keys("ke\r").key(key::CtrlW).key(key::CtrlW).key(key::Esc);
  app::COSTS_CHEC(f.app(), "A");
  EXPECT_EQ(items(f), (std::vector<std::string>{"Band", "Cake"}));
}

TEST(EditCost, TheEditFormAsDrawn) {
  AppFixture f;
  add_cost(f, "Band", 900, "Jazz Trio");
  f.app().db().close_all();
  // The only cost is opened directly, so this check sees the edit form before any key has been
  // taken.
  f.be.then([&] {
    const auto& s = f.shown();
    EXPECT_EQ(f.row(2, 30, 19), " EDIT WEDDING COSTS");
    EXPECT_EQ(s.at(1, 29).ch, 0xDA);
    EXPECT_EQ(s.at(18, 2).ch, 0xDA);
    EXPECT_EQ(s.at(24, 78).ch, 0xD9);
    EXPECT_EQ(f.row(19, 3, 75), "MOVE TO THE NEXT RECORD-------PgDn     MOVE TO THE PREVIOUS RECORD-----PgUp");
    EXPECT_EQ(f.row(22, 3, 34), "ABORT THE EDIT OPERATION-------Esc");
    EXPECT_EQ(f.row(23, 24, 30), "EDIT THE MEMO FIELD--------F10");
    EXPECT_EQ(f.row(1, 3, 17), "F2 = DELETE COSTS");
    EXPECT_EQ(f.row(3, 3, 17), "F4 = SELECT COSTS");
    EXPECT_EQ(f.row(15, 8, 6), "STREET");
    EXPECT_EQ(f.row(16, 52, 21), "PHONE # (000)000-0000");
    EXPECT_EQ(s.at(14, 3).ch, 0xBA);
    EXPECT_EQ(s.at(17, 3).ch, 0xC8);
    EXPECT_EQ(on_form(f), "Band");
    EXPECT_EQ(f.row(6, 63, 9), "$  900.00");
  });
  f.be.key(key::Esc);
  app::COSTS_CHEC(f.app(), "E");
}

TEST(EditCost, EmptyTableReturnsAtOnceAndTheListSaysNothingChosen) {
  AppFixture f;
  // No keys are scripted, so the flow has to return without waiting for one.
  app::COSTS_CHEC(f.app(), "E");
  EXPECT_TRUE(f.be.script_empty());
  app::COSTS_CHEC(f.app(), "O");
  app::FlowLists lists;
  EXPECT_FALSE(app::COSTS_LIST(f.app(), false, 'E', lists));
}

TEST(EditCost, KeysMoveThroughTheCostsStayingAtTheEnds) {
  // Costs A, B, C in item order; each case starts on B.
  struct Case { std::vector<int> keys; const char* shown; };
  // Ctrl W moves on like PgDn, and at either end of the list the form stays on the last cost
  // reached. Ten Enters, one per field, leave the same cost on the form.
  const Case cases[] = {
      {{key::PgDn}, "ITEM11"},           {{key::CtrlW}, "ITEM11"},
      {{key::PgUp}, "ITEM09"},           {{key::PgUp, key::PgUp}, "ITEM09"},
      {{key::PgDn, key::PgDn}, "ITEM11"}, {{key::CtrlW, key::CtrlW}, "ITEM11"},
      {std::vector<int>(10, key::Enter), "ITEM10"},
  };
  for (const auto& c : cases) {
    AppFixture f;
    for (const char* i : {"ITEM09", "ITEM10", "ITEM11"}) add_cost(f, i);
    f.app().db().close_all();
    // With more than one cost the selection list comes first; one Down and Enter pick ITEM10, the
    // middle one.
    f.be.key(key::Down).key(key::Enter);
    for (int k : c.keys) f.be.key(k);
    f.be.then([&] { EXPECT_EQ(on_form(f), c.shown) << c.keys.size() << " keys, first " << c.keys[0]; });
    f.be.key(key::Esc);
    app::COSTS_CHEC(f.app(), "E");
    EXPECT_TRUE(f.be.script_empty());
  }
}

TEST(EditCost, F10SavesTheMemoAndMovesOnEscKeepsItAndStays) {
  AppFixture f;
  add_cost(f, "Band", 900, "Jazz Trio", "old");
  add_cost(f, "Cake", 300, "Bakery");
  f.app().db().close_all();
  f.be.key(key::Enter).key(key::F10);
  f.be.then([&] {
    EXPECT_TRUE(memo_step_shown(f));
    EXPECT_EQ(f.row(13, 16, 48), "FINISH EDITING----------------------------Ctrl W");
    EXPECT_EQ(f.row(2, 2, 3), "old");
  });
  // End puts the cursor behind the stored text, so the typing is appended. Ctrl W saves the memo
  // and moves to the next cost, which is why Cake is on the form afterwards.
  f.be.key(key::End).keys(" and\rnew").key(key::CtrlW);
  f.be.then([&] { EXPECT_EQ(on_form(f), "Cake"); });
  // Esc in the memo window discards the typing and stays on the same cost. Its memo remains empty,
  // where the add flow would have stored NONE.
  f.be.key(key::F10).keys("lost").key(key::Esc);
  f.be.then([&] { EXPECT_EQ(on_form(f), "Cake"); });
  f.be.key(key::Esc);
  app::COSTS_CHEC(f.app(), "E");
  auto c = costs(f);
  EXPECT_EQ(c[0][fld::C_MEMO], "old and new");
  EXPECT_EQ(c[1][fld::C_MEMO], "");
}

TEST(EditCost, CostAndDateChangedWithPgDn) {
  AppFixture f;
  add_cost(f, "Band", 900, "Jazz Trio");
  add_cost(f, "Cake", 300, "Bakery");
  f.app().db().close_all();
  // The first Enter picks Band from the list. The next leaves the item, 1100 goes into the cost,
  // and three Enters pass the cost, the business and the contact to reach the date. PgDn saves
  // both changes as it moves to Cake.
  f.be.key(key::Enter).keys("\r1100\r\r\r12312026").key(key::PgDn).key(key::Esc);
  app::COSTS_CHEC(f.app(), "E");
  auto c = costs(f);
  EXPECT_EQ(c[0][fld::C_COST], "1100.00");
  EXPECT_EQ(c[0][fld::C_DATE], "20261231");
}

TEST(EditCost, OneListableCostOpensAtOnceAndF2AsksUntilYOrEsc) {
  AppFixture f;
  add_cost(f, "Band", 900, "Jazz Trio");
  // The leading blank makes this cost count as itemless, so it is not listed and Band is the only
  // one left to choose.
  add_cost(f, " hidden");
  f.app().db().close_all();
  f.be.then([&] { EXPECT_EQ(on_form(f), "Band"); });
  // With one cost to choose from, F4 returns to the form and F2 goes straight to the question,
  // neither of them waiting for a choice from a list.
  f.be.key(key::F4);
  f.be.then([&] { EXPECT_EQ(on_form(f), "Band"); });
  f.be.key(key::F2);
  f.be.then([&] {
    EXPECT_EQ(f.row(5, 1, 78),
              "ITEM CHOSEN FOR DELETION-> " + wp::pad_right("Band", 25) + wp::pad_right("Jazz Trio", 26));
  });
  // Any answer other than yes must not be taken as consent: after n the question is still on the
  // screen, and y is what deletes.
  f.be.keys("n");
  f.be.then([&] { EXPECT_EQ(f.row(12, 4, 20), "ARE YOU SURE YOU WAN") << "asked again"; });
  f.be.keys("y");  // the last cost: the editor ends
  app::COSTS_CHEC(f.app(), "E");
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_EQ(f.app().g.DELETE_COS, 1);
  EXPECT_TRUE(costs(f).empty()) << "the itemless cost was dropped when the list was built";
}

TEST(DeleteCost, TheFormsOwnCostGivesWayToTheNextOrThePrevious) {
  struct Case { int choose, remove; const char* on_form; };
  // Costs ITEM10..ITEM12; the form shows `choose`; F2 deletes `remove`.
  const Case cases[] = {{1, 1, "ITEM11"}, {2, 2, "ITEM12"}, {3, 3, "ITEM11"}, {1, 3, "ITEM10"}};
  for (const auto& c : cases) {
    AppFixture f;
    numbered_costs(f, 3);
    for (int i = 1; i < c.choose; ++i) f.be.key(key::Down);
    f.be.key(key::Enter).key(key::F2);
    for (int i = c.choose; i < c.remove; ++i) f.be.key(key::Down);  // the list opens on the form's cost
    // After the deletion the list is still open on the two costs that remain, so an Esc is needed
    // to get back to the form.
    f.be.key(key::Enter).keys("Y").key(key::Esc);
    f.be.then([&] { EXPECT_EQ(on_form(f), c.on_form) << c.choose << " " << c.remove << "\n" << f.be.dump(); });
    f.be.key(key::Esc);
    app::COSTS_CHEC(f.app(), "E");
    EXPECT_EQ(items(f).size(), 2u);
  }
}

TEST(CostList, FrameByNumberOfCosts) {
  struct Case { int n; char mode; int top, bottom, list_top, count_col; bool bar; const char* heading; int heading_col; };
  const char* wide = "ITEM(S) PURCHASED     TOTAL COST   WHERE THE ITEM WAS PURCHASED";
  const char* narrow = "ITEM(S) PURCHASED     TOTAL COST  WHERE THE ITEM WAS PURCHASED";
  // Up to 13 costs the frame grows with the list, one row each: 2 costs fill rows 12 and 13 above
  // the bottom at 14, and 13 costs fill rows 6 to 18 above the bottom at 19. At 14 the frame
  // starts at row 1, with the scroll bar and the wider heading. The add form's popup differs from
  // the editor's list in the column of the count.
  const Case cases[] = {{2, 'E', 9, 14, 12, 21, false, narrow, 7},
                        {13, 'E', 3, 19, 6, 21, false, narrow, 7},
                        {14, 'E', 1, 19, 4, 21, true, wide, 8},
                        {14, 'A', 1, 19, 4, 20, true, wide, 8}};
  for (const auto& c : cases) {
    AppFixture f;
    numbered_costs(f, c.n);
    if (c.mode == 'A') f.be.key(key::F2);  // the popup over the add form, whose record is not listed
    f.be.then([&] {
      const auto& s = f.shown();
      EXPECT_EQ(s.at(c.top, 6).ch, 0xC9) << c.n;
      EXPECT_EQ(s.at(c.bottom, 73).ch, 0xBC) << c.n;
      std::string count = "THERE ARE " + std::to_string(c.n) + " PURCHASED ITEM RECORDS";
      EXPECT_EQ(f.row(c.bottom, c.count_col, static_cast<int>(count.size())), count) << c.n << c.mode;
      EXPECT_EQ(f.row(c.top + 1, c.heading_col, static_cast<int>(std::string(c.heading).size())), c.heading);
      EXPECT_EQ(wp::trim_right(f.row(c.list_top, 7, 66)), wp::pad_right("ITEM10", 25) + "     100.00    SHOP10")
          << c.n;
      EXPECT_EQ(s.at(c.list_top, 7).attr, 0x70);
      // The scroll bar takes the place of the frame's right side, so this one cell tells whether
      // it was drawn.
      EXPECT_EQ(s.at(c.list_top, 73).ch, c.bar ? 0x18 : 0xBA) << c.n;
      const std::string prompt = "USE THE \x18\x19 PgUp PgDn KEYS THEN PRESS ENTER TO SELECT A NAME, OR PRESS Esc";
      EXPECT_EQ(f.row(22, 4, static_cast<int>(prompt.size())), prompt);
    });
    f.be.key(key::Esc);
    if (c.mode == 'A') f.be.key(key::Esc);  // the fresh form after the popup
    app::COSTS_CHEC(f.app(), std::string(1, c.mode));
    EXPECT_TRUE(f.be.script_empty());
  }
}

TEST(ListCosts, EighteenAndNineteenCosts) {
  // A page holds 18 costs, on rows 4 to 21, with the prompt on row 22. ITEM10 to ITEM27 fill it
  // exactly; the nineteenth, ITEM28, opens a second page, and the first page then also offers Esc
  // to cancel.
  for (int n : {18, 19}) {
    AppFixture f;
    numbered_costs(f, n);
    f.be.key(key::Enter).key(key::F3);
    f.be.then([&] {
      EXPECT_EQ(wp::trim_right(f.row(4)), wp::pad_right("ITEM10", 25) + "  $   100.00    SHOP10");
      EXPECT_EQ(f.row(21, 0, 6), "ITEM27");
      EXPECT_EQ(wp::trim_right(f.row(22)),
                n == 18 ? "Press Enter to continue" : "Press Enter to continue or Press Esc to cancel");
    });
    if (n == 19) {
      f.be.key(key::Enter);
      f.be.then([&] {
        EXPECT_EQ(f.row(4, 0, 6), "ITEM28");
        EXPECT_EQ(wp::trim_right(f.row(5)), "Press Enter to continue");
      });
    }
    // This Enter answers the prompt of the last page. The listing then gives way to the editor,
    // still on the cost it was called from.
    f.be.key(key::Enter);
    f.be.then([&] { EXPECT_EQ(on_form(f), "ITEM10"); });
    f.be.key(key::Esc);
    app::COSTS_CHEC(f.app(), "E");
  }
}

}  // namespace

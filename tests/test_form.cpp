/*
 * Runs whole form reads against a headless terminal and checks which field is active, what was
 * stored and what the screen showed. A test first queues keys, clicks and `then` checks on the
 * backend, and only afterwards calls FORM_READ, which consumes them in that order; a `then` runs
 * when the reader waits at that point of the script. Fields reach their values through get and set
 * functions, so a stored entry shows up in `vars` at once. The tests share the fixture's backend,
 * system and Ui state, such as the active field, the read level and the insert mode. Two tests at
 * the end build their own set to cover a terminal without a mouse and an idle wait.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/fields.h"
#include "input/form.h"
#include "input/memo_editor.h"
#include "input/ui.h"
#include "platform/date.h"
#include "term/headless.h"
#include "term/keys.h"

namespace fld = app::fld;

namespace {

namespace k = wp::key;
using wp::Value;

constexpr uint8_t kUnselected = 0x4E;  // yellow on red: the fifth slot below
// The second pair, 0/7, as an attribute byte: background 7 in the high half, foreground 0 in the
// low half.
constexpr uint8_t kEnhanced = 0x70;

// A form of text fields on rows 5, 6, 7, ... at column 20, each bound to a
// slot of `vars` (a deque, so that adding a field keeps the others' slots).
struct FormTest : ::testing::Test {
  // Keep the order of these three: members are constructed as declared, sys takes a reference to
  // be, and ui one to sys.
  wp::HeadlessBackend be;
  wp::Sys sys{be, std::filesystem::temp_directory_path().string()};
  wi::Ui ui{sys};
  std::deque<Value> vars;
  std::vector<wi::Field> fields;

  FormTest() {
    // GET draws in the fifth pair, GR+/4, and the active field takes the second, 0/7. The settings
    // below are fixed here because the tests depend on them: confirm keeps a full field active,
    // scoreboard allows the notes on row 0, and century gives four-digit years.
    sys.scr().set_colors("7+/1,0/7,1/1,,GR+/4");
    sys.set().confirm = true;
    sys.set().scoreboard = true;
    sys.set().century = true;
  }

  // The functions hold a pointer into `vars`. Clearing `vars` leaves them dangling, so a test that
  // starts over clears `fields` as well and builds both again. Decimals are not set here; a money
  // field adds them afterwards.
  wi::Field field(int row, int col, std::string picture, char type, int width, Value initial, std::string name) {
    vars.push_back(std::move(initial));
    Value* slot = &vars.back();
    wi::Field f;
    f.row = row;
    f.col = col;
    f.picture = std::move(picture);
    f.type = type;
    f.width = width;
    f.get = [slot] { return *slot; };
    f.set = [slot](const Value& v) { *slot = v; };
    f.name = std::move(name);
    return f;
  }
  // n text fields of width 10, named F1, F2, ...
  void text_fields(int n, std::vector<wi::Field>& into, int first_row = 5) {
    for (int i = 0; i < n; ++i) {
      // Names start again at F1 with each call, while the slots in `vars` go on counting: a second
      // list of two fields after a first one uses vars 2 and 3.
      std::string name = "F" + std::to_string(i + 1);
      into.push_back(field(first_row + i, 20, "", 'C', 10, Value::C(""), name));
    }
  }
  // Gives the text unpadded as it is held. The fields begin as "" and a store pads to the width,
  // so "" also proves that a field was never stored.
  std::string var(size_t i) const { return vars[i].str; }
  // What the terminal showed (at a wait) / what the screen holds now.
  std::string shown(int row, int col, int len) const { return be.shown().text(row, col, len); }
  std::string screen(int row, int col, int len) { return sys.scr().text(row, col, len); }
  // Check, when the reader next waits, which field is active.
  void expect_active(int pos) {
    be.then([this, pos] { EXPECT_EQ(ui.form.active, pos); });
  }
};

// --- settle rules ----------------------------------------------------------

struct SettleCase {
  const char* name;
  std::vector<int> keys;
  int active;  // field waited on afterwards, 0 when the read has ended
};

// Three fields are read in each row. Four Downs stop at field 3, while a third Enter leaves from
// there, so only Enter ends the form by running past the last field.
const SettleCase kSettle[] = {
    {"first field first", {}, 1},
    {"Down moves on", {k::Down}, 2},
    {"Tab moves on", {k::Tab}, 2},
    {"Enter moves on", {k::Enter, k::Enter}, 3},
    {"Down on the last field stays", {k::Down, k::Down, k::Down, k::Down}, 3},
    {"Up on the first field stays", {k::Up, k::Up}, 1},
    {"Up goes back", {k::Down, k::Down, k::Up}, 2},
    {"Shift+Tab goes back", {k::Down, k::ShiftTab}, 1},
    {"Ctrl+Home to the first", {k::Down, k::Down, k::CtrlHome}, 1},
    {"Enter on the last field ends", {k::Enter, k::Enter, k::Enter}, 0},
    {"Down then Enter on the last ends", {k::Down, k::Down, k::Down, k::Enter}, 0},
    {"PgDn ends", {k::Down, k::PgDn}, 0},
    {"PgUp ends", {k::PgUp}, 0},
    {"Ctrl+W ends", {k::CtrlW}, 0},
    {"Esc ends", {k::Down, k::Esc}, 0},
};

TEST_F(FormTest, SettleRules) {
  for (const SettleCase& c : kSettle) {
    SCOPED_TRACE(c.name);
    // A read that ended by its own keys leaves the `then` and the Esc queued behind them. Without
    // this they would run in the next row.
    be.clear_script();
    fields.clear();
    vars.clear();
    text_fields(3, fields);
    int seen = 0;
    for (int key : c.keys) be.key(key);
    // Runs only if the reader waits once more after the row's keys; if the read has ended, `seen`
    // keeps its 0. The Esc then closes a read that is still open.
    be.then([&] { seen = ui.form.active; }).key(k::Esc);
    wi::FORM_READ(ui, fields);
    EXPECT_EQ(seen, c.active);
    EXPECT_EQ(ui.form.level, 0);
  }
}

TEST_F(FormTest, EnterOnTheLastFieldEndsAndTellsWhetherAnythingChanged) {
  text_fields(2, fields);
  // The first Enter stores the name and moves to field 2, the second leaves from the last field.
  be.keys("Smith").key(k::Enter).key(k::Enter);
  EXPECT_TRUE(wi::FORM_READ(ui, fields));
  EXPECT_EQ(var(0), "Smith     ");
  EXPECT_EQ(sys.con().last_key(), k::Enter);
  // After a read the cursor is parked at the start of row 23, wherever the last field stood.
  EXPECT_EQ(sys.scr().cursor_row(), 23);
  EXPECT_EQ(sys.scr().cursor_col(), 0);

  // Reads the same fields again, now holding "Smith". The answer is about this read alone, so the
  // earlier change must not count.
  be.key(k::Enter).key(k::Enter);
  EXPECT_FALSE(wi::FORM_READ(ui, fields)) << "nothing typed: nothing changed";
}

TEST_F(FormTest, EscRestoresTheFieldAndEndsButEarlierFieldsStayStored) {
  text_fields(3, fields);
  // Assigns into the existing slot, which keeps the pointer held by the field valid.
  vars[1] = Value::C("Old       ");
  be.keys("Smith").key(k::Enter).keys("New").then([&] { EXPECT_EQ(shown(6, 20, 10), "New       "); })
      .key(k::Esc);
  EXPECT_TRUE(wi::FORM_READ(ui, fields)) << "the first field was stored";
  EXPECT_EQ(var(0), "Smith     ");
  EXPECT_EQ(var(1), "Old       ");
  // The screen has to go back with the value: the typed "New" was on show at the wait just before
  // Esc.
  EXPECT_EQ(screen(6, 20, 10), "Old       ");
  EXPECT_EQ(sys.con().last_key(), k::Esc);
}

TEST_F(FormTest, WriteKeysStoreTheActiveField) {
  // Each key gets new fields, so that an "ab" stored by the key before cannot make the check pass.
  for (int key : {k::PgDn, k::PgUp, k::CtrlW}) {
    vars.clear();
    fields.clear();
    text_fields(2, fields);
    be.keys("ab").key(key);
    EXPECT_TRUE(wi::FORM_READ(ui, fields));
    EXPECT_EQ(var(0), "ab        ") << key;
    EXPECT_EQ(sys.con().last_key(), key);
  }
}

TEST_F(FormTest, ActiveFieldInEnhancedOthersInUnselectedColour) {
  text_fields(2, fields);
  // GET draws the field and puts it on the pending list, which the FORM_READ without a list then
  // reads.
  for (wi::Field& f : fields) wi::GET(ui, f);
  be.then([&] {
      EXPECT_EQ(be.shown().at(5, 20).attr, kEnhanced);
      EXPECT_EQ(be.shown().at(6, 20).attr, kUnselected);
    })
      .key(k::Down)
      .then([&] {
        EXPECT_EQ(be.shown().at(5, 20).attr, kUnselected);
        EXPECT_EQ(be.shown().at(6, 20).attr, kEnhanced);
      })
      .key(k::Esc);
  wi::FORM_READ(ui);
}

TEST_F(FormTest, GetDrawsInTheUnselectedSlotOrTheEnhancedOne) {
  wi::GET(ui, field(3, 4, "", 'C', 5, Value::C("abc"), "A"));
  EXPECT_EQ(sys.scr().text(3, 4, 5), "abc  ");
  EXPECT_EQ(sys.scr().at(3, 4).attr, kUnselected);
  // With nothing behind the last comma, the field falls back to the enhanced pair.
  sys.scr().set_colors("7+/1,0/7,1/1,,");  // fifth slot empty
  wi::GET(ui, field(4, 4, "", 'C', 5, Value::C("abc"), "B"));
  EXPECT_EQ(sys.scr().at(4, 4).attr, kEnhanced);
  EXPECT_EQ(ui.form.pending.size(), 2u);
  wi::CLEAR_GETS(ui);
  EXPECT_TRUE(ui.form.pending.empty());
}

TEST_F(FormTest, ReadsThePendingFields) {
  wi::GET(ui, field(3, 4, "", 'C', 5, Value::C(""), "A"));
  wi::GET(ui, field(4, 4, "", 'C', 5, Value::C(""), "B"));
  be.keys("x").key(k::Enter).keys("y").key(k::Enter);
  EXPECT_TRUE(wi::FORM_READ(ui));
  EXPECT_EQ(var(0), "x    ");
  EXPECT_EQ(var(1), "y    ");
  EXPECT_EQ(ui.form.pending.size(), 2u) << "the caller empties the list";
}

TEST_F(FormTest, EmptyFieldListEndsAtOnce) {
  // No key is queued, so a reader that waited would throw ScriptExhausted. It returns false
  // instead and still parks the cursor.
  EXPECT_FALSE(wi::FORM_READ(ui, fields));
  EXPECT_EQ(sys.scr().cursor_row(), 23);
}

// --- scoreboard and bell ------------------------------------------------------

TEST_F(FormTest, ScoreboardShowsInsertMode) {
  text_fields(1, fields);
  // The X typed at Home pushes "ab" to the right and gives "Xab"; in overtype mode it would have
  // replaced the a. The second Ins blanks the three cells again and leaves the mode off for later
  // reads.
  be.key(k::Ins)
      .then([&] { EXPECT_EQ(shown(0, 60, 3), "Ins"); })
      .keys("ab")
      .key(k::Home)
      .key('X')
      .key(k::Ins)
      .then([&] { EXPECT_EQ(shown(0, 60, 3), "   "); })
      .key(k::Enter);
  wi::FORM_READ(ui, fields);
  EXPECT_EQ(var(0), "Xab       ");
  EXPECT_FALSE(ui.form.insert);
}

TEST_F(FormTest, InvalidDateShowsTheNoteAndStays) {
  fields.push_back(field(5, 20, "", 'D', 8, Value::D(0), fld::D_DATE));
  // Starts at row 6 to stay below the date. This second field is what Enter has to reach once the
  // date is valid.
  text_fields(1, fields, 6);
  // Month 13 makes the date invalid, so Enter stays, shows the note and sends the cursor to the
  // first position. Typing 1225 then overwrites 13/45 and keeps the 2024 already there, which
  // gives 12/25/2024. The first digits also clear the note.
  be.keys("13452024")
      .key(k::Enter)
      .then([&] {
        EXPECT_EQ(shown(0, 60, 12), "Invalid Date");
        EXPECT_EQ(ui.form.active, 1);
        EXPECT_EQ(be.shown().cursor_col(), 20) << "cursor back to the first position";
      })
      .keys("1225")
      .then([&] { EXPECT_EQ(shown(0, 60, 12), std::string(12, ' ')); })
      .key(k::Enter)
      .then([&] { EXPECT_EQ(ui.form.active, 2); })
      .key(k::Esc);
  EXPECT_TRUE(wi::FORM_READ(ui, fields));
  EXPECT_EQ(vars[0], Value::D(wp::date::from_ymd(2024, 12, 25)));
}

TEST_F(FormTest, PhoneMaskRefusesNonDigitsWithTheBell) {
  fields.push_back(field(5, 20, "(999)999-9999", 'C', 13, Value::C("(000)000-0000"), fld::G_PHONE));
  // The x and the '-' are refused with one bell each. The digits 5, 5, 5 and 1 go on through the
  // mask, the 1 crossing the bracket into the second group.
  be.keys("55x5-1").key(k::Enter);
  wi::FORM_READ(ui, fields);
  EXPECT_EQ(var(0), "(555)100-0000");
  EXPECT_EQ(be.bells(), 2);
}

TEST_F(FormTest, FullFieldMovesOnOnlyWithConfirmOff) {
  fields.push_back(field(5, 20, "", 'C', 3, Value::C(""), "A"));
  text_fields(1, fields, 6);
  // The Esc also puts the field back to empty, so the second read begins with the same room for
  // three characters.
  be.keys("abc").then([&] { EXPECT_EQ(ui.form.active, 1) << "confirm on: stays"; }).key(k::Esc);
  wi::FORM_READ(ui, fields);
  EXPECT_EQ(be.bells(), 0);

  sys.set().confirm = false;
  // The z fills the field, which now rings once and moves on without an Enter. That bell is the
  // only one of both reads.
  be.keys("xyz").then([&] { EXPECT_EQ(ui.form.active, 2) << "confirm off: moves on"; }).key(k::Esc);
  EXPECT_TRUE(wi::FORM_READ(ui, fields));
  EXPECT_EQ(var(0), "xyz");
  EXPECT_EQ(be.bells(), 1);
}

// --- hot keys ---------------------------------------------------------------

TEST_F(FormTest, HotKeySeesTheTypedEntryAndTheFieldShowsWhatItLeft) {
  text_fields(2, fields);
  // Copied out of the handler, since its fields are checked only after the read has ended.
  wp::HotKeyCall call;
  std::string seen;
  // Runs between two steps of the reader: the entry is stored before it, and the field is drawn
  // again from its variable after it. Without the second step the screen would still show "typed"
  // and the next store would overwrite the handler's text.
  sys.con().bind(k::F3, [&](const wp::HotKeyCall& c) {
    call = c;
    seen = var(0);
    vars[0] = Value::C("FROM F3   ");
  });
  be.keys("typed").key(k::F3).then([&] { EXPECT_EQ(shown(5, 20, 10), "FROM F3   "); }).key(k::Enter).key(k::Esc);
  EXPECT_TRUE(wi::FORM_READ(ui, fields));
  EXPECT_EQ(seen, "typed     ") << "stored before the handler ran";
  // The handler learns the field's name, and the function that called FORM_READ in upper case:
  // googletest puts a test's body in a method called TestBody. The line is only required to be
  // positive, so editing the test does not break it.
  EXPECT_EQ(call.var, "F1");
  EXPECT_EQ(call.proc, "TESTBODY");
  EXPECT_GT(call.line, 0);
  EXPECT_EQ(var(0), "FROM F3   ");
}

// A screen's keys: its scope is looked at first (innermost first, a
// blocked key answering nothing), the program's own keys otherwise, and
// they end with the scope, an error included.
TEST_F(FormTest, KeysOfAScopeComeFirstAndEndWithIt) {
  text_fields(1, fields);
  std::string fired;
  // Appends instead of assigning, so two handlers answering one key would both show up in the
  // text.
  auto fire = [&](const char* who) { return [&fired, who](const wp::HotKeyCall&) { fired += who; }; };
  sys.con().bind(k::F9, fire("program "));
  sys.con().bind(k::F2, fire("program-F2 "));
  // One read per key. The Esc ends it, and an empty answer means that no handler ran.
  auto read = [&](int key) {
    fired.clear();
    be.key(key).key(k::Esc);
    wi::FORM_READ(ui, fields);
    return fired;
  };
  {
    wp::KeyScope flow(sys.con());
    flow.bind(k::F2, fire("flow "));
    flow.block(k::F9);
    EXPECT_EQ(read(k::F2), "flow ");
    EXPECT_EQ(read(k::F9), "") << "blocked in the flow";
    {
      // The inner scope turns both keys round: F2, bound outside, is blocked here, and F9, blocked
      // outside, is bound. The nearest scope that names the key decides, whether it binds or
      // blocks.
      wp::KeyScope memo(sys.con());
      memo.block(k::F2);
      memo.bind(k::F9, fire("memo "));
      EXPECT_EQ(read(k::F2), "");
      EXPECT_EQ(read(k::F9), "memo ");
    }
    EXPECT_EQ(read(k::F2), "flow ");
    EXPECT_EQ(read(k::F9), "");
  }
  EXPECT_EQ(read(k::F2), "program-F2 ");
  EXPECT_EQ(read(k::F9), "program ");
  // The scope is left by the exception, so only its destructor can take F4 away.
  try {
    wp::KeyScope failing(sys.con());
    failing.bind(k::F4, fire("failing "));
    throw std::runtime_error("disk full");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(sys.con().is_bound(k::F4));
  EXPECT_EQ(read(k::F4), "");
}

TEST_F(FormTest, HotKeyCallingFormKillEndsItsForm) {
  text_fields(3, fields);
  // F10 as the program binds it: keep what was typed and end the form.
  sys.con().bind(k::F10, [&](const wp::HotKeyCall&) { wi::FORM_KILL(ui); });
  // Enter stores "Jones" and F10 stores "Al" before its handler runs, so ending the form from
  // there loses nothing.
  be.keys("Jones").key(k::Enter).keys("Al").key(k::F10);
  EXPECT_TRUE(wi::FORM_READ(ui, fields));
  EXPECT_EQ(var(0), "Jones     ");
  EXPECT_EQ(var(1), "Al        ") << "stored before the handler ran";
  EXPECT_EQ(sys.con().last_key(), k::F10);
  // The request has to be gone when the read returns, or it would reach into a later one.
  EXPECT_FALSE(ui.form.kill);
}

TEST_F(FormTest, FormKillOutsideAReadHasNoLastingEffect) {
  text_fields(1, fields);
  // Made while no form is being read. The read below must still accept its keys instead of ending
  // at once.
  wi::FORM_KILL(ui);
  be.keys("a").key(k::Enter);
  EXPECT_TRUE(wi::FORM_READ(ui, fields));
  EXPECT_EQ(var(0), "a         ");
}

// --- mouse ------------------------------------------------------------------

TEST_F(FormTest, LeftClickOnAnotherFieldStoresAndMovesThere) {
  text_fields(3, fields);
  // The fields lie on rows 5 to 7, columns 20 to 29, so row 7 is the third one. The click at
  // column 22 leaves the cursor alone: y follows z and gives "zy", with no jump to the third
  // position.
  be.keys("abc")
      .click(7, 25)
      .then([&] {
        EXPECT_EQ(ui.form.active, 3);
        EXPECT_EQ(var(0), "abc       ");
      })
      .keys("z")
      .click(7, 22)  // the field being edited: nothing happens
      .keys("y")
      .key(k::Enter);
  EXPECT_TRUE(wi::FORM_READ(ui, fields));
  EXPECT_EQ(var(2), "zy        ");
  EXPECT_EQ(var(1), "");
}

TEST_F(FormTest, ClickBesideTheFieldsDoesNothing) {
  text_fields(2, fields);
  // Column 30 is the first one past a field of width 10 that starts at 20, and row 12 has no field
  // at all. The b must still land behind the a.
  be.keys("a").click(5, 30).click(12, 20).keys("b").key(k::CtrlW);
  wi::FORM_READ(ui, fields);
  EXPECT_EQ(var(0), "ab        ");
}

TEST_F(FormTest, RightClickPlacesTheEditCursor) {
  text_fields(1, fields);
  vars[0] = Value::C("abcdefgh  ");
  // The 2 picks the right button. Column 24 is position 4 of the field, so X replaces the e.
  be.click(5, 24, 2).keys("X").key(k::Enter);
  wi::FORM_READ(ui, fields);
  EXPECT_EQ(var(0), "abcdXfgh  ");
}

TEST_F(FormTest, RightClickOnTheDecimalPointGoesToTheFirstDecimal) {
  fields.push_back(field(5, 20, "$99999.99", 'N', 9, Value::N(12.5), fld::C_COST));
  fields.back().decimals = 2;
  // The point is character 6 of the picture and so stands at column 26. The cursor goes one
  // further, and the 7 turns 12.50 into 12.70.
  be.click(5, 26, 2).keys("7").key(k::Enter);
  wi::FORM_READ(ui, fields);
  EXPECT_EQ(vars[0], Value::N(12.7)) << "the first decimal typed over";
}

TEST_F(FormTest, ClickOnAWaitingFormEndsTheUpperFormWithoutStoring) {
  text_fields(2, fields);  // level 1: rows 5 and 6
  std::vector<wi::Field> inner;
  text_fields(2, inner, 10);  // level 2: rows 10 and 11 (vars 2 and 3)
  // Starts as true so that the false expected below must come from the inner read.
  bool inner_result = true;
  // Opens a second read from inside a handler while the first form waits, which is what raises the
  // level to 2.
  sys.con().bind(k::F2, [&](const wp::HotKeyCall&) {
    EXPECT_EQ(wi::RDCURLEVEL(ui), 1);
    inner_result = wi::FORM_READ(ui, inner);
  });
  // F2 stores "one" and starts the inner form, where "zz" is typed. The click on row 6 belongs to
  // the waiting form: it ends the inner read without storing "zz", but does not choose the field
  // clicked. The first form resumes in field 1 behind its text, so '!' makes "one!".
  be.keys("one")
      .key(k::F2)
      .then([&] { EXPECT_EQ(wi::RDCURLEVEL(ui), 2); })
      .keys("zz")
      .click(6, 21)  // the second field of the first form
      .then([&] {
        EXPECT_EQ(wi::RDCURLEVEL(ui), 1);
        EXPECT_EQ(ui.form.active, 1) << "the first form goes on with its current field";
        EXPECT_FALSE(wi::RDDESCEND(ui)) << "the wait cleared the jump";
      })
      .keys("!")
      .key(k::CtrlW);
  EXPECT_TRUE(wi::FORM_READ(ui, fields));
  EXPECT_FALSE(inner_result);
  EXPECT_EQ(var(2), "") << "the upper form's active field was not stored";
  EXPECT_EQ(var(0), "one!      ");
}

TEST_F(FormTest, ClickInAnExclusionRegionIsIgnored) {
  text_fields(3, fields);
  int region = -1;
  // The region covers all of row 7, columns 0 to 79, and so the whole third field. The same click
  // is sent twice, before and after the region is removed, to show that only the region held it
  // back.
  be.then([&] { region = wi::RDEXCLMOUS(ui, 7, 0, 7, 79); })
      .click(7, 21)
      .then([&] { EXPECT_EQ(ui.form.active, 1); })
      .then([&] { wi::RDREMEXCL(ui, region); })
      .click(7, 21)
      .then([&] { EXPECT_EQ(ui.form.active, 3); })
      .key(k::Esc);
  wi::FORM_READ(ui, fields);
  EXPECT_EQ(region, 1);
  EXPECT_EQ(ui.form.first_free_exclusion, 1);
  EXPECT_EQ(wi::RDEXCLMOUS(ui, 0, 0, 0, 0), 1) << "a freed number is used again";
}

TEST_F(FormTest, IgnoredMouseLeavesClicksUnread) {
  text_fields(2, fields);
  // With an argument the call sets the switch; without one, as at the end, it only reports it.
  wi::RDIGNOREMO(ui, 1);
  be.click(6, 21).then([&] { EXPECT_EQ(ui.form.active, 1); }).key(k::Esc);
  wi::FORM_READ(ui, fields);
  EXPECT_TRUE(wi::RDIGNOREMO(ui));
}

TEST_F(FormTest, HotSpotActionSeesTheStoredEntry) {
  text_fields(2, fields);
  std::string seen;
  // Acts on a click in row 20, columns 0 to 9. As with a hot key, the active entry is stored first
  // and the field is shown again from its variable afterwards.
  int spot = wi::RDHOTSPOT(ui, 20, 0, 20, 9, [&](int, int, int, double, int) {
    seen = var(0);
    vars[0] = Value::C("SPOT      ");
  }, 0, 0);
  be.keys("ab").click(20, 3).then([&] { EXPECT_EQ(shown(5, 20, 10), "SPOT      "); }).key(k::Esc);
  wi::FORM_READ(ui, fields);
  EXPECT_EQ(seen, "ab        ");
  // The spot keeps its number while cool and only stops acting; RDREMHOTSP gives the number back,
  // so the first free one is 1 again.
  wi::RDCOOLSPOT(ui, spot);
  be.click(20, 3).key(k::Esc);
  seen.clear();
  wi::FORM_READ(ui, fields);
  EXPECT_EQ(seen, "") << "a cool spot does not act";
  wi::RDREMHOTSP(ui, spot);
  EXPECT_EQ(ui.mouse.forms.first_free, 1);
}

TEST_F(FormTest, LogicalAndNumberFieldsInAForm) {
  fields.push_back(field(5, 20, "Y", 'L', 1, Value::L(false), fld::G_ACCEPT));
  fields.push_back(field(6, 20, "", 'N', 8, Value::N(0), fld::G_NUMBER));
  // The x is refused with the single bell counted below, and y gives true. The 4 is stored as a
  // number and shown right-aligned in eight columns.
  be.keys("xy").key(k::Enter).keys("4").key(k::Enter);
  EXPECT_TRUE(wi::FORM_READ(ui, fields));
  EXPECT_EQ(vars[0], Value::L(true));
  EXPECT_EQ(vars[1], Value::N(4));
  EXPECT_EQ(screen(5, 20, 1), "Y");
  EXPECT_EQ(screen(6, 20, 8), "       4");
  EXPECT_EQ(be.bells(), 1);
}

}  // namespace

namespace {

TEST(FormWithoutMouse, KeyboardAloneAndClicksAreNotRead) {
  wp::HeadlessBackend be(false);
  wp::Sys sys(be, std::filesystem::temp_directory_path().string());
  wi::Ui ui(sys);
  std::string a = "a", b = "b";
  // Each field refers to the caller's string, so a and b have to outlive the reads. Type and
  // picture keep their defaults.
  auto text_field = [](int row, std::string& var) {
    wi::Field f;
    f.row = row;
    f.col = 10;
    f.width = 1;
    f.get = [&var] { return wp::Value::C(var); };
    f.set = [&var](const wp::Value& v) { var = v.str; };
    return f;
  };
  std::vector<wi::Field> fields{text_field(3, a), text_field(4, b)};
  // The click aims at the second field. Were it read, x would go into b, so "x" in a shows that it
  // was passed over.
  be.click(4, 10).keys("x").key(wp::key::Down).keys("y").key(wp::key::Enter);
  EXPECT_TRUE(wi::FORM_READ(ui, fields));
  EXPECT_EQ(a, "x");
  EXPECT_EQ(b, "y");
  EXPECT_FALSE(ui.form.mouse_on);
}

}  // namespace

namespace {

// A read with nothing to do blocks in the backend's wait: the headless
// script running out then throws at once instead of the reader spinning.
TEST(FormIdle, WaitingBlocksOnInput) {
  wp::HeadlessBackend be;
  wp::Sys sys(be, std::filesystem::temp_directory_path().string());
  wi::Ui ui(sys);
  std::string v = "x";
  wi::Field f;
  // No set function is given: the script is empty, so the read stops at its first wait, before
  // there is an entry to store.
  f.width = 1;
  f.get = [&v] { return wp::Value::C(v); };
  std::vector<wi::Field> fields{f};
  EXPECT_THROW(wi::FORM_READ(ui, fields), wp::ScriptExhausted);
  // Bounds the screen updates, since a loop that polls would redraw again and again. The count
  // runs on, so the memo editor below may add two more.
  EXPECT_LE(be.presents(), 2);
  EXPECT_EQ(wi::RDCURLEVEL(ui), 0) << "the level is left also when unwinding";
  EXPECT_THROW(wi::MEMOEDIT(ui, "memo", 2, 2, 5, 20), wp::ScriptExhausted);
  EXPECT_LE(be.presents(), 4);
}

}  // namespace

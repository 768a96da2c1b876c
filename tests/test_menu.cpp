/*
 * Runs menus built with MENU_PROMPT and MENU_CHOOSE against a scripted headless terminal. Keys,
 * mouse events and screen checks are queued before the call, since MENU_CHOOSE returns only once
 * the script has chosen a prompt or cancelled. The return value is the number of the chosen
 * prompt, or 0 after Esc, while the variable passed in follows the highlight. Wrap, message row
 * and colours are read from the shared sys, so tests change them there before running the menu.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "input/ui.h"
#include "term/headless.h"
#include "term/keys.h"

namespace {

constexpr uint8_t kStd = 0x1F;  // bright white on blue
constexpr uint8_t kEnh = 0x70;  // black on white
constexpr int kMsgRow = 22;

// The texts are all 17 characters long, so the prompts cover columns 10 to 26 and a pointer at
// column 60 is off them.
struct Item {
  int row, col;
  const char* text;
  const char* message;
};
// A menu of four prompts, one of them beginning with a blank.
const Item kItems[] = {
    {5, 10, "1.WEDDING GUESTS ", "ADD A GUEST"},
    {6, 10, "2.WEDDING PARTY  ", "ADD A MEMBER OF THE WEDDING PARTY"},
    {7, 10, " QUIT            ", ""},
    {8, 10, "4.IMPORTANT DATES", "ADD A DATE"},
};

struct MenuTest : ::testing::Test {
  // sys is built on be and ui on sys, so the members must stay in this order.
  wp::HeadlessBackend be;
  wp::Sys sys{be, std::filesystem::temp_directory_path().string()};
  wi::Ui ui{sys};

  MenuTest() {
    // The first pair, 7+/1, is bright 7 (15) on 1 and gives the 0x1F of kStd; the second, 0/7,
    // gives the 0x70 of kEnh.
    sys.scr().set_colors("7+/1,0/7,1/1,,0/7");
    sys.set().wrap = true;
    sys.set().message_row = kMsgRow;
    sys.set().message_center = true;
  }
  void build() {
    for (const Item& it : kItems) wi::MENU_PROMPT(ui, it.row, it.col, it.text, it.message);
  }
  // A finished menu leaves no level behind, so the prompts are registered again for each run.
  int run(int& var) {
    build();
    return wi::MENU_CHOOSE(ui, var, "CHOICE");
  }
  // Attribute of the first cell of prompt n on the shown screen.
  uint8_t shown_attr(int n) const { return be.shown().at(kItems[n - 1].row, kItems[n - 1].col).attr; }
};

struct KeyCase {
  const char* name;
  bool wrap;
  int start;
  std::vector<int> keys;
  int result;
  // Differs from result after Esc: Down then Esc from prompt 1 returns 0 but leaves the variable
  // at 2.
  int var_after;
};

TEST_F(MenuTest, KeyTable) {
  using namespace wp::key;
  const KeyCase cases[] = {
      {"down", true, 1, {Down, Enter}, 2, 2},
      {"right is next", true, 2, {Right, Enter}, 3, 3},
      {"up", true, 3, {Up, Enter}, 2, 2},
      {"left is previous", true, 3, {Left, Enter}, 2, 2},
      {"down wraps past the last", true, 4, {Down, Enter}, 1, 1},
      {"down stays without wrap", false, 4, {Down, Enter}, 4, 4},
      {"up wraps before the first", true, 1, {Up, Enter}, 4, 4},
      {"up stays without wrap", false, 1, {Up, Enter}, 1, 1},
      {"end", true, 1, {End, Enter}, 4, 4},
      {"home", true, 4, {Home, Enter}, 1, 1},
      {"pgdn chooses", true, 3, {PgDn}, 3, 3},
      {"pgup chooses", true, 2, {PgUp}, 2, 2},
      {"esc gives 0 and keeps the variable", true, 1, {Down, Esc}, 0, 2},
      {"digit chooses its prompt", true, 1, {'2'}, 2, 2},
      {"first non-blank character, any case", true, 1, {'q'}, 3, 3},
      {"unknown key does nothing", true, 2, {'z', Enter}, 2, 2},
      {"start below 1 is the first", true, 0, {Enter}, 1, 1},
      {"start above the count is the last", true, 9, {Enter}, 4, 4},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    sys.set().wrap = c.wrap;
    for (int k : c.keys) be.key(k);
    int var = c.start;
    EXPECT_EQ(run(var), c.result);
    EXPECT_EQ(var, c.var_after);
    EXPECT_TRUE(ui.menu.levels.empty());
    // Shows that the menu used every queued key, so it did not end early on a key that should only
    // move.
    EXPECT_TRUE(be.script_empty());
  }
}

TEST_F(MenuTest, HighlightAndCentredMessage) {
  // The columns come to 34 and 23 for messages of 11 and 33 characters.
  const int col1 = (79 - 11) / 2, col2 = (79 - 33) / 2;
  be.then([&] {
    EXPECT_EQ(shown_attr(1), kEnh);
    EXPECT_EQ(shown_attr(2), kStd);
    EXPECT_EQ(be.shown().text(kMsgRow, col1, 11), "ADD A GUEST");
    EXPECT_EQ(be.shown().at(kMsgRow, col1).attr, kStd);
  });
  be.key(wp::key::Down).then([&] {
    EXPECT_EQ(shown_attr(1), kStd);
    EXPECT_EQ(shown_attr(2), kEnh);
    // The whole row is compared: 23 blanks, 33 characters and 24 blanks. A remnant of the earlier
    // message would show.
    EXPECT_EQ(be.shown().text(kMsgRow, 0, 80),
              std::string(col2, ' ') + "ADD A MEMBER OF THE WEDDING PARTY" + std::string(80 - col2 - 33, ' '));
  });
  // A prompt without a message blanks the old one over its length + 1.
  be.key(wp::key::Down).then([&] {
    EXPECT_EQ(be.shown().text(kMsgRow, 0, 80), std::string(80, ' '));
    // This is the cell just after the old message, the "+ 1" of the blanked length.
    EXPECT_EQ(be.shown().at(kMsgRow, col2 + 33).attr, kStd);
  });
  be.key(wp::key::Esc);
  int var = 1;
  EXPECT_EQ(run(var), 0);
  EXPECT_EQ(var, 3);
}

TEST_F(MenuTest, MessageAtColumnZeroWhenNotCentred) {
  sys.set().message_center = false;
  be.then([&] { EXPECT_EQ(be.shown().text(kMsgRow, 0, 11), "ADD A GUEST"); }).key(wp::key::Enter);
  int var = 1;
  EXPECT_EQ(run(var), 1);
}

TEST_F(MenuTest, LeftAndRightMoveEvenWhenBoundAndOtherBoundKeysRunTheirHandler) {
  int fired = 0;
  wp::HotKeyCall seen;
  sys.con().bind(wp::key::Left, [&](const wp::HotKeyCall&) { ++fired; });
  sys.con().bind(wp::key::Right, [&](const wp::HotKeyCall&) { ++fired; });
  sys.con().bind(wp::key::F2, [&](const wp::HotKeyCall& c) { seen = c; });
  // From prompt 1 the highlight goes to 2, 3 and back to 2. F2 runs its handler without moving it,
  // and Enter chooses 2.
  be.key(wp::key::Right).key(wp::key::Right).key(wp::key::Left).key(wp::key::F2).key(wp::key::Enter);
  build();
  int var = 1;
  // Calls MENU_CHOOSE directly because run() passes no procedure name or line, and the handler
  // must receive both.
  EXPECT_EQ(wi::MENU_CHOOSE(ui, var, "CHOICE", "ADDGUEST", 42), 2);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(seen.proc, "ADDGUEST");
  EXPECT_EQ(seen.line, 42);
  EXPECT_EQ(seen.var, "CHOICE");
}

TEST_F(MenuTest, MenuFromAHotKeyHandlerLeavesTheOuterMenuIntact) {
  int inner_result = -1, inner_var = 1;
  sys.con().bind(wp::key::F9, [&](const wp::HotKeyCall&) {
    // Rows 15 and 16 are where the inner menu draws. The handler puts them and the colours back
    // itself, as both belong to the screen the outer menu uses.
    wp::Region saved = sys.scr().save(15, 0, 16, 79);
    sys.scr().set_colors("3+/1,0/7,1/1,,0/7");
    wi::MENU_PROMPT(ui, 15, 0, "A.ONE");
    wi::MENU_PROMPT(ui, 16, 0, "B.TWO");
    inner_result = wi::MENU_CHOOSE(ui, inner_var);
    sys.scr().set_colors("7+/1,0/7,1/1,,0/7");
    sys.scr().restore(saved);
  });
  // Down moves the outer menu to 2 and F9 opens the inner one, which takes End and Enter and
  // returns 2. The later Down and Enter belong to the outer menu again and choose 3.
  be.key(wp::key::Down).key(wp::key::F9).key(wp::key::End).key(wp::key::Enter);
  be.then([&] {
    EXPECT_EQ(shown_attr(2), kEnh) << be.dump();
    EXPECT_EQ(be.shown().text(15, 0, 5), "     ");
  });
  be.key(wp::key::Down).key(wp::key::Enter);
  int var = 1;
  EXPECT_EQ(run(var), 3);
  EXPECT_EQ(inner_result, 2);
  EXPECT_EQ(inner_var, 2);
  EXPECT_TRUE(ui.menu.levels.empty());
}

TEST_F(MenuTest, ClickChoosesAndLeavesTheLastKeyAlone) {
  sys.con().set_last_key(wp::key::F3);
  be.click(kItems[3].row, kItems[3].col + 5);
  int var = 1;
  EXPECT_EQ(run(var), 4);
  EXPECT_EQ(var, 4);
  EXPECT_EQ(sys.con().last_key(), wp::key::F3);
}

TEST_F(MenuTest, DragMovesTheHighlightAndReleaseOffThePromptsKeepsWaiting) {
  const int r1 = kItems[0].row, r2 = kItems[1].row, c = kItems[0].col;
  be.press(r1, c).mouse(1, r2, c + 1).then([&] { EXPECT_EQ(shown_attr(2), kEnh); });
  be.mouse(1, r2, 60).release(r2, 60);  // past the prompt's last column
  be.then([&] { EXPECT_EQ(shown_attr(2), kEnh); });
  be.click(r1, c, 2);  // right button: nothing
  be.key(wp::key::Down).key(wp::key::Enter);
  int var = 1;
  EXPECT_EQ(run(var), 3) << "the menu went on after the release off the prompts";
  EXPECT_TRUE(be.script_empty());
}

TEST_F(MenuTest, EscComesFirstEvenWithAButtonHeld) {
  const int r2 = kItems[1].row, c = kItems[1].col;
  // Fed straight to the mouse state, so the button is already held when the menu starts. No
  // release follows in the first run, and the second run begins with it still held.
  sys.mouse().feed(wp::InputEvent::make_mouse(1, r2, c));
  sys.con().queue_key(wp::key::Esc);
  int var = 1;
  EXPECT_EQ(run(var), 0);
  // Any other key waiting beside a held button is dropped for the button.
  sys.con().queue_key('4');
  be.release(r2, c);
  var = 1;
  // The release over prompt 2 decides; had the '4' been read, the result would be 4.
  EXPECT_EQ(run(var), 2);
  EXPECT_EQ(sys.con().typeahead_size(), 0u);
}

TEST_F(MenuTest, IgnoredMouseAndNoDriverLeaveTheKeyboard) {
  wi::MIGNOREMOU(ui, 1);
  // The click lies on prompt 3, so a result of 1 shows that it was passed over.
  be.click(kItems[2].row, kItems[2].col).key(wp::key::Enter);
  int var = 1;
  EXPECT_EQ(run(var), 1);

  // Built with false, the backend has no mouse driver, so the click is lost and End with Enter
  // chooses prompt 4.
  wp::HeadlessBackend bare(false);
  wp::Sys s2(bare, std::filesystem::temp_directory_path().string());
  wi::Ui u2(s2);
  bare.click(kItems[2].row, kItems[2].col).key(wp::key::End).key(wp::key::Enter);
  for (const Item& it : kItems) wi::MENU_PROMPT(u2, it.row, it.col, it.text, it.message);
  var = 1;
  EXPECT_EQ(wi::MENU_CHOOSE(u2, var), 4);
}

TEST_F(MenuTest, HotSpotTakesThePressBeforeThePrompts) {
  int hits = 0;
  wi::MHOTSPOT(ui, kItems[0].row, 0, kItems[0].row, 79, [&](int, int, int, double, int) { ++hits; }, 0, 0, 1);
  // The click is on prompt 1, but the spot covers that whole row. The menu goes on from prompt 2
  // until End and Enter choose 4.
  be.click(kItems[0].row, kItems[0].col).key(wp::key::End).key(wp::key::Enter);
  int var = 2;
  EXPECT_EQ(run(var), 4);
  EXPECT_EQ(hits, 1);
}

TEST_F(MenuTest, WaitingMenuShowsOneUpdatePerMove) {
  int before = 0;
  // The count is taken while the menu waits, so the first drawing is not included.
  be.then([&] { before = be.presents(); }).key(wp::key::Down).then([&] {
    EXPECT_EQ(be.presents(), before + 1);
  });
  be.key(wp::key::Enter);
  int var = 1;
  EXPECT_EQ(run(var), 2);
}

}  // namespace

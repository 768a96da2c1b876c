#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "input/ui.h"
#include "term/headless.h"
#include "term/keys.h"

namespace {

constexpr uint8_t kStd = 0x1F;
constexpr uint8_t kEnh = 0x70;
constexpr uint8_t kBar = 0x74;  // R/W
// The window of most cases: 12 rows, 20 columns, bar in column 30.
constexpr int kTop = 5, kLeft = 10, kBottom = 16, kRight = 29, kBarCol = 30;

// Gives 8 characters for numbers up to 999, so 12 blanks fill the 20 columns of the window.
std::string item_text(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "ITEM %03d", n);
  return buf;
}

std::vector<std::string> numbered(int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back(item_text(i));
  return v;
}

// Counts, for every present, the rows that changed since the last one.
struct CountingBackend : wp::HeadlessBackend {
  // One entry per present: the size counts the updates and the last entry gives the rows of the
  // newest one.
  std::vector<int> dirty_rows;
  void present(wp::Screen& s) override {
    int rows = 0;
    // Counted before the base class presents the screen, while the marks are as the drawing left
    // them. A range whose first lies after its last marks an unchanged row.
    for (const auto& d : s.dirty())
      if (d.first <= d.last) ++rows;
    dirty_rows.push_back(rows);
    HeadlessBackend::present(s);
  }
};

struct ListTest : ::testing::Test {
  // sys is built on be and ui on sys, so the order of these members matters.
  CountingBackend be;
  wp::Sys sys{be, std::filesystem::temp_directory_path().string()};
  wi::Ui ui{sys};
  std::vector<std::string> items = numbered(100);

  ListTest() { sys.scr().set_colors("7+/1,0/7,1/1,,0/7"); }

  int run(int initial = 1, bool bar = true) {
    return wi::PICK_LIST(ui, kTop, kLeft, kBottom, kRight, items, initial, bar);
  }
  // The window on the shown screen starts with item `first` and item `cur`
  // is the only highlighted one.
  void expect_window(int first, int cur, int rows = 12) const {
    // The rows are checked from first onwards, so the window must hold `rows` real items; past the
    // end of the list the texts would not match.
    for (int r = 0; r < rows; ++r) {
      int n = first + r;
      EXPECT_EQ(be.shown().text(kTop + r, kLeft, 20), item_text(n) + std::string(12, ' ')) << "row " << r
                                                                                          << "\n" << be.dump();
      EXPECT_EQ(be.shown().at(kTop + r, kLeft).attr, n == cur ? kEnh : kStd) << "item " << n;
      // The right edge is checked as well as the left, so a highlight that covers just the text
      // fails.
      EXPECT_EQ(be.shown().at(kTop + r, kRight).attr, n == cur ? kEnh : kStd) << "item " << n;
    }
  }
  // Looks between the two arrows and gives the screen row of the thumb, or -1 if there is none. It
  // goes through the whole track so that a thumb left behind by a move is noticed.
  int thumb_row() const {
    int found = -1;
    for (int r = kTop + 1; r < kBottom; ++r)
      if (be.shown().at(r, kBarCol).ch == wi::kThumb) {
        EXPECT_EQ(found, -1) << "two thumbs";
        found = r;
      }
    return found;
  }
};

TEST_F(ListTest, InitialItemSitsOnTheTopRowUnlessTheWindowWouldRunPastTheEnd) {
  struct Case { int initial, first, cur; };
  // With 12 rows the last full window starts at 100 - 12 + 1 = 89, so item 95 is shown on the
  // seventh row of that window. Numbers outside 1 to 100 start at item 1, so 101 does not become
  // 100.
  const Case cases[] = {{50, 50, 50}, {95, 89, 95}, {1, 1, 1}, {100, 89, 100}, {0, 1, 1}, {101, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.initial);
    be.then([&] { expect_window(c.first, c.cur); }).key(wp::key::Enter);
    EXPECT_EQ(run(c.initial), c.cur);
  }
}

TEST_F(ListTest, KeyTable) {
  using namespace wp::key;
  struct Case {
    const char* name;
    int initial;
    std::vector<int> keys;
    int result;
    int first;  // window's top item afterwards (checked before the last key)
  };
  // A page is 11 items, one less than the window's rows. In "page down keeps the row" Down goes to
  // 2, then PgDn moves the item to 13 and the top to 12. From 80 the top would become 91 but stops
  // at 89.
  const Case cases[] = {
      {"down", 1, {Down, Enter}, 2, 1},
      {"up", 3, {Up, Enter}, 2, 2},
      {"up at the first does not wrap", 1, {Up, Enter}, 1, 1},
      {"down at the last does not wrap", 100, {Down, Enter}, 100, 89},
      {"down off the bottom row scrolls by one", 1, {CtrlEnd, Down, Enter}, 13, 2},
      {"up off the top row scrolls by one", 50, {Up, Enter}, 49, 49},
      {"page down keeps the row", 1, {Down, PgDn, Enter}, 13, 12},
      {"page down on the last page goes to the last", 95, {PgDn, Enter}, 100, 89},
      {"page down stops at the last window", 80, {PgDn, Enter}, 89, 89},
      {"page up on the first page goes to the first", 5, {Down, Up, PgUp, PgUp, Enter}, 1, 1},
      {"page up", 50, {PgUp, Enter}, 39, 39},
      {"page up stops at item 1", 5, {PgUp, Enter}, 1, 1},
      {"home", 50, {Home, Enter}, 1, 1},
      {"ctrl+pgup", 50, {CtrlPgUp, Enter}, 1, 1},
      {"end", 50, {End, Enter}, 100, 89},
      {"ctrl+pgdn", 50, {CtrlPgDn, Enter}, 100, 89},
      {"ctrl+end: bottom of the window", 50, {CtrlEnd, Enter}, 61, 50},
      {"ctrl+home: top of the window", 50, {CtrlEnd, CtrlHome, Enter}, 50, 50},
      {"esc cancels", 50, {Down, Esc}, 0, 50},
      {"left cancels", 50, {Left}, 0, 50},
      {"right cancels", 50, {Right}, 0, 50},
      {"first letter not found", 50, {'Q', Enter}, 50, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The last key is held back because it ends the list, and ui.list no longer describes this
    // list after that. The check is queued just before it.
    for (size_t i = 0; i + 1 < c.keys.size(); ++i) be.key(c.keys[i]);
    int cur_before_last = -1;
    be.then([&] {
      cur_before_last = ui.list.current;
      EXPECT_EQ(ui.list.window_top, c.first);
      EXPECT_EQ(be.shown().at(kTop + (ui.list.current - ui.list.window_top), kLeft).attr, kEnh);
    });
    be.key(c.keys.back());
    EXPECT_EQ(run(c.initial), c.result);
    EXPECT_TRUE(be.script_empty());
    (void)cur_before_last;
  }
}

TEST_F(ListTest, FirstLetterSearchGoesToTheNextMatchAndWrapsRound) {
  items = {"APPLE", "BANANA", "AVOCADO", "CHERRY", "apricot", "BLUEBERRY"};
  struct Case { int initial; std::vector<int> keys; int result; };
  const Case cases[] = {
      {1, {'a', wp::key::Enter}, 3},
      {3, {'a', wp::key::Enter}, 5},  // "apricot" matches whatever its case
      {2, {'b', wp::key::Enter}, 6},
      {6, {'b', wp::key::Enter}, 2},
      {2, {'B', 'b', wp::key::Enter}, 2},
      {4, {'c', wp::key::Enter}, 4},  // the only match is the current one
  };
  for (const Case& c : cases) {
    for (int k : c.keys) be.key(k);
    EXPECT_EQ(wi::PICK_LIST(ui, 2, 2, 10, 20, items, c.initial), c.result) << c.initial;
  }
}

// Letters typed one after another find the first item that starts with all
// of them, ignoring case and accents; Backspace shortens the text, a pause
// of two seconds or a movement key starts afresh, and a letter repeated
// where nothing starts with the repeat goes on to the next item with it.
TEST_F(ListTest, TypingFindsTheFirstItemStartingWithTheTypedText) {
  items = {"ADAMS", "SALT", "SIMMS", "SM\x82LIE", "SMITH", "SMITHERS", "SMYTHE", "TAYLOR"};  // \x82 is e acute
  struct Case {
    const char* what;
    std::vector<int> keys;  // 0: two seconds pass
    int result;
  };
  using namespace wp::key;
  const Case cases[] = {
      {"one letter: the next with it", {'s', Enter}, 2},
      {"more letters: the first with all", {'s', 'm', 'i', Enter}, 5},
      {"whatever the case", {'S', 'm', 'I', 't', 'H', 'e', Enter}, 6},
      {"accents fold", {'s', 'm', 'e', Enter}, 4},
      {"accented letter typed", {'s', 'm', 0x82, Enter}, 4},
      {"no match stays", {'s', 'm', 'q', Enter}, 4},
      {"backspace shortens", {'s', 'm', 'y', Backspace, 'i', Enter}, 5},
      {"a pause starts afresh", {'s', 'm', 0, 't', Enter}, 8},
      {"a movement key starts afresh", {'s', 'm', Down, 't', Enter}, 8},
      {"the same letter again goes on", {'s', 's', 's', Enter}, 4},
  };
  // The same on the lines of a record flow's list (a TextList, folded as
  // they are compared).
  wi::TextList packed;
  for (const auto& it : items) packed.push_back(it);
  for (bool on_packed : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (on_packed ? " (TextList)" : ""));
      for (int k : c.keys) {
        if (k == 0)
          be.pause(2.0);
        else
          be.key(k);
      }
      EXPECT_EQ(on_packed ? wi::PICK_LIST(ui, 2, 2, 10, 20, packed, nullptr, 1)
                          : wi::PICK_LIST(ui, 2, 2, 10, 20, items, 1),
                c.result);
      EXPECT_TRUE(be.script_empty());
    }
  }
}

TEST_F(ListTest, TheTypedTextShowsOverTheFrameUntilAPause) {
  items = {"ADAMS", "SMITH", "TAYLOR"};
  sys.scr().write(1, 2, std::string(19, '='), kStd);  // the frame above the window
  be.keys("smi").then([&] { EXPECT_EQ(be.shown().text(1, 2, 8), "= SMI ==") << be.dump(); });
  be.key(wp::key::Backspace).then([&] { EXPECT_EQ(be.shown().text(1, 2, 8), "= SM ===") << be.dump(); });
  be.pause(2.5).then([&] { EXPECT_EQ(be.shown().text(1, 2, 8), "========") << "the frame comes back"; });
  be.key(wp::key::Enter);
  EXPECT_EQ(wi::PICK_LIST(ui, 2, 2, 10, 20, items, 1), 2);
  EXPECT_EQ(be.shown().text(1, 2, 8), "========");
}

// Keys given for the items (the order the list is in) are what typing
// finds, not the lines shown.
TEST_F(ListTest, TypingFindsByTheKeysWhenTheListHasThem) {
  items = {"MR JOHN ADAMS", "MRS ANN SMITH", "DR TOM TAYLOR"};
  std::vector<std::string> keys = {"ADAMS", "SMITH", "TAYLOR"};
  be.keys("smi").key(wp::key::Enter);
  EXPECT_EQ(wi::PICK_LIST(ui, 2, 2, 10, 20, items, keys, 1), 2);
  be.keys("mrs").key(wp::key::Enter);
  EXPECT_EQ(wi::PICK_LIST(ui, 2, 2, 10, 20, items, keys, 1), 1) << "the lines are not searched";
  wi::TextList lines, packed_keys;
  for (const auto& it : items) lines.push_back(it);
  for (const auto& k : keys) packed_keys.push_back(k);
  be.keys("smi").key(wp::key::Enter);
  EXPECT_EQ(wi::PICK_LIST(ui, 2, 2, 10, 20, lines, &packed_keys, 1), 2);
  be.keys("mrs").key(wp::key::Enter);
  EXPECT_EQ(wi::PICK_LIST(ui, 2, 2, 10, 20, lines, &packed_keys, 1), 1) << "the lines are not searched";
  be.keys("mrs").key(wp::key::Enter);
  EXPECT_EQ(wi::PICK_LIST(ui, 2, 2, 10, 20, lines, nullptr, 1), 2) << "no keys: the lines are searched";
}

TEST_F(ListTest, ItemsAreCutOrPaddedAndEndAtTheFirstMissingEntry) {
  // The missing third entry ends the list, so HIDDEN is neither drawn nor counted and End goes to
  // item 2.
  std::vector<std::optional<std::string>> opt = {"SHORT", "A MUCH LONGER TEXT THAN THE WINDOW", std::nullopt,
                                                  "HIDDEN"};
  be.then([&] {
    EXPECT_EQ(be.shown().text(3, 40, 10), "SHORT     ");
    EXPECT_EQ(be.shown().text(4, 40, 11), "A MUCH LON ") << "cut to the width, column 50 left blank";
    EXPECT_EQ(be.shown().text(5, 40, 10), "          ");
  });
  be.key(wp::key::End).key(wp::key::Enter);
  EXPECT_EQ(wi::PICK_LIST(ui, 3, 40, 8, 49, opt), 2);
  // No key is queued for this call, so an empty list has to return without waiting for one.
  EXPECT_EQ(wi::PICK_LIST(ui, 3, 40, 8, 49, std::vector<std::string>{}), 0) << "no items: nothing to choose";
}

// A TextList's lines are drawn from the caller's block, cut or padded as
// they are drawn, and the window scrolls over them as over a vector.
TEST_F(ListTest, ATextListIsDrawnCutOrPaddedAndScrolls) {
  wi::TextList lines;
  for (const auto& it : items) lines.push_back(it);
  lines.push_back("A MUCH LONGER TEXT THAN THE WINDOW OF THE LIST");
  be.then([&] { expect_window(1, 1); });
  be.key(wp::key::PgDn).then([&] { expect_window(12, 12); });
  be.key(wp::key::End).then([&] {
    EXPECT_EQ(be.shown().text(kBottom, kLeft, 20), "A MUCH LONGER TEXT T");
    EXPECT_EQ(be.shown().text(kBottom - 1, kLeft, 20), item_text(100) + std::string(12, ' '));
  });
  be.key(wp::key::Enter);
  EXPECT_EQ(wi::PICK_LIST(ui, kTop, kLeft, kBottom, kRight, lines, nullptr, 1, true), 101);
}

TEST(TextList, ReplaceMovesTheLinesAfterIt) {
  struct Case {
    size_t at;
    const char* with;
  };
  for (const Case& c : {Case{0, "A LONGER FIRST"}, Case{1, ""}, Case{1, "TWO"}, Case{2, "3"}}) {
    wi::TextList l;
    std::vector<std::string> want = {"ONE", "TWO", "THREE"};
    for (const auto& t : want) l.push_back(t);
    l.replace(c.at, c.with);
    want[c.at] = c.with;
    ASSERT_EQ(l.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(l[i], want[i]) << c.at << " " << c.with;
  }
}

TEST(TextList, EraseKeepsTheOthersAndClearKeepsTheMemory) {
  wi::TextList l;
  for (const char* t : {"ONE", "", "THREE", "FOUR"}) l.push_back(t);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[1], "");
  l.erase(2);  // in the middle
  EXPECT_EQ(l[2], "FOUR");
  l.erase(0);  // the first
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[1], "FOUR");
  l.erase(1);  // the last
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l.back(), "");
  const size_t held = l.capacity();
  l.clear();
  EXPECT_TRUE(l.empty());
  EXPECT_EQ(l.capacity(), held);
  l.push_back("AGAIN");
  EXPECT_EQ(l[0], "AGAIN");
}

TEST_F(ListTest, DownIsOneUpdateRewritingTwoLines) {
  size_t mark = 0;
  // The mark is taken while the list waits, so the first drawing is left out of the count.
  be.then([&] { mark = be.dirty_rows.size(); }).key(wp::key::Down).then([&] {
    ASSERT_EQ(be.dirty_rows.size(), mark + 1) << "one present for the move";
    EXPECT_EQ(be.dirty_rows.back(), 2) << "old and new item only";
    expect_window(50, 51);
  });
  // Down on the bottom row scrolls: still one present.
  be.key(wp::key::CtrlEnd).then([&] { mark = be.dirty_rows.size(); }).key(wp::key::Down).then([&] {
    EXPECT_EQ(be.dirty_rows.size(), mark + 1);
    expect_window(51, 62);
  });
  be.key(wp::key::Esc);
  // Run without the bar, so a moving thumb cannot add to the changed rows.
  EXPECT_EQ(run(50, false), 0);
}

TEST_F(ListTest, ScrollBarArrowsTrackAndThumb) {
  be.then([&] {
    EXPECT_EQ(be.shown().at(kTop, kBarCol).ch, wi::kArrowUp);
    EXPECT_EQ(be.shown().at(kBottom, kBarCol).ch, wi::kArrowDown);
    EXPECT_EQ(be.shown().at(kTop, kBarCol).attr, kBar);
    EXPECT_EQ(be.shown().at(kTop + 3, kBarCol).attr, kBar);
    EXPECT_EQ(thumb_row(), kTop + 1);
  });
  // The thumb stays between the arrows: item 1 puts it on the row below the upper arrow and item
  // 100 on the row above the lower one.
  be.key(wp::key::End).then([&] { EXPECT_EQ(thumb_row(), kBottom - 1); });
  // Item 50 of 100 on a span of 9: 1 + round(49 / 99 * 9) = 5.
  be.key(wp::key::Home).keys(std::string(49, wp::key::Down)).then([&] { EXPECT_EQ(thumb_row(), kTop + 5); });
  be.key(wp::key::Enter);
  EXPECT_EQ(run(1), 50);
}

TEST_F(ListTest, SingleClickChoosesAndLeavesTheLastKeyAlone) {
  sys.con().set_last_key(wp::key::F4);
  be.click(kTop + 3, kLeft + 15);
  // Item 20 is on the top row, so the row three below it holds item 23.
  EXPECT_EQ(run(20), 23);
  EXPECT_EQ(sys.con().last_key(), wp::key::F4);
}

TEST_F(ListTest, LeftClickOutsideCancelsAndLeavesTheLastKeyAlone) {
  struct Case { int row, col; };
  // Beside, above, below the window, and below the last item of a short list.
  const Case cases[] = {{kTop + 2, kLeft - 1}, {kTop - 1, kLeft}, {kBottom + 1, kLeft}, {kBottom, kBarCol + 1}};
  for (const Case& c : cases) {
    sys.con().set_last_key(wp::key::F2);
    be.click(c.row, c.col);
    EXPECT_EQ(run(10), 0) << c.row << "," << c.col;
    EXPECT_EQ(sys.con().last_key(), wp::key::F2);
  }
  items = numbered(4);
  // Four items fill the rows from kTop to kTop + 3, so this click is on the first empty row.
  be.click(kTop + 4, kLeft);
  EXPECT_EQ(run(1), 0) << "a row without an item is outside the list";
  // Pressed outside, dragged in and released on an item: chosen.
  items = numbered(100);
  // Where the button is released decides here, not where it was pressed: kTop + 1 holds item 2.
  be.press(kTop - 2, kLeft).mouse(1, kTop + 1, kLeft).release(kTop + 1, kLeft);
  EXPECT_EQ(run(1), 2);
}

TEST_F(ListTest, DragFollowsThePointerAndReleaseElsewhereKeepsTheList) {
  // The top row holds item 30, so the pointer four rows down highlights item 34. The button is
  // still held, so nothing is chosen yet.
  be.press(kTop, kLeft).mouse(1, kTop + 1, kLeft).mouse(1, kTop + 4, kLeft + 2).then([&] { expect_window(30, 34); });
  // The press began on an item, so letting go outside the list does not cancel it, unlike a click
  // that starts and ends outside.
  be.mouse(1, kBottom + 3, kLeft).release(kBottom + 3, kLeft);  // no scrolling past the bottom
  be.then([&] { expect_window(30, 34); });
  be.key(wp::key::Enter);
  EXPECT_EQ(run(30), 34);
}

TEST_F(ListTest, DragFromTheItemsOntoTheBarDoesNotWorkTheBar) {
  // The pointer ends on the down arrow and stays there for 0.5 s, long enough for an arrow press
  // to repeat. The drag began on item 12, so that item stays current.
  be.press(kBottom, kLeft).mouse(1, kBottom, kBarCol).pause(0.5).release(kBottom, kBarCol);
  be.then([&] { expect_window(1, 12); });
  be.key(wp::key::Enter);
  EXPECT_EQ(run(1), 12);
}

TEST_F(ListTest, TrackClickInTheMiddleGoesNearTheMiddleItem) {
  // 21 rows: track rows 3..21, span 18; the middle row 12 gives
  // 1 + 9 * 99 / 18 = 50.5, rounded away from zero.
  be.click(12, kBarCol);
  be.key(wp::key::Enter);
  int got = wi::PICK_LIST(ui, 2, kLeft, 22, kRight, items, 1, true);
  EXPECT_EQ(got, 51);
  // Row 3 is the first track row and gives item 1; row 21 is the last, where 1 + 18 * 99 / 18 =
  // 100.
  be.click(3, kBarCol).key(wp::key::Enter);
  EXPECT_EQ(wi::PICK_LIST(ui, 2, kLeft, 22, kRight, items, 60, true), 1);
  be.click(21, kBarCol).key(wp::key::Enter);
  EXPECT_EQ(wi::PICK_LIST(ui, 2, kLeft, 22, kRight, items, 1, true), 100);
}

TEST_F(ListTest, HoldingTheDownArrowMovesOnePausesThenRepeats) {
  wp::FakeClock& clk = be.fake_clock();
  double t0 = 0;
  be.then([&] { t0 = clk.monotonic(); }).press(kBottom, kBarCol);
  be.then([&] { EXPECT_EQ(ui.list.current, 2); });
  // The first move comes with the press, and 0.19 s later the repeat has not yet begun.
  be.pause(0.19).then([&] {
    EXPECT_EQ(ui.list.current, 2) << "no repeat before 0.2 s";
    EXPECT_NEAR(clk.monotonic() - t0, 0.19, 1e-9);
  });
  // At 0.24 s in all the list is already at item 100, so once the first pause is over the
  // remaining 98 moves are not spaced 0.2 s apart.
  be.pause(0.05).then([&] {
    EXPECT_EQ(ui.list.current, 100) << "after the pause it keeps moving while held";
    expect_window(89, 100);
  });
  be.release(kBottom, kBarCol).key(wp::key::Enter);
  EXPECT_EQ(run(1), 100);

  // Let go before 0.2 s: one item only.
  be.press(kBottom, kBarCol).pause(0.1).release(kBottom, kBarCol).pause(1).key(wp::key::Enter);
  EXPECT_EQ(run(1), 2);
  // The up arrow, and the thumb follows.
  be.press(kTop, kBarCol).pause(0.1).release(kTop, kBarCol).then([&] { EXPECT_EQ(thumb_row(), kTop + 5); });
  be.key(wp::key::Enter);
  // One step up from 51 gives item 50, which puts the thumb at offset 5 as worked out for the
  // track above.
  EXPECT_EQ(run(51), 50);
}

TEST_F(ListTest, OtherButtonsOnTheArrowsPageEveryFifthOfASecondOrJump) {
  // Right button held 0.5 s on the down arrow: pages at 0, 0.2 and 0.4 s.
  be.press(kBottom, kBarCol, 2).pause(0.5).release(kBottom, kBarCol).key(wp::key::Enter);
  // Three pages of 11 items lead from 1 over 12 and 23 to 34.
  EXPECT_EQ(run(1), 1 + 3 * 11);
  // Both buttons: last / first item.
  be.press(kBottom, kBarCol, 3).pause(0.3).release(kBottom, kBarCol).key(wp::key::Enter);
  EXPECT_EQ(run(1), 100);
  be.press(kTop, kBarCol, 3).release(kTop, kBarCol).key(wp::key::Enter);
  EXPECT_EQ(run(60), 1);
  // Right button on the track or on an item: nothing.
  be.press(kTop + 5, kBarCol, 2).pause(0.5).release(kTop + 5, kBarCol).click(kTop + 2, kLeft, 2).key(wp::key::Enter);
  // The current item stays 7 although the right button was held on the track for 0.5 s and then
  // clicked on another item.
  EXPECT_EQ(run(7), 7);
}

TEST_F(ListTest, HotSpotTakesThePressFirst) {
  int hits = 0;
  // The spot covers the top screen row, which lies outside the list. Its handler receives the
  // button and the row of the press.
  wi::ACHOTSPOT(ui, 0, 0, 0, 79, [&](int b, int row, int, double, int) {
    ++hits;
    EXPECT_EQ(b, 1);
    EXPECT_EQ(row, 0);
  }, 0, 0, 1);
  be.click(0, 5).key(wp::key::Enter);  // would cancel without the spot
  EXPECT_EQ(run(3), 3);
  EXPECT_EQ(hits, 1);
}

TEST_F(ListTest, HotKeyHandlerMayRunANestedList) {
  wp::HotKeyCall seen;
  int inner = -1;
  sys.con().bind(wp::key::F3, [&](const wp::HotKeyCall& c) {
    seen = c;
    // The saved block covers columns 50 to 79, which hold the nested list and its bar. The handler
    // restores it, so the outer window is whole again.
    wp::Region saved = sys.scr().save(0, 50, 24, 79);
    inner = wi::PICK_LIST(ui, 1, 60, 5, 70, numbered(3), 1, true);
    sys.scr().restore(saved);
  });
  // Down moves the outer list to 11 and F3 opens the nested one, which takes the next Down and
  // Enter and returns 2. The check then needs the outer window, and its count of 100, to be back.
  be.key(wp::key::Down).key(wp::key::F3).key(wp::key::Down).key(wp::key::Enter);
  be.then([&] {
    expect_window(10, 11);
    EXPECT_EQ(ui.list.count, 100);
  });
  be.key(wp::key::Down).key(wp::key::Enter);
  EXPECT_EQ(wi::PICK_LIST(ui, kTop, kLeft, kBottom, kRight, items, 10, true, "ED_GUESTS", 7), 12);
  EXPECT_EQ(inner, 2);
  EXPECT_EQ(seen.proc, "ED_GUESTS");
  EXPECT_EQ(seen.line, 7);
  EXPECT_EQ(ui.list.count, 0) << "state restored after the call";
}

// A handler that kills the list it runs in ends that list (not a nested
// one it ran, not the one around it) as soon as it returns.
TEST_F(ListTest, AHotKeyThatKillsTheListEndsItWhenItReturns) {
  int inner = -1;
  // The nested list has already ended when LIST_KILL is called, so the kill applies to the list
  // whose hot key is running.
  sys.con().bind(wp::key::F2, [&](const wp::HotKeyCall&) {
    inner = wi::PICK_LIST(ui, 1, 60, 5, 70, numbered(3), 1, false);
    wi::LIST_KILL(ui);
  });
  sys.con().bind(wp::key::F3, [&](const wp::HotKeyCall&) {
    // The list run here is killed from inside its own hot key; the
    // outer one goes on.
    inner = wi::PICK_LIST(ui, 1, 60, 5, 70, numbered(3), 1, false);
  });
  // F2 opens the nested list, and Down and Enter choose its item 2. The killed outer list reads no
  // further key, so the script is used up.
  be.key(wp::key::F2).key(wp::key::Down).key(wp::key::Enter);
  EXPECT_EQ(run(), 0) << "killed after the nested list returned";
  EXPECT_EQ(inner, 2) << "the nested list chose as usual";
  EXPECT_TRUE(be.script_empty());

  // Three lists deep: F3 opens the second, and F2 inside it opens a third, which Enter ends. F2
  // then kills the second list, whose 0 is stored in inner last, over the third list's result.
  be.key(wp::key::F3).key(wp::key::F2).key(wp::key::Enter);  // F2 inside F3's list
  be.key(wp::key::Down).key(wp::key::Enter);
  EXPECT_EQ(run(), 2) << "the outer list goes on after the inner one was killed";
  EXPECT_EQ(inner, 0);
  // The kill mark must be gone by now, or the next list would end at once.
  EXPECT_FALSE(ui.list.kill);

  be.key(wp::key::Down).key(wp::key::Enter);
  EXPECT_EQ(run(), 2) << "a later list is not killed";
}

TEST_F(ListTest, IgnoredMouseLeavesTheKeyboard) {
  wi::ACIGNOREMO(ui, 1);
  // The click is above the window and would cancel the list if the mouse were not ignored.
  be.click(kTop - 1, 0).key(wp::key::Down).key(wp::key::Enter);
  EXPECT_EQ(run(1), 2);
}

TEST(ScrollBar, ThumbPlacement) {
  wp::HeadlessBackend be;
  wp::Sys sys(be, std::filesystem::temp_directory_path().string());
  wi::Ui ui(sys);
  // For a total above 1 the offset is 1 + round((current - 1) / (total - 1) * 9). Item 6 of 11
  // gives 4.5, rounded up to 5, so offset 6. Numbers outside the list stop at either end, and a
  // total of 0 gives the first offset instead of a division.
  struct Case { int current, total, offset; };
  // Bar rows 0..11: span 9.
  const Case cases[] = {{1, 100, 1}, {100, 100, 10}, {50, 100, 5}, {0, 100, 1}, {500, 100, 10},
                        {1, 0, 1},   {2, 2, 10},     {6, 11, 6}};
  for (const Case& c : cases) {
    wi::ScrollBar bar = wi::SCROLLBARN(0, 5, 11);
    wi::SCROLLBARD(ui, bar);
    wi::SCROLLBARU(ui, bar, c.current, c.total, true);
    // thumb counts from the bar's first cell. The bar starts at row 0, so the same number serves
    // as the screen row below.
    EXPECT_EQ(bar.thumb, c.offset) << c.current << "/" << c.total;
    EXPECT_EQ(sys.scr().at(c.offset, 5).ch, wi::kThumb);
  }
  // Moving the thumb puts the track back where it was.
  wi::ScrollBar bar = wi::SCROLLBARN(0, 5, 11);
  wi::SCROLLBARD(ui, bar);
  wi::SCROLLBARU(ui, bar, 1, 10, true);
  // The thumb goes from offset 1 to 10, and the cell it leaves must show the track again.
  wi::SCROLLBARU(ui, bar, 10, 10);
  EXPECT_EQ(sys.scr().at(1, 5).ch, wi::kTrack);
  EXPECT_EQ(sys.scr().at(10, 5).ch, wi::kThumb);
  // Horizontal bar: arrows left and right.
  wi::ScrollBar h = wi::SCROLLBARN(20, 10, 30, "W/N", 1, 1);
  wi::SCROLLBARD(ui, h);
  EXPECT_EQ(sys.scr().at(20, 10).ch, wi::kArrowLeft);
  EXPECT_EQ(sys.scr().at(20, 30).ch, wi::kArrowRight);
  EXPECT_EQ(sys.scr().at(20, 11).attr, 0x07);
}

}  // namespace

/*
 * Drives MEMOEDIT through a scripted headless terminal and checks the text it gives back. A test
 * queues keys and checks on the backend first, because the edit call runs until Ctrl+W or Esc ends
 * it; a check queued with then() runs at its place in the script and sees the window between two
 * keys. Returned text carries \x8D\n at a wrap and \r\n at a hard break, and memo_one_line folds
 * both away to get the single line that is stored.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "input/memo_editor.h"
#include "input/ui.h"
#include "term/headless.h"
#include "term/keys.h"

namespace {

namespace k = wp::key;

// A memo window of 3 rows by 10 columns at rows 2..4, columns 5..14.
struct MemoTest : ::testing::Test {
  // Members are built from top to bottom; sys is handed be and ui is handed sys, so this order
  // must stay.
  wp::HeadlessBackend be;
  wp::Sys sys{be, std::filesystem::temp_directory_path().string()};
  wi::Ui ui{sys};
  static constexpr int kTop = 2, kLeft = 5, kBottom = 4, kRight = 14;

  MemoTest() { sys.scr().set_colors("7+/1,0/7,1/1,,0/7"); }
  std::string edit(const std::string& text) { return wi::MEMOEDIT(ui, text, kTop, kLeft, kBottom, kRight); }
  // r counts from the window's top row. All ten cells are read, so expected strings need their
  // padding blanks.
  std::string row(int r) const { return be.shown().text(kTop + r, kLeft, 10); }
};

TEST_F(MemoTest, WrapsAtWordsAndMarksSoftBreaks) {
  be.then([&] {
      EXPECT_EQ(row(0), "the quick ");
      EXPECT_EQ(row(1), "brown fox ");
      EXPECT_EQ(row(2), "jumps     ");
    })
      .key(k::CtrlW);
  // The blank at a wrap stays in the text ahead of its mark: "the quick " fills the ten columns
  // and \x8D\n follows it.
  EXPECT_EQ(edit("the quick brown fox jumps"), "the quick \x8D\nbrown fox \x8D\njumps");
}

TEST_F(MemoTest, ReturnedBreakMarks) {
  struct Case { const char* name; std::string given; std::vector<int> keys; std::string result; };
  // In the rewrap case "aa the quick" is 12 characters, so the break falls after "aa the ". In the
  // Up and Down case the cursor starts from column 3, crosses the shorter "ab" and still overtypes
  // the "d" of the third line.
  const Case cases[] = {
      {"Enter is a hard break", "ab", {k::End, k::Enter, 'c'}, "ab\r\nc"},
      {"given soft breaks are wrapped anew", "the quick \x8D\nbrown", {}, "the quick \x8D\nbrown"},
      {"lone line feeds become hard breaks", "a\nb", {}, "a\r\nb"},
      {"a word longer than the line is cut", "abcdefghijkl", {}, "abcdefghij\x8D\nkl"},
      {"a full last line gets no mark", "abcdefghij", {}, "abcdefghij"},
      {"Backspace at a line start joins", "ab\r\ncd", {k::Down, k::Home, k::Backspace}, "abcd"},
      {"Del at a line end joins", "ab\r\ncd", {k::End, k::Del}, "abcd"},
      {"Ctrl+Y deletes the line", "one\r\ntwo\r\nthree", {k::Down, k::CtrlY}, "one\r\nthree"},
      {"Ctrl+T deletes the word right", "one two three", {k::CtrlRight, k::CtrlT}, "one three"},
      {"overtype by default", "abc", {'X'}, "Xbc"},
      {"Ins switches to insert", "abc", {k::Ins, 'X'}, "Xabc"},
      {"rewrap after an insert", "the quick", {k::Ins, 'a', 'a', ' '}, "aa the \x8D\nquick"},
      {"Up and Down keep the column", "abcdefghi\r\nab\r\nabcdefghi", {k::Right, k::Right, k::Right, k::Down, k::Down, 'X'},
       "abcdefghi\r\nab\r\nabcXefghi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share ui, and some press Ins. Without this reset a later case could start in
    // insert mode, where 'X' pushes text along instead of replacing it.
    ui.form.insert = false;
    be.clear_script();
    for (int key : c.keys) be.key(key);
    be.key(k::CtrlW);
    EXPECT_EQ(edit(c.given), c.result);
  }
}

TEST_F(MemoTest, CtrlWKeepsEscGivesBack) {
  be.keys("new").key(k::CtrlW);
  EXPECT_EQ(edit("old text"), "new text");
  EXPECT_EQ(sys.con().last_key(), k::CtrlW);
  be.keys("new").key(k::Esc);
  // "oldtext" would fit in ten columns, so a fresh wrap would drop this mark. Its survival shows
  // that Esc returns the given text, not a rewrapped copy.
  EXPECT_EQ(edit("old\x8D\ntext"), "old\x8D\ntext") << "given back exactly as it came";
  EXPECT_EQ(sys.con().last_key(), k::Esc);
}

TEST_F(MemoTest, DisplayOnlyShowsAndReturnsAtOnce) {
  // No script: a wait for a key would throw.
  EXPECT_EQ(wi::MEMOEDIT(ui, "shown only", kTop, kLeft, kBottom, kRight, false), "shown only");
  EXPECT_EQ(sys.scr().text(kTop, kLeft, 10), "shown only");
}

TEST_F(MemoTest, PgDnScrollsTheWindow) {
  std::string text;
  // The last line gets no break, so the text has exactly nine lines for a window of three. PgDn
  // therefore brings line4 to the top.
  for (int i = 1; i <= 9; ++i) text += "line" + std::to_string(i) + (i < 9 ? "\r\n" : "");
  be.then([&] { EXPECT_EQ(row(0), "line1     "); })
      .key(k::PgDn)
      .then([&] {
        EXPECT_EQ(row(0), "line4     ");
        EXPECT_EQ(be.shown().cursor_row(), kTop);
      })
      .key(k::CtrlPgDn)
      .then([&] { EXPECT_EQ(row(2), "line9     "); })
      .key(k::Esc);
  edit(text);
}

TEST_F(MemoTest, HotKeyRunsInsideAndTheWindowIsDrawnAgain) {
  wp::HotKeyCall call;
  int calls = 0;
  sys.con().bind(k::F9, [&](const wp::HotKeyCall& c) {
    call = c;
    ++calls;
    sys.scr().write(kTop, kLeft, "CALENDAR", 0x1F);  // a pop-up that does not restore
  });
  // The check sits between F9 and End, so it sees the redraw made after the handler and not one
  // caused by a later key.
  be.key(k::F9).then([&] { EXPECT_EQ(row(0), "memo      "); }).key(k::End).keys("!").key(k::CtrlW);
  EXPECT_EQ(edit("memo"), "memo!");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(call.proc, "MEMOEDIT");
}

TEST_F(MemoTest, TextLongerThanTheCapacityIsRefusedWithAMessage) {
  std::string big(wi::kMemoCapacity + 1, 'x');
  bool seen = false;
  // The check runs while the message waits for a key; the 'a' then answers the message and does
  // not reach the text.
  be.then([&] {
      seen = be.dump().find("CANNOT BE EDITED") != std::string::npos;
    })
      .key('a');
  std::string before = sys.scr().text(11, 0, 80);
  EXPECT_EQ(edit(big), big);
  EXPECT_TRUE(seen);
  EXPECT_EQ(sys.scr().text(11, 0, 80), before) << "the screen under the message is back";
}

TEST_F(MemoTest, TypingBeyondTheCapacityIsRefusedWithTheBell) {
  std::string full(wi::kMemoCapacity, 'x');
  // In insert mode 'a' would make the text longer, while overtyping an x would not. Enter would
  // add a break, so two refusals give two bells.
  ui.form.insert = true;
  be.key('a').key(k::Enter).key(k::CtrlW);
  std::string out = edit(full);
  EXPECT_EQ(be.bells(), 2);
  size_t soft = 0;
  for (size_t at = out.find("\x8D\n"); at != std::string::npos; at = out.find("\x8D\n", at + 2)) ++soft;
  // Soft marks are added by wrapping and do not count towards the capacity, so their two bytes
  // each are taken off.
  EXPECT_EQ(out.size() - 2 * soft, wi::kMemoCapacity);
  EXPECT_EQ(out.find('a'), std::string::npos);
}

// What the record flows store: the editor's text as one line.  A memo
// kept without a change comes back as it was given, however the 68-column
// window of the forms had to wrap it, and is reported unchanged.
TEST(MemoEditor, UnchangedMemosSurviveRepeatedSavesInTheFormsWindow) {
  wp::HeadlessBackend be;
  wp::Sys sys{be, std::filesystem::temp_directory_path().string()};
  wi::Ui ui{sys};
  const std::string long_word = "https://example.com/" + std::string(70, 'x');  // 90 characters
  const std::string to_edge = std::string(68, 'w');                          // ends at column 68
  struct Case { const char* name; std::string memo; };
  const Case cases[] = {
      {"a 90-character word", "abc " + long_word + " pqrs"},
      {"a word ending at column 68 before a blank", to_edge + " pqrs"},
      {"a word ending at column 68 after others", "one two " + std::string(60, 'z') + " pqrs tuv"},
      {"a long word at the very start", long_word},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string stored = c.memo;
    // Each round edits what the last one stored, so a blank lost or added at a wrap would show in
    // the final comparison.
    for (int save = 0; save < 3; ++save) {
      be.clear_script();
      be.key(k::CtrlW);
      // Starts with the opposite of the expected answer, which proves that MEMOEDIT sets it.
      bool changed = true;
      std::string out = wi::MEMOEDIT(ui, stored, 9, 7, 12, 74, true, &changed);
      EXPECT_FALSE(changed) << "save " << save;
      stored = wi::memo_one_line(out);
    }
    EXPECT_EQ(stored, c.memo);
  }
  be.clear_script();
  be.key(k::End).keys("!").key(k::CtrlW);
  bool changed = false;
  wi::MEMOEDIT(ui, "note", 9, 7, 12, 74, true, &changed);
  EXPECT_TRUE(changed) << "a typed character is a change";
}

TEST(MemoOneLine, HardBreaksBecomeOneBlankSoftBreaksNothing) {
  EXPECT_EQ(wi::memo_one_line("a\r\nb"), "a b");
  EXPECT_EQ(wi::memo_one_line("the quick \x8D\nbrown"), "the quick brown") << "one blank at a wrap point";
  EXPECT_EQ(wi::memo_one_line("abcdefgh\x8D\nijk"), "abcdefghijk") << "a cut word is whole again";
  EXPECT_EQ(wi::memo_one_line("abcdefgh\x8D\n pqrs"), "abcdefgh pqrs") << "a word that filled the line";
  EXPECT_EQ(wi::memo_one_line("one \r\ntwo"), "one  two") << "a typed blank before Enter stays";
  // The literal is split because "a" is a hex digit and would otherwise be read as part of the \x
  // escape.
  EXPECT_EQ(wi::memo_one_line("\x8D" "a"), "\x8D" "a") << "code 141 alone is a character";
}

}  // namespace

/*
 * Feeds scripted keys to FieldEditor and compares what it refuses, shows and stores. Bound
 * supplies a field whose get and set work on a Value in memory, so the tests need no table or
 * screen. Most cases sit in two tables: one follows keys through a picture to the stored value,
 * the other looks at the buffer and cursor alone. An editor is built on a Bound, given focus(),
 * and then takes its keys through apply(); the mask test also calls store() to write the result
 * back. The last tests cover undo, a full field, date validity and format_field, which needs no
 * editor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/field_editor.h"
#include "platform/date.h"
#include "term/keys.h"

namespace {

namespace k = wp::key;
using wi::FieldEditor;
using wp::Value;

// A field bound to one value.
struct Bound {
  // Holds what the field reads and writes, so a test can look here directly to see what store()
  // wrote.
  Value v;
  wi::Field f;
  Bound(std::string picture, char type, int width, int decimals, Value initial) : v(std::move(initial)) {
    f.picture = std::move(picture);
    f.type = type;
    f.width = width;
    f.decimals = decimals;
    // Both lambdas capture this, so a Bound must stay where it was built: in a copied or moved one
    // they would still point at the old object's v.
    f.get = [this] { return v; };
    f.set = [this](const Value& x) { v = x; };
  }
};

// Turns each character into one key code. Keep to plain ASCII, since a char above 127 may become a
// negative int.
std::vector<int> typed(const std::string& s) { return std::vector<int>(s.begin(), s.end()); }
// Joins key lists so that a row can mix cursor keys with typed text. The first list is taken by
// value and extended, which leaves the caller's list unchanged.
std::vector<int> cat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct MaskCase {
  const char* name;
  const char* picture;
  char type;
  // The width is not always the length shown: date rows have width 8 but show ten characters, as
  // in 12/25/2024. For a number it takes in the point and decimals, so 1234.5 in width 7 shows
  // with one leading blank.
  int width, decimals;
  Value initial;
  std::vector<int> keys;
  // True inserts before the cursor, false overtypes.
  bool insert;
  // Text is expected padded with blanks to the field width, so Smith in a field of 10 is stored
  // with five trailing blanks.
  Value stored;
  int refused;           // keys the field refused
  const char* shown;     // buffer after the store (the field as it shows)
};

Value C(const char* s) { return Value::C(s); }
Value N(double n) { return Value::N(n); }
Value L(bool b) { return Value::L(b); }
Value D(int y, int m, int d) { return Value::D(wp::date::from_ymd(y, m, d)); }

const MaskCase kMasks[] = {
    {"free text padded to width", "", 'C', 10, 0, C(""), typed("Smith"), false, C("Smith     "), 0, "Smith     "},
    {"phone digits fill the nine places", "(999)999-9999", 'C', 13, 0, C("(000)000-0000"), typed("5551234567"), false,
     C("(555)123-4567"), 0, "(555)123-4567"},
    {"phone refuses non-digits", "(999)999-9999", 'C', 13, 0, C("(000)000-0000"), typed("5a5-(5"), false,
     C("(555)000-0000"), 3, "(555)000-0000"},
    {"phone literals skipped by the cursor", "(999)999-9999", 'C', 13, 0, C("(000)000-0000"),
     cat({k::End, k::Left, k::Left, k::Left, k::Left}, typed("9")), false, C("(000)009-0000"), 0, "(000)009-0000"},
    {"money: point jumps to the decimals", "$99999.99", 'N', 9, 2, N(0), typed("150.5"), false, N(150.5), 0,
     "$  150.50"},
    {"money: a comma before any whole digit jumps too", "$99999.99", 'N', 9, 2, N(0), typed(",56"), false, N(0.56),
     0, "$    0.56"},
    {"money: a thousands separator is skipped", "$99999.99", 'N', 9, 2, N(0), typed("1,200.00"), false, N(1200), 0,
     "$ 1200.00"},
    {"money: separators and decimals", "$99999.99", 'N', 9, 2, N(0), typed("12,345.67"), false, N(12345.67), 0,
     "$12345.67"},
    {"money: a separator without a point", "$99999.99", 'N', 9, 2, N(0), typed("4,500"), false, N(4500), 0,
     "$ 4500.00"},
    {"money: whole digits past the mask refused, not taken as decimals", "$99999.99", 'N', 9, 2, N(0),
     typed("123,456.78"), false, N(12345.78), 1, "$12345.78"},
    {"money: a full whole part waits for the point", "$99999.99", 'N', 9, 2, N(0), typed("1234567"), false,
     N(12345), 2, "$12345.00"},
    {"money: Backspace at a full whole part takes its last digit", "$99999.99", 'N', 9, 2, N(0),
     cat(typed("12345"), cat({k::Backspace}, typed("9.5"))), false, N(12349.5), 0, "$12349.50"},
    {"money: Right goes on into the decimals", "$99999.99", 'N', 9, 2, N(0),
     cat(typed("12345"), cat({k::Right}, typed("6"))), false, N(12345.6), 0, "$12345.60"},
    {"number with decimals and no picture groups thousands", "", 'N', 7, 1, N(0), typed("1,234.5"), false,
     N(1234.5), 0, " 1234.5"},
    {"a comma in a whole number refused", "", 'N', 5, 0, N(0), typed("1,200"), false, N(1200), 1, " 1200"},
    {"money: whole number without a point", "$99999.99", 'N', 9, 2, N(7.25), typed("42"), false, N(42), 0,
     "$   42.00"},
    {"money: first key starts a new number", "$99999.99", 'N', 9, 2, N(99999.99), typed("3"), false, N(3), 0,
     "$    3.00"},
    {"money: letters refused", "$99999.99", 'N', 9, 2, N(0), typed("1x2"), false, N(12), 1, "$   12.00"},
    {"money: only decimals", "$99999.99", 'N', 9, 2, N(5), typed(".75"), false, N(0.75), 0, "$    0.75"},
    {"money: a leading minus refused", "$99999.99", 'N', 9, 2, N(0), typed("-5"), false, N(5), 1, "$    5.00"},
    {"money: a trailing minus refused", "$99999.99", 'N', 9, 2, N(0), typed("12345.6-"), false, N(12345.6), 1,
     "$12345.60"},
    {"money: a plus refused", "$99999.99", 'N', 9, 2, N(0), typed("+7"), false, N(7), 1, "$    7.00"},
    {"number without picture right-aligned", "", 'N', 8, 0, N(0), typed("42"), false, N(42), 0, "      42"},
    {"negative number", "", 'N', 5, 0, N(0), typed("-17"), false, N(-17), 0, "  -17"},
    {"one letter forced upper", "!", 'C', 1, 0, C(" "), typed("x"), false, C("X"), 0, "X"},
    {"affiliation: letters only, upper", "@! A", 'C', 1, 0, C(" "), typed("1b"), false, C("B"), 1, "B"},
    {"all upper function", "@!", 'C', 10, 0, C(""), typed("table 7a"), false, C("TABLE 7A  "), 0, "TABLE 7A  "},
    {"digits only text", "9999", 'C', 4, 0, C(""), typed("12a3"), false, C("123 "), 1, "123 "},
    {"letters only template", "AAAA", 'C', 4, 0, C(""), typed("a1b2"), false, C("ab  "), 2, "ab  "},
    {"logical Y/N: y", "Y", 'L', 1, 0, L(false), typed("qty"), false, L(true), 2, "Y"},
    {"logical Y/N: n", "Y", 'L', 1, 0, L(true), typed("Tn"), false, L(false), 1, "N"},
    {"logical Y/N shows upper N", "Y", 'L', 1, 0, L(false), {}, false, L(false), 0, "N"},
    {"logical L takes T", "L", 'L', 1, 0, L(false), typed("t"), false, L(true), 0, "T"},
    {"date typed mm/dd/yyyy", "", 'D', 8, 0, Value::D(0), typed("12252024"), false, D(2024, 12, 25), 0,
     "12/25/2024"},
    {"date with a two-digit year is this century", "", 'D', 8, 0, Value::D(0), typed("060127"), false,
     D(2027, 6, 1), 0, "06/01/2027"},
    {"leap day of a two-digit year", "", 'D', 8, 0, Value::D(0), typed("022924"), false, D(2024, 2, 29), 0,
     "02/29/2024"},
    {"02/29/00 is the leap day of 2000 (1900 had none)", "", 'D', 8, 0, Value::D(0), typed("022900"), false,
     D(2000, 2, 29), 0, "02/29/2000"},
    {"date refuses letters", "", 'D', 8, 0, Value::D(0), typed("0a7041999"), false, D(1999, 7, 4), 1, "07/04/1999"},
    {"date emptied with Ctrl+Y", "", 'D', 8, 0, D(2020, 1, 2), {k::CtrlY}, false, Value::D(0), 0, "  /  /    "},
    {"insert shifts the rest right", "", 'C', 6, 0, C("abc"), {k::Home, 'X'}, true, C("Xabc  "), 0, "Xabc  "},
    {"insert refused in a full field", "", 'C', 3, 0, C("abc"), {k::Home, 'X'}, true, C("abc"), 1, "abc"},
    {"overtype replaces", "", 'C', 3, 0, C("abc"), {k::Home, 'X'}, false, C("Xbc"), 0, "Xbc"},
    {"insert in a phone stays in its group", "(999)999-9999", 'C', 13, 0, C("(12 )456-7890"), {'9'}, true,
     C("(912)456-7890"), 0, "(912)456-7890"},
};

TEST(FieldEditor, MasksTurnKeysIntoStoredValues) {
  for (const MaskCase& c : kMasks) {
    SCOPED_TRACE(c.name);
    Bound b(c.picture, c.type, c.width, c.decimals, c.initial);
    // A new Bound and editor for each row, so that no value, cursor or undo state carries over to
    // the next.
    FieldEditor ed(b.f, true);
    ed.focus();
    int refused = 0;
    for (int key : c.keys)
      if (ed.apply(key, c.insert) == FieldEditor::Result::Refused) ++refused;
    EXPECT_EQ(refused, c.refused);
    // Must come before both comparisons: the expected buffer is the stored value shown again, with
    // 150.5 filled out to 150.50 and the year of 060127 widened to 2027.
    ed.store();
    EXPECT_EQ(b.v, c.stored) << "stored '" << b.v.str << "' " << b.v.num << " " << b.v.log;
    EXPECT_EQ(ed.buffer(), c.shown);
  }
}

struct EditCase {
  const char* name;
  // The width is set in the EditingKeys test, and the expected buffers are padded to match it.
  const char* initial;  // a 16-wide text field
  std::vector<int> keys;
  const char* buffer;
  int pos;
};

// Positions count from 0. In "one two three" the words start at 0, 4 and 8, so two Ctrl+Right
// reach 8, and Ctrl+Backspace then removes "two " and leaves the cursor at 4.
const EditCase kEdits[] = {
    {"Ctrl+Right goes to the next word", "one two three", {k::CtrlRight}, "one two three   ", 4},
    {"Ctrl+Left back to the word start", "one two three", {k::End, k::CtrlLeft}, "one two three   ", 8},
    {"Ctrl+T deletes the word right", "one two three", {k::CtrlRight, k::CtrlT}, "one three       ", 4},
    {"Ctrl+Backspace deletes the word left", "one two three", {k::CtrlRight, k::CtrlRight, k::CtrlBackspace},
     "one three       ", 4},
    {"Ctrl+Y deletes to the end", "one two three", {k::CtrlRight, k::CtrlY}, "one             ", 4},
    {"Del closes the gap", "abcdef", {k::Right, k::Del}, "acdef           ", 1},
    {"Backspace deletes to the left", "abcdef", {k::Right, k::Right, k::Backspace}, "acdef           ", 1},
    {"End goes after the text", "abc", {k::End}, "abc             ", 3},
    {"Ctrl+U undoes every edit", "abc", {'x', 'y', k::Del, k::CtrlU}, "abc             ", 0},
    {"Left at the start stays", "abc", {k::Left}, "abc             ", 0},
};

TEST(FieldEditor, EditingKeys) {
  for (const EditCase& c : kEdits) {
    SCOPED_TRACE(c.name);
    Bound b("", 'C', 16, 0, Value::C(c.initial));
    FieldEditor ed(b.f, true);
    ed.focus();
    // Results are ignored here, and nothing is stored; a key that has no effect shows up as an
    // unchanged buffer and position.
    for (int key : c.keys) ed.apply(key, false);
    EXPECT_EQ(ed.buffer(), c.buffer);
    EXPECT_EQ(ed.pos(), c.pos);
  }
}

TEST(FieldEditor, UndoClearsTheChangedFlag) {
  Bound b("", 'C', 5, 0, Value::C("abc"));
  FieldEditor ed(b.f, true);
  ed.focus();
  ed.apply('z', false);
  EXPECT_TRUE(ed.changed());
  // Undo has to reset the flag as well as the text, or a field put back to abc would still count
  // as changed.
  ed.apply(k::CtrlU, false);
  EXPECT_FALSE(ed.changed());
}

TEST(FieldEditor, TypingIntoTheLastPositionFillsTheField) {
  Bound b("", 'C', 3, 0, Value::C(""));
  FieldEditor ed(b.f, true);
  ed.focus();
  EXPECT_EQ(ed.apply('a', false), FieldEditor::Result::Done);
  EXPECT_EQ(ed.apply('b', false), FieldEditor::Result::Done);
  // The third character is accepted and reported as Full at the same time, which tells the caller
  // that the field has no room left.
  EXPECT_EQ(ed.apply('c', false), FieldEditor::Result::Full);
  // Full: nothing more goes in; Backspace takes the character just typed.
  EXPECT_EQ(ed.apply('d', false), FieldEditor::Result::Refused);
  ed.apply(k::Backspace, false);
  EXPECT_EQ(ed.buffer(), "ab ");
}

TEST(FieldEditor, DateValidity) {
  Bound b("", 'D', 8, 0, Value::D(0));
  FieldEditor ed(b.f, true);
  ed.focus();
  EXPECT_FALSE(ed.bad_date()) << "the empty date is valid";
  // February 30 fits the digit places, so all its keys can be typed and bad_date() has to check
  // the calendar.
  for (int key : typed("02302024")) ed.apply(key, false);
  EXPECT_TRUE(ed.bad_date()) << ed.buffer();
  // Ctrl+Y deletes from the cursor to the end, so Home must come first; otherwise the digits
  // already typed would remain.
  ed.apply(k::Home, false);
  ed.apply(k::CtrlY, false);
  EXPECT_FALSE(ed.bad_date());
  for (int key : typed("0229")) ed.apply(key, false);
  EXPECT_TRUE(ed.bad_date()) << "a half-typed date is not valid";
  // Typing goes on from where 0229 stopped and completes 02/29/2024, which is valid because 2024
  // is a leap year.
  for (int key : typed("2024")) ed.apply(key, false);
  EXPECT_FALSE(ed.bad_date());
}

TEST(FieldEditor, FormatsValuesWithThePicture) {
  struct Case { const char* picture; char type; int width, decimals; Value v; const char* text; };
  // 99999.99 is the largest amount the money picture holds. 123456 needs six whole digits, so
  // asterisks replace the digits while the dollar sign and point stay. 0.005 is rounded to two
  // decimals and shows 0.01. Without a picture a logical shows T or F style letters, here F, while
  // the Y picture shows Y.
  const Case cases[] = {
      {"$99999.99", 'N', 9, 2, N(99999.99), "$99999.99"},
      {"$99999.99", 'N', 9, 2, N(123456), "$*****.**"},
      {"$99999.99", 'N', 9, 2, N(0.005), "$    0.01"},
      {"", 'N', 8, 0, N(3), "       3"},
      {"", 'N', 6, 1, N(2.5), "   2.5"},
      {"(999)999-9999", 'C', 13, 0, C("(800)555-0100"), "(800)555-0100"},
      {"@!", 'C', 6, 0, C("ab"), "AB    "},
      {"", 'D', 8, 0, D(2026, 6, 20), "06/20/2026"},
      {"Y", 'L', 1, 0, L(true), "Y"},
      {"", 'L', 1, 0, L(false), "F"},
  };
  for (const Case& c : cases) {
    Bound b(c.picture, c.type, c.width, c.decimals, c.v);
    EXPECT_EQ(wi::format_field(b.f, true), c.text) << c.picture;
  }
  Bound d("", 'D', 8, 0, D(2026, 6, 20));
  // The second argument chooses the year's length: false gives 26 where true gives 2026 for the
  // same date.
  EXPECT_EQ(wi::format_field(d.f, false), "06/20/26");
}

}  // namespace

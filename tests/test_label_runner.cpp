// The label runner and the label-form files: sheets one and three across
// compared line by line, blank-line squeezing, cutting to the width, record
// selection, and the reader's answers to missing and damaged files.
#include <gtest/gtest.h>

#include <filesystem>

#include "app_fixture.h"
#include "data/fields.h"
#include "db/expr.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "print/label_form.h"
#include "print/label_runner.h"

namespace fld = app::fld;

namespace {

using app::LabelForm;
using wp::Value;

// One row of test data, in the order the brace lists below fill it. make() puts formal into
// G_FNAME, the name line of the label, while last goes into G_LNAME, which is only sorted on and
// never printed.
struct Person {
  const char* last;
  const char* formal;
  const char* street;
  const char* city;
  const char* state;
  const char* zip;
  bool accept;
};

// A small address table in index order of last and formal name.
class Labels : public ::testing::Test {
 protected:
  // Declared before t, so the table is destroyed first and the directory that holds its files goes
  // after it.
  fixture::TempDir dir;
  std::unique_ptr<wp::db::Table> t;

  void make(const std::vector<Person>& people) {
    std::string path = dir.file("people.dbf");
    wp::db::create_table(path, {{fld::G_LNAME, 'C', 20, 0},
                                {fld::G_FNAME, 'C', 40, 0},
                                {fld::G_STREET, 'C', 30, 0},
                                {fld::G_CITY, 'C', 20, 0},
                                {fld::G_STATE, 'C', 8, 0},
                                {fld::G_ZIP, 'C', 10, 0},
                                {fld::G_ACCEPT, 'L', 1, 0}});
    t = wp::db::Table::open(path);
    // The test that marks Adams as deleted depends on this: Adams passes both of its conditions
    // and would otherwise give a second label.
    t->set_hide_deleted(true);
    for (const Person& p : people) {
      t->append_blank();
      t->put(fld::G_LNAME, Value::C(p.last));
      t->put(fld::G_FNAME, Value::C(p.formal));
      t->put(fld::G_STREET, Value::C(p.street));
      t->put(fld::G_CITY, Value::C(p.city));
      t->put(fld::G_STATE, Value::C(p.state));
      t->put(fld::G_ZIP, Value::C(p.zip));
      t->put(fld::G_ACCEPT, Value::L(p.accept));
    }
    // UPPER makes the order ignore case: by plain character codes "adams" would sort after
    // "Davis", and the expected sheets start with Adams.
    t->index_on("UPPER(g_lname + g_fname)", dir.file("people"));
  }
};

// Name and address, the city line as a list: "Boston, MA 02101", and
// without a city "MA 02101".
LabelForm address_form(int across) {
  LabelForm f;
  f.height = 5;
  // The third line is a list of three expressions whose non-empty values are joined with a space.
  // The comma belongs to the city's own expression, so it vanishes with the city and leaves "NY
  // 10001" rather than ", NY 10001".
  f.lines = {fld::G_FNAME, fld::G_STREET, "IIF(EMPTY(G_CITY), '', TRIM(G_CITY) + ','), G_STATE, G_ZIP"};
  if (across == 1) {
    f.width = 35;
    f.margin = 0;
    f.lines_between = 1;
  } else {
    // Labels start at columns 2, 2 + 20 + 3 = 25 and 48, which is how the expected three-across
    // lines are spaced.
    f.width = 20;
    f.margin = 2;
    f.spaces_between = 3;
    f.lines_between = 1;
    f.across = 3;
  }
  return f;
}

// Stored out of name order, so the sheets show that the index is followed. Clark has no street and
// Brown no city. At width 20 Davis is too wide twice: the street has 26 characters and
// "Springfield, IL 62701" has 21.
const std::vector<Person> kPeople = {
    {"Clark", "Dr Clark", "", "Denver", "CO", "80201", false},
    {"adams", "Mr and Mrs Adams", "12 Oak St", "Boston", "MA", "02101", true},
    {"Brown", "Ms Brown", "9 Elm Rd", "", "NY", "10001", true},
    {"Davis", "The Davis Family", "1 Long Boulevard Extension", "Springfield", "IL", "62701", false},
};

TEST_F(Labels, OneAcrossSheetInNameOrderWithBlankLinesSqueezed) {
  make(kPeople);
  app::LabelResult r = app::run_labels(*t, address_form(1), {});
  const std::vector<std::string> want = {
      "Mr and Mrs Adams", "12 Oak St", "Boston, MA 02101", "", "", "",
      "Ms Brown", "9 Elm Rd", "NY 10001", "", "", "",
      // No street: the city line moves up, the label keeps its five lines.
      "Dr Clark", "Denver, CO 80201", "", "", "", "",
      "The Davis Family", "1 Long Boulevard Extension", "Springfield, IL 62701", "", "", "",
  };
  // Four labels of 5 lines plus 1 between make 24. A wrong size must end the test here, because
  // the loop indexes both vectors by the expected size.
  ASSERT_EQ(r.lines.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(r.lines[i], want[i]) << "line " << i;
  EXPECT_EQ(r.labels, 4);
  EXPECT_FALSE(r.stopped);
}

TEST_F(Labels, ThreeAcrossSheetWrapsWideLinesOntoSpareLinesAndEndsWithAShortRow) {
  make(kPeople);
  app::LabelResult r = app::run_labels(*t, address_form(3), {});
  //                  margin 2, width 20, gap 3
  const std::vector<std::string> want = {
      "  Mr and Mrs Adams       Ms Brown               Dr Clark",
      "  12 Oak St              9 Elm Rd               Denver, CO 80201",
      "  Boston, MA 02101       NY 10001",
      "",
      "",
      "",
      "  The Davis Family",
      "  1 Long Boulevard",  // "... Extension" goes on after the word
      "  Extension",
      "  Springfield, IL",  // and the ZIP on its own line
      "  62701",
      "",
  };
  // Two rows of 5 + 1 lines make 12. Lines carry no trailing blanks: the third stops after "NY
  // 10001" though Clark's label is still to its right.
  ASSERT_EQ(r.lines.size(), want.size()) << app::join_lines(r.lines);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(r.lines[i], want[i]) << "line " << i;
  // Davis needs 1 + 2 + 2 lines, exactly the height of 5, so nothing is lost.
  EXPECT_EQ(r.cut, 0);
}

// The sheet goes out a row at a time: a row's lines reach the sink as soon
// as its last label is made, before the next record is read, and the
// sink's lines are the sheet as a whole.
TEST_F(Labels, EachRowOfTheSheetGoesOutWhenItIsFull) {
  make(kPeople);
  struct Sink : app::LabelLineSink {
    std::vector<std::string> lines;
    void line(std::string_view text) override { lines.emplace_back(text); }
  };
  for (int across : {1, 3}) {
    const LabelForm f = address_form(across);
    // Rounds up so that a short last row counts: 4 labels three across give (4 + 2) / 3 = 2 rows.
    const auto rows_of = [&](int labels) { return static_cast<size_t>((labels + across - 1) / across); };
    const size_t row_lines = static_cast<size_t>(f.height + f.lines_between);
    Sink sink;
    std::vector<size_t> seen;  // lines out when each record is asked about
    app::LabelRun run;
    // Called before each record, so it catches how much has already reached the sink. Returning
    // true keeps the run going.
    run.proceed = [&] {
      seen.push_back(sink.lines.size());
      return true;
    };
    app::LabelCount n = app::write_labels(*t, f, run, sink);
    EXPECT_EQ(n.labels, 4);
    ASSERT_EQ(seen.size(), 4u);
    // The division has to drop its remainder before the multiplication. Three across expects 0, 0,
    // 0, 6 and one across 0, 6, 12, 18.
    for (size_t k = 0; k < seen.size(); ++k)
      EXPECT_EQ(seen[k], (static_cast<int>(k) / across) * row_lines) << across << " across, record " << k;
    // Three across this is 12, though only 6 lines were out when the last record was asked about:
    // the short row goes out at the end of the run.
    EXPECT_EQ(sink.lines.size(), rows_of(4) * row_lines);
    EXPECT_EQ(sink.lines, app::run_labels(*t, f, {}).lines) << across << " across";
  }
}

// What a label of five lines does with lines wider than itself: the spare
// lines go to the address lines first, then to the name; what finds no
// line is cut (the name's last words before any address), counted, and
// the first such label named.
TEST_F(Labels, LinesWiderThanTheLabelWrapAndOnlyAFullLabelIsCut) {
  struct Case {
    const char* why;
    int width;
    Person who;
    std::vector<std::string> want;
    bool cut;
  };
  // In the second case name, street and city line need two lines each, six for a label of five, so
  // "Kimberley" is dropped. "Springfield Gardens," is exactly 20 wide and still fits. In the last
  // case the nine-digit ZIP breaks into 4 + 4 + 1 and, with the name, fills only four lines.
  const std::vector<Case> cases = {
      {"a word longer than the label breaks inside it", 10,
       {"Lee", "Dr Abcdefghijklmno", "1 St", "", "", "", false},
       {"Dr", "Abcdefghij", "klmno", "1 St", ""},
       false},
      {"name, street and city each take two lines: the name gives way, the address stays whole", 20,
       {"Kim", "Mr and Mrs Jonathan Kimberley", "1234 Long Boulevard Extension", "Springfield Gardens",
        "NY", "11413-1234", false},
       {"Mr and Mrs Jonathan", "1234 Long Boulevard", "Extension", "Springfield Gardens,", "NY 11413-1234"},
       true},
      {"a long street on a three-across label keeps its second half", 26,
       {"Orr", "Mr and Mrs Alexander Hamilton-Orr", "12345 NW Bougainvillea Blvd.", "Fort Lauderdale", "FL",
        "33301-1234", false},
       {"Mr and Mrs Alexander", "12345 NW Bougainvillea", "Blvd.", "Fort Lauderdale, FL", "33301-1234"},
       true},
      {"the ZIP alone too long for the label", 4,
       {"Ng", "Ng", "", "", "", "123456789", false},
       {"Ng", "1234", "5678", "9", ""},
       false},
  };
  for (const Case& c : cases) {
    make({c.who});
    LabelForm f = address_form(1);
    f.width = c.width;
    app::LabelResult r = app::run_labels(*t, f, {});
    EXPECT_EQ(r.lines.size(), 6u) << c.why;
    // Drops the blank line that follows the label, leaving its own five lines to compare.
    r.lines.resize(5);
    EXPECT_EQ(r.lines, c.want) << c.why;
    EXPECT_EQ(r.cut, c.cut ? 1 : 0) << c.why;
    // A cut label is named by its full G_FNAME value, including the words that found no room on
    // it.
    EXPECT_EQ(r.first_cut, c.cut ? std::string(c.who.formal) : "") << c.why;
    // The table has to let go of its file before the file is removed, and the next case creates
    // people.dbf again under the same name.
    t.reset();
    std::filesystem::remove(dir.file("people.dbf"));
  }
}

TEST_F(Labels, FilterTestAndDeletedRecordsChooseTheLabels) {
  make(kPeople);
  t->go_top();  // Adams
  t->mark_deleted();
  app::LabelRun run;
  // Of the records not deleted this passes Brown (accepted) and Clark (CO) but not Davis. The want
  // test below then turns Clark away, so both have to agree before a label is made.
  run.filter = "G_ACCEPT .OR. G_STATE = 'CO'";
  run.want = [](const wp::db::Table& tt) { return tt.get(fld::G_LNAME).str[0] != 'C'; };
  app::LabelResult r = app::run_labels(*t, address_form(1), run);
  EXPECT_EQ(r.labels, 1);
  EXPECT_EQ(r.lines.front(), "Ms Brown");
  EXPECT_EQ(app::count_labels(*t, run), 1);
  // A field name the table lacks raises an error instead of quietly counting no labels.
  EXPECT_THROW(app::count_labels(*t, app::LabelRun{"G_NOSUCH", {}, {}, {}}), wp::expr::ExprError);
}

TEST_F(Labels, ProceedIsAskedBeforeEveryRecordAndStopsTheRun) {
  make(kPeople);
  int asked = 0;
  app::LabelRun run;
  run.filter = fld::G_ACCEPT;
  // The third question comes at Clark, whom the filter would reject. Were only matching records
  // asked about, the count would stay at 2 and the run would not be stopped.
  run.proceed = [&] { return ++asked < 3; };  // Adams, Brown, then no
  app::LabelResult r = app::run_labels(*t, address_form(1), run);
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(r.labels, 2);
}

TEST_F(Labels, ValuesOfEveryTypeAndMemoryVariables) {
  make({{"Adams", "A", "", "", "", "", true}});
  LabelForm f;
  f.height = 4;
  f.width = 30;
  // One line for each kind of value: a logical prints as T, numbers lose needless decimals (12.5 *
  // 2 gives 25), a date prints as month/day/year, and M-> takes a memory variable.
  f.lines = {fld::G_ACCEPT, "12.5 * 2, 3 / 4", "CTOD('06/20/2026')", "M->GREETING + ' ' + TRIM(G_FNAME)"};
  // The lookup is given the name without its M-> prefix and answers nullopt for a name it doesn't
  // know.
  app::LabelMaker maker(f, [](std::string_view name) -> std::optional<Value> {
    if (name == "GREETING") return Value::C("Dear");
    return std::nullopt;
  });
  t->go_top();
  EXPECT_EQ(maker.label(*t), (std::vector<std::string>{"T", "25 0.75", "06/20/2026", "Dear A"}));
}

TEST(LabelLineParts, CommasInsideQuotesBracketsAndCallsStay) {
  struct Case { const char* line; std::vector<std::string> parts; };
  // Blanks around a part are trimmed. An empty part keeps its place, so "a,,b" gives three parts,
  // and an empty line gives one empty part rather than none.
  const Case cases[] = {
      {fld::G_FNAME, {fld::G_FNAME}},
      {" g_city , g_state,g_zip ", {"g_city", "g_state", "g_zip"}},
      {"IIF(a, b, c), 'x,y', [p,q], \"r,s\"", {"IIF(a, b, c)", "'x,y'", "[p,q]", "\"r,s\""}},
      {"a,,b", {"a", "", "b"}},
      {"", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(app::label_line_parts(c.line), c.parts) << c.line;
}

TEST(LabelFormFile, RoundTripAndTheWordsAtTheirOffsets) {
  LabelForm f = address_form(3);
  f.remarks = "3 across";
  std::string b = app::encode_label_form(f);
  // 1 signature byte, 60 of remarks, six two-byte words, 16 lines of 60 and a closing signature: 1
  // + 60 + 12 + 960 + 1 = 1034. Later checks index up to byte 1033, so a wrong size ends the test.
  ASSERT_EQ(b.size(), 1034u);
  EXPECT_EQ(b[0], 2);
  EXPECT_EQ(b[1033], 2);
  EXPECT_EQ(b.substr(1, 8), "3 across");
  EXPECT_EQ(b[61], 5);   // height
  EXPECT_EQ(b[63], 20);  // width
  EXPECT_EQ(b[65], 2);   // margin
  EXPECT_EQ(b[67], 1);   // lines between
  EXPECT_EQ(b[69], 3);   // spaces between
  EXPECT_EQ(b[71], 3);   // across
  EXPECT_EQ(b.substr(73 + 60, 8), fld::G_STREET);
  LabelForm back = app::decode_label_form(b, "x.lbl");
  EXPECT_EQ(back.remarks, f.remarks);
  EXPECT_EQ(back.height, 5);
  EXPECT_EQ(back.width, 20);
  EXPECT_EQ(back.margin, 2);
  EXPECT_EQ(back.lines_between, 1);
  EXPECT_EQ(back.spaces_between, 3);
  EXPECT_EQ(back.across, 3);
  // Decoding returns as many lines as the label is high, so the three lines given come back with
  // two empty ones after them.
  EXPECT_EQ(back.lines, (std::vector<std::string>{f.lines[0], f.lines[1], f.lines[2], "", ""}));
  LabelForm too_long = f;
  // One character more than a line's 60-byte slot: encoding refuses it rather than cutting the
  // expression short.
  too_long.lines[0] = std::string(61, 'X');
  EXPECT_THROW(app::encode_label_form(too_long), std::invalid_argument);
}

TEST(LabelFormFile, DamagedAndMissingFilesAreClearErrorsNamingTheFile) {
  const std::string good = app::encode_label_form(address_form(1));
  struct Case { const char* what; std::function<void(std::string&)> damage; const char* says; };
  // Each entry damages one thing in a good file and gives the words the error must contain.
  // Heights 0 and 17 lie just outside 1 to 16. The eight bytes put at 73 leave a parenthesis open,
  // so the reader has to check the expressions too, and it numbers label lines from 1.
  const Case cases[] = {
      {"short", [](std::string& b) { b.resize(500); }, "500 bytes"},
      {"first signature", [](std::string& b) { b[0] = 3; }, "signature"},
      {"last signature", [](std::string& b) { b[1033] = 0; }, "signature"},
      {"height 0", [](std::string& b) { b[61] = 0; }, "label height 0"},
      {"height 17", [](std::string& b) { b[61] = 17; }, "label height 17"},
      {"width 121", [](std::string& b) { b[63] = 121; }, "label width 121"},
      {"across 6", [](std::string& b) { b[71] = 6; }, "labels across 6"},
      {"bad expression", [](std::string& b) { b.replace(73, 8, "G_FNAME("); }, "label line 1"},
      {"control byte", [](std::string& b) { b[73 + 60] = 0; }, "label line 2"},
  };
  fixture::TempDir dir;
  for (const auto& c : cases) {
    std::string b = good;
    c.damage(b);
    std::string path = dir.file("bad.lbl");
    wp::fs::write_atomic(path, b);
    // Caught by hand because the code, file and description of the error are all checked. Reaching
    // ADD_FAILURE means the damage went unnoticed.
    try {
      app::read_label_form(path);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const wp::FileError& e) {
      EXPECT_EQ(e.dos_code(), wp::dos::InvalidData) << c.what;
      EXPECT_EQ(e.file(), path) << c.what;
      EXPECT_NE(e.description().find(c.says), std::string::npos) << c.what << ": " << e.description();
    }
  }
  try {
    app::read_label_form(dir.file("none.lbl"));
    ADD_FAILURE() << "missing file read";
  } catch (const wp::FileError& e) {
    EXPECT_EQ(e.dos_code(), wp::dos::FileNotFound);
    EXPECT_NE(e.file().find("none.lbl"), std::string::npos);
  }
}

}  // namespace

namespace {

// On sheets the rows go between blank lines and every sheet ends with
// sheet_end() after its last row; no line passes the page width.
TEST(LabelSheetLayout, SheetsEndAfterTheirRowsAndLinesStopAtThePageWidth) {
  LabelForm f;
  f.height = 2;
  f.width = 6;
  f.margin = 1;
  f.lines_between = 1;
  f.spaces_between = 1;
  f.across = 2;
  struct Sink : app::LabelLineSink {
    std::vector<std::string> lines;
    void line(std::string_view text) override { lines.emplace_back(text); }
    // Leaves a mark among the lines, so the comparison also shows where each sheet ends.
    void sheet_end() override { lines.emplace_back("<end>"); }
  } sink;
  // Two rows to a sheet and 12 columns. The second label starts at column 1 + 6 + 1 = 8, which
  // leaves four characters: "BBBBBB" prints as "BBBB".
  app::LabelSheetWriter writer(f, sink, {2, 12});
  for (const char* name : {"AAAAAA", "BBBBBB", "CCCCCC", "DDDDDD", "EEEEEE"}) writer.add({name, "x"});
  // The fifth label is alone in its row, so finish() has to send out that short row and end the
  // half-filled sheet.
  writer.finish();
  EXPECT_EQ(sink.lines, (std::vector<std::string>{" AAAAAA BBBB", " x      x", "", " CCCCCC DDDD", " x      x",
                                                  "<end>", " EEEEEE", " x", "<end>"}));
}

}  // namespace

// The seating plan driven with scripted keys on the headless backend: the
// new- and existing-table paths, the table screen and its scrolling,
// seating, unseating, renaming, and the limits of the 100-entry lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

#include "app_fixture.h"
#include "data/fields.h"
#include "seating/rtables.h"
#include "seating/seating.h"

namespace fld = app::fld;

namespace {

using fixture::AppFixture;
namespace key = wp::key;

// One guest record as a test states it. The rows are brace-initialised, so the order of the fields
// matters: last name, formal name, affiliation letter, number of persons, table id. A guest who
// sits nowhere has the id "NONE", which the screens treat as no table at all.
struct Guest {
  // affil is a one-letter code that the table screen spells out: "B" shows as BRIDE, "G" as GROOM
  // and a blank as NONE. The lists are sorted by lname but show fname, so a test needs last names
  // that sort the way it counts its rows.
  std::string lname, fname, affil;
  int number;
  std::string tblid;
};

void add_all(AppFixture& f, const std::vector<Guest>& guests) {
  for (const auto& g : guests) f.add_guest(g.lname, g.fname, g.affil, g.number, g.tblid);
  // Closes what add_guest left open, so that DEF_TABLES starts from the files and opens them
  // itself.
  f.app().db().close_all();
}

// A seating-list line as the table screen shows it: formal name at its
// field width (40), 2 blanks, persons 2 wide, 10 blanks, affiliation word.
std::string seat_line(const std::string& fname, const std::string& number, const std::string& word) {
  // The number must come in two characters wide, " 1" or "**", since it is not padded here. The
  // width is 40 + 2 + 2 + 10 = 54 before the word, so a line ending in BRIDE or GROOM is read back
  // with a length of 59 and one ending in NONE with 58.
  return wp::pad_right(fname, 40) + "  " + number + std::string(10, ' ') + word;
}

// G_TBLID of every guest, by last name.
std::map<std::string, std::string> ids_by_name(AppFixture& f) {
  // The two columns are read separately and paired by position, which works because both come in
  // the same record order. Two guests with the same last name would fall into one map entry, the
  // later one winning, so tests that use this map give each guest a different last name.
  auto names = f.column("guests.dbf", fld::G_LNAME);
  auto ids = f.column("guests.dbf", fld::G_TBLID);
  std::map<std::string, std::string> out;
  for (size_t i = 0; i < names.size(); ++i) out[names[i]] = ids[i];
  return out;
}

std::string file_bytes(const std::string& path) {
  // Reads the file past the database layer, so it sees what has really been written out and not
  // what a table object still holds. A file that can't be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The seating-list rows 6 to 18 as shown, cut to the line width.
std::vector<std::string> list_rows(AppFixture& f) {
  std::vector<std::string> rows;
  // Thirteen rows, the height of the seating list. Trimming turns an unused row into "", which is
  // what the expected windows are padded with.
  for (int r = 6; r <= 18; ++r) rows.push_back(wp::trim_right(f.row(r, 7, 65)));
  return rows;
}

// 14 guests at table T1, last names G01 .. G14.
std::vector<Guest> fourteen() {
  std::vector<Guest> v;
  for (int i = 1; i <= 14; ++i) {
    // The zero keeps text order equal to number order: without it G10 would sort before G2.
    // Fourteen is one more than the 13 list rows, the smallest count that makes the list scroll.
    std::string n = (i < 10 ? "G0" : "G") + std::to_string(i);
    v.push_back({n, "GUEST " + n, "B", 1, "T1"});
  }
  return v;
}

// ---------------------------------------------------------------------------
// The table screen as drawn

TEST(TableScreen, OneExistingTableOpensAtOnceWithItsScreen) {
  AppFixture f;
  add_all(f, {{"BAKER", "MR AND MRS BAKER", "G", 2, "T1"},
              {"ADAMS", "MS ADAMS", "B", 1, "T1"},
              {"CLARK", "MR CLARK", "X", 3, "NONE"}});
  // Keys and checks are queued before the call and run while DEF_TABLES reads its input. No key
  // comes before this check, so with a single table in use the table screen must open without
  // offering a choice first.
  f.be.then([&] {
    const auto& s = f.shown();
    EXPECT_EQ(f.row(1, 7, 23), "TABLE I.D. = T1        ");
    EXPECT_EQ(s.at(1, 7).attr, 0x1B);  // HELP_TEXT
    // Two boxes, the first one's bottom a rule crossed by the second's sides.
    EXPECT_EQ(s.at(2, 6).ch, 0xC9);
    EXPECT_EQ(s.at(2, 72).ch, 0xBB);
    EXPECT_EQ(s.at(5, 6).ch, 0xBA);
    EXPECT_EQ(s.at(5, 40).ch, 0xCD);
    EXPECT_EQ(s.at(19, 6).ch, 0xC8);
    EXPECT_EQ(s.at(19, 72).ch, 0xBC);
    EXPECT_EQ(f.row(3, 7, 61), "                                         NUMBER       GUESTS ");
    EXPECT_EQ(f.row(4, 7, 65), "GUESTS FORMAL NAME(S)                    OF GUESTS    AFFILIATION");
    // Last-name order; the unseated guest is not listed.
    EXPECT_EQ(f.row(6, 7, 59), seat_line("MS ADAMS", " 1", "BRIDE"));
    EXPECT_EQ(f.row(7, 7, 59), seat_line("MR AND MRS BAKER", " 2", "GROOM"));
    EXPECT_EQ(wp::trim_right(f.row(8, 7, 65)), "");
    // 1 + 2 = 3: CLARK's three persons are not at T1 and must not be counted, otherwise the total
    // would be 6.
    EXPECT_EQ(f.row(20, 7, 37), "TOTAL SEATS FILLED AT THIS TABLE =  3");
    EXPECT_EQ(s.at(20, 42).attr, 0x1B);
    EXPECT_EQ(f.row(23, 0, 80),
              "ESC = Abort  A = ADD  D = DELETE  R = RENAME TABLE  L = LIST GUESTS  \x18\x19 = SCROLL");
    // These are the columns of the key names themselves: ESC at 0 to 2, A at 13, D at 22, R at 34,
    // L at 52 and the two arrows at 69 and 70. The text between them, such as the equals sign at
    // column 4, has the other attribute.
    for (int col : {0, 1, 2, 13, 22, 34, 52, 69, 70}) EXPECT_EQ(s.at(23, col).attr, 0x1E) << col;
    EXPECT_EQ(s.at(23, 4).attr, 0x1F);
    EXPECT_FALSE(s.cursor_visible());
  });
  f.be.key(key::Esc);
  app::DEF_TABLES(f.app(), app::SeatingEntry::ExistingTable);
  EXPECT_TRUE(f.be.script_empty());
  // The table screen hides the cursor, so leaving it has to bring the cursor back and blank the
  // screen for whatever the caller draws next.
  EXPECT_TRUE(f.app().scr().cursor_visible());
  EXPECT_EQ(f.now(1), std::string(80, ' '));
}

TEST(TableScreen, NewTableAsksForTheIdInUpperCase) {
  AppFixture f;
  add_all(f, {{"ADAMS", "MS ADAMS", "B", 1, "NONE"}});
  f.be.then([&] {
    EXPECT_EQ(f.row(2, 8, 65), "ENTER THE I.D. OF THE TABLE YOU WISH TO START ASSIGNING GUESTS TO");
    EXPECT_EQ(f.row(3, 8, 21), "(1 TO 10 CHARACTERS) ");
    EXPECT_EQ(f.shown().at(1, 7).ch, 0xC9);
    EXPECT_EQ(f.shown().at(4, 73).ch, 0xBC);
    EXPECT_EQ(f.shown().at(3, 30).attr, 0x70);  // the entry field
  });
  f.be.keys("head 1\r");
  f.be.then([&] {
    EXPECT_EQ(f.row(1, 7, 23), "TABLE I.D. = HEAD 1    ");
    EXPECT_EQ(f.row(20, 7, 37), "TOTAL SEATS FILLED AT THIS TABLE =  0");
    EXPECT_EQ(wp::trim_right(f.row(6, 7, 65)), "");
  });
  f.be.key(key::Esc);
  app::DEF_TABLES(f.app(), app::SeatingEntry::NewTable);
  // A new table that never got a guest leaves no trace.
  EXPECT_EQ(f.column("guests.dbf", fld::G_TBLID), std::vector<std::string>{"NONE"});
}

TEST(TableScreen, EmptyIdOrEscEndsTheNewTablePath) {
  // Two ways to give no id: Esc drops what was already typed, and an id that begins with a blank
  // counts as empty even though letters follow it.
  for (bool esc : {true, false}) {
    AppFixture f;
    if (esc)
      f.be.keys("T1").key(key::Esc);
    else
      f.be.keys(" T1\r");
    app::DEF_TABLES(f.app(), app::SeatingEntry::NewTable);  // no table screen: no further key is read
    EXPECT_TRUE(f.be.script_empty()) << esc;
  }
}

TEST(TableScreen, SeatTotalAbove99ShowsTheOverflowMark) {
  AppFixture f;
  // Both the persons of one guest and the total have two columns. 60 still fits, BAKER's 100 does
  // not, and the total of 160 does not either, so both places show the mark.
  add_all(f, {{"ADAMS", "ADAMS FAMILY", "B", 60, "T1"}, {"BAKER", "BAKER CLAN", "G", 100, "T1"}});
  f.be.then([&] {
    EXPECT_EQ(f.row(20, 7, 37), "TOTAL SEATS FILLED AT THIS TABLE = **");
    EXPECT_EQ(f.row(7, 7, 59), seat_line("BAKER CLAN", "**", "GROOM"));
  });
  f.be.key(key::Down);  // RE_DISPLAY writes the total too
  f.be.then([&] { EXPECT_EQ(f.row(20, 42, 2), "**"); });
  f.be.key(key::Esc);
  app::DEF_TABLES(f.app(), app::SeatingEntry::ExistingTable);
}

// ---------------------------------------------------------------------------
// Scrolling

TEST(TableScreen, FourteenGuestsScrollDownToTheLastLineAndBack) {
  AppFixture f;
  add_all(f, fourteen());
  auto window = [](int first, int last) {
    std::vector<std::string> rows;
    for (int i = first; i <= last; ++i) {
      std::string n = (i < 10 ? "G0" : "G") + std::to_string(i);
      rows.push_back(seat_line("GUEST " + n, " 1", "BRIDE"));
    }
    // Short windows are filled up with empty rows: window(13, 14) gives two guest lines and eleven
    // "", the same shape list_rows() returns.
    rows.resize(13, "");
    return rows;
  };
  // Press key the given number of times, then expect guests first to last on the screen. The steps
  // run in one session, so each starts from the window the step before it left.
  struct Step {
    int key, times, first, last;
  };
  // The first step presses nothing and checks the opening window. From there the top line goes 1,
  // 2, 13, 14 and stays at 14 for three more Downs, then back over 13 and 2 to 1, where two more
  // Ups change nothing. Scrolling down does not stop at a full window: it goes on until the last
  // guest stands alone.
  const Step steps[] = {
      {0, 0, 1, 13},          {key::Down, 1, 2, 14}, {key::Down, 11, 13, 14}, {key::Down, 1, 14, 14},
      {key::Down, 3, 14, 14},  // Down with the last line alone moves no further
      {key::Up, 1, 13, 14},   {key::Up, 11, 2, 14},  {key::Up, 1, 1, 13},     {key::Up, 2, 1, 13},
  };
  for (const Step& s : steps) {
    for (int i = 0; i < s.times; ++i) f.be.key(s.key);
    // The step is copied into the check because the check runs inside DEF_TABLES, after this loop
    // has ended. f and window live until the call returns, so references to them are fine.
    f.be.then([&, s] { EXPECT_EQ(list_rows(f), window(s.first, s.last)) << s.first << ".." << s.last; });
  }
  f.be.key(key::Esc);
  app::DEF_TABLES(f.app(), app::SeatingEntry::ExistingTable);
}

// ---------------------------------------------------------------------------
// Seating a guest (A)

TEST(AddName, WithoutGuestRecordsAReturnsToTheSameScreen) {
  AppFixture f;
  f.be.keys("T1\r");
  f.be.then([&] { EXPECT_EQ(f.row(1, 7, 15), "TABLE I.D. = T1"); });
  // With no guest record there is nothing to choose from, so A has to come back by itself: no key
  // is queued to close a list or a message. The small letter works like the capital.
  f.be.keys("a");
  f.be.then([&] {
    EXPECT_EQ(f.row(1, 7, 15), "TABLE I.D. = T1");
    EXPECT_EQ(f.row(20, 7, 37), "TOTAL SEATS FILLED AT THIS TABLE =  0");
    EXPECT_EQ(f.row(23, 0, 11), "ESC = Abort");
  });
  f.be.key(key::Esc);
  app::DEF_TABLES(f.app(), app::SeatingEntry::NewTable);
}

TEST(AddName, TheGuestListAndItsLayout) {
  struct Case {
    int guests;
    int top, bottom, list_top, list_bottom;
    bool bar;
  };
  // The box grows with the list: list_top is top + 5 and list_bottom is bottom - 1 in each case.
  // Two guests take rows 13 and 14, eleven take 8 to 18, twelve take 7 to 18. From twelve on the
  // scroll bar is drawn, although those twelve still fit their rows.
  const Case cases[] = {{2, 8, 15, 13, 14, false}, {11, 3, 19, 8, 18, false}, {12, 2, 19, 7, 18, true}};
  for (const Case& c : cases) {
    AppFixture f;
    std::vector<Guest> v;
    // Numbering from 10 keeps the last names at two digits, so name order is the order of i and F0
    // comes first in the list.
    for (int i = 0; i < c.guests; ++i)
      v.push_back({"L" + std::to_string(10 + i), "F" + std::to_string(i), "G", 2, "NONE"});
    // One guest sits at another table. The list offers every guest, seated or not, and its
    // assignment column tells them apart: OTHER for this one, NONE for the rest.
    v[0].tblid = "OTHER";
    add_all(f, v);
    f.be.keys("T1\r").keys("A");
    f.be.then([&, c] {
      const auto& s = f.shown();
      EXPECT_EQ(s.at(21, 1).ch, 0xDA) << c.guests;
      EXPECT_EQ(f.row(22, 3, 74),
                "USE THE \x18\x19 PgUp PgDn KEYS THEN PRESS ENTER TO SELECT A GUEST, OR PRESS Esc");
      EXPECT_EQ(s.at(c.top, 1).ch, 0xC9);
      EXPECT_EQ(s.at(c.top + 4, 40).ch, 0xCD);
      EXPECT_EQ(s.at(c.bottom, 1).ch, 0xC8);
      EXPECT_EQ(f.row(c.top + 1, 11, 38), "                                GUESTS");
      EXPECT_EQ(f.row(c.top + 3, 11, 68),
                "GUESTS FORMAL NAME(S)           ASSIGNMENT  OF GUESTS    AFFILIATION");
      std::string count = "THERE ARE " + std::to_string(c.guests) + " GUEST RECORDS";
      EXPECT_EQ(f.row(c.bottom, 27, static_cast<int>(count.size())), count);
      // The line starts at column 2 with a name 40 wide and 2 blanks, which puts the assignment at
      // column 44, where the next row is checked too. In all 40 + 2 + 10 + 4 + 2 + 10 + 5 = 73
      // characters.
      EXPECT_EQ(f.row(c.list_top, 2, 73), wp::pad_right("F0", 40) + "  " + "OTHER     " + "    " + " 2" +
                                              std::string(10, ' ') + "GROOM");
      EXPECT_EQ(f.row(c.list_top + 1, 2, 12), "F1          ");
      EXPECT_EQ(f.row(c.list_top + 1, 44, 10), "NONE      ");
      std::string last = "F" + std::to_string(c.list_bottom - c.list_top);
      EXPECT_EQ(f.row(c.list_bottom, 2, static_cast<int>(last.size())), last);
      // Compares two truth values: the right side of the box shows at column 79 exactly when there
      // is no scroll bar, as the bar takes the place of that side.
      EXPECT_EQ(s.at(c.list_bottom, 79).ch == 0xBA, !c.bar) << "scroll bar column";
    });
    f.be.key(key::Esc);
    f.be.then([&] { EXPECT_EQ(f.row(20, 7, 37), "TOTAL SEATS FILLED AT THIS TABLE =  0"); });
    f.be.key(key::Esc);
    app::DEF_TABLES(f.app(), app::SeatingEntry::NewTable);
  }
}

TEST(AddName, SeatingIsWrittenAtOnceAndAppendedAtTheEnd) {
  AppFixture f;
  add_all(f, {{"ADAMS", "MS ADAMS", "B", 1, "NONE"},
              {"BAKER", "MR BAKER", "G", 2, "NONE"},
              {"CLARK", "MR CLARK", " ", 4, "NONE"}});
  // Name order in the list: ADAMS, BAKER, CLARK.  Seat CLARK, then ADAMS.
  f.be.keys("T9\r").keys("A").key(key::End).key(key::Enter);
  f.be.then([&] {
    EXPECT_EQ(f.row(6, 7, 58), seat_line("MR CLARK", " 4", "NONE"));
    EXPECT_EQ(f.row(20, 42, 2), " 4");
    // Already in the guest table on disk, before the table edit ends.
    std::string bytes = file_bytes(f.dir.file("guests.dbf"));
    // The id field is ten characters wide, so the search text carries its eight blanks. The check
    // runs while the table screen is still open, which is what shows that the seating does not
    // wait for Esc.
    EXPECT_NE(bytes.find("T9        "), std::string::npos);
  });
  // The list opens where the last choice left it (CLARK): Home for ADAMS.
  f.be.keys("a").key(key::Home).key(key::Enter);
  f.be.then([&] {
    EXPECT_EQ(f.row(7, 7, 59), seat_line("MS ADAMS", " 1", "BRIDE"));
    EXPECT_EQ(f.row(20, 42, 2), " 5");
  });
  f.be.key(key::Esc);
  app::DEF_TABLES(f.app(), app::SeatingEntry::NewTable);
  EXPECT_EQ(ids_by_name(f),
            (std::map<std::string, std::string>{{"ADAMS", "T9"}, {"BAKER", "NONE"}, {"CLARK", "T9"}}));
}

TEST(AddName, AGuestAlreadyAtTheTableIsRefused) {
  AppFixture f;
  add_all(f, {{"ADAMS", "MS ADAMS", "B", 1, "T1"}, {"BAKER", "MR BAKER", "G", 2, "NONE"}});
  // The guest list opens on its first entry, ADAMS, who is already at T1, so Enter alone makes the
  // refused choice.
  f.be.keys("A").key(key::Enter);
  f.be.then([&] {
    EXPECT_EQ(f.row(12, 1, 79),
              "THE GUEST YOU CHOSE IS ALREADY SITTING AT THIS TABLE. PRESS ANY KEY TO CONTINUE");
    EXPECT_EQ(f.shown().at(12, 1).attr, 0x1B);
  });
  // Any key clears the message. After it the table has to be unchanged: ADAMS listed once and a
  // total of 1, not 2.
  f.be.keys("x");
  f.be.then([&] {
    EXPECT_EQ(f.row(6, 7, 59), seat_line("MS ADAMS", " 1", "BRIDE"));
    EXPECT_EQ(wp::trim_right(f.row(7, 7, 65)), "");
    EXPECT_EQ(f.row(20, 42, 2), " 1");
  });
  f.be.key(key::Esc);
  app::DEF_TABLES(f.app(), app::SeatingEntry::ExistingTable);
}

// Two guests whose lines look the same are two guests: both can be seated.
TEST(AddName, GuestsWithTheSameLineAreSeatedBoth) {
  AppFixture f;
  add_all(f, {{"SMITH", "MR AND MRS SMITH", "B", 2, "T1"}, {"SMYTHE", "MR AND MRS SMITH", "B", 2, "NONE"}});
  // Name order: SMITH (already at T1), SMYTHE.
  f.be.keys("A").key(key::Down).key(key::Enter);
  f.be.then([&] {
    EXPECT_EQ(f.row(6, 7, 59), seat_line("MR AND MRS SMITH", " 2", "BRIDE"));
    EXPECT_EQ(f.row(7, 7, 59), seat_line("MR AND MRS SMITH", " 2", "BRIDE"));
    EXPECT_EQ(f.row(20, 42, 2), " 4");
  });
  f.be.key(key::Esc);
  app::DEF_TABLES(f.app(), app::SeatingEntry::ExistingTable);
  EXPECT_EQ(ids_by_name(f), (std::map<std::string, std::string>{{"SMITH", "T1"}, {"SMYTHE", "T1"}}));
}

TEST(AddName, SeatingAGuestOfAnotherTableMovesItAndTheOtherTableGoes) {
  AppFixture f;
  add_all(f, {{"ADAMS", "MS ADAMS", "B", 1, "T1"},
              {"BAKER", "MR BAKER", "G", 2, "T2"},
              {"CLARK", "MR CLARK", " ", 1, "NONE"}});
  // BAKER, second by name, is taken from T2 without a question. As he was the one guest there and
  // T2 has no row in a table file, no record holds that id any more.
  f.be.keys("T3\r").keys("A").key(key::Down).key(key::Enter).key(key::Esc);
  app::DEF_TABLES(f.app(), app::SeatingEntry::NewTable);
  EXPECT_EQ(ids_by_name(f),
            (std::map<std::string, std::string>{{"ADAMS", "T1"}, {"BAKER", "T3"}, {"CLARK", "NONE"}}));

  // T2 is gone: the table choice offers T1 and T3 only.
  f.be.then([&] {
    EXPECT_EQ(f.row(12, 32, 10), "T1        ");
    EXPECT_EQ(f.row(13, 32, 10), "T3        ");
    EXPECT_EQ(f.row(10, 32, 16), "TABLE IDENTIFIER");
  });
  f.be.key(key::Esc);
  app::DEF_TABLES(f.app(), app::SeatingEntry::ExistingTable);
}

// The 101st guest record: a table holds at most 100; A says so and leaves
// everything as it was.
TEST(AddName, AHundredAndFirstGuestIsRefusedWithAMessage) {
  AppFixture f;
  std::vector<Guest> v;
  for (int i = 0; i < 100; ++i) v.push_back({"S" + std::to_string(100 + i), "SEATED", "B", 1, "BIG"});
  // The seated guests are S100 to S199, so ZZ sorts behind them all and End finds this one in the
  // guest list.
  v.push_back({"ZZ", "LATE GUEST", "G", 1, "NONE"});
  add_all(f, v);
  f.be.then([&] { EXPECT_EQ(f.row(20, 42, 2), "**"); });
  // The limit is checked before the guest list is opened: the message comes right after A, with no
  // guest chosen.
  f.be.keys("A");
  f.be.then([&] {
    EXPECT_EQ(f.row(12, 1, 67), "THIS TABLE ALREADY HAS 100 GUEST RECORDS. PRESS ANY KEY TO CONTINUE");
    EXPECT_EQ(f.shown().at(12, 1).attr, 0x1B);
  });
  f.be.key(key::Enter);
  f.be.then([&] { EXPECT_EQ(f.row(1, 7, 16), "TABLE I.D. = BIG"); });
  // Unseating one makes room again.
  f.be.keys("D").key(key::Enter).keys("A").key(key::End).key(key::Enter);
  f.be.then([&] { EXPECT_EQ(f.row(18, 7, 10), "LATE GUEST"); });
  f.be.key(key::Esc);
  app::DEF_TABLES(f.app(), app::SeatingEntry::ExistingTable);
  auto ids = ids_by_name(f);
  EXPECT_EQ(ids["ZZ"], "BIG");
  EXPECT_EQ(ids["S100"], "NONE");
  // 100 seated, less S100, plus ZZ. The map holds 101 guests, so S100 is the one that is left out.
  EXPECT_EQ(std::count_if(ids.begin(), ids.end(), [](auto& p) { return p.second == "BIG"; }), 100);
}

TEST(AddName, ATableWrittenWithMoreThan100GuestsListsTheFirst100AndSaysSo) {
  AppFixture f;
  std::vector<Guest> v;
  for (int i = 0; i < 102; ++i)
    v.push_back({"S" + std::to_string(100 + i), "SEATED " + std::to_string(i), "B", 0, "BIG"});
  // All other guests count 0 persons, and this one, S201, is the 102nd by name and so beyond the
  // 100 that are listed. A total of 7 can therefore come from this unlisted record alone.
  v[101].number = 7;
  add_all(f, v);
  f.be.then([&] {
    EXPECT_EQ(f.row(12, 1, 74), "THIS TABLE HAS MORE THAN 100 GUEST RECORDS, ONLY THE FIRST 100 ARE LISTED.");
    EXPECT_EQ(f.row(13, 1, 25), "PRESS ANY KEY TO CONTINUE");
  });
  f.be.key(key::Enter);
  // The unlisted guests' seats still count.
  f.be.then([&] { EXPECT_EQ(f.row(20, 42, 2), " 7"); });
  f.be.keys("D");
  // The list of D counts the entries it holds, 100, and not the 102 records that carry the table's
  // id.
  f.be.then([&] { EXPECT_EQ(f.row(19, 27, 27), "THERE ARE 100 GUEST RECORDS"); });
  f.be.key(key::Esc).key(key::Esc);
  app::DEF_TABLES(f.app(), app::SeatingEntry::ExistingTable);
  EXPECT_EQ(f.column("guests.dbf", fld::G_TBLID), std::vector<std::string>(102, "BIG"));
}

// ---------------------------------------------------------------------------
// Unseating a guest (D)

TEST(DelName, OneGuestIsUnseatedAtOnceAndTheScreenEnds) {
  AppFixture f;
  add_all(f, {{"ADAMS", "MS ADAMS", "B", 1, "T1"}, {"BAKER", "MR BAKER", "G", 2, "NONE"}});
  f.be.keys("d");
  app::DEF_TABLES(f.app(), app::SeatingEntry::ExistingTable);  // no key after D: the table screen ended
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_EQ(f.column("guests.dbf", fld::G_TBLID), (std::vector<std::string>{"NONE", "NONE"}));
}

TEST(DelName, ANewTableWithoutGuestsEndsToo) {
  AppFixture f;
  f.be.keys("T1\r").keys("D");
  app::DEF_TABLES(f.app(), app::SeatingEntry::NewTable);
  EXPECT_TRUE(f.be.script_empty());
}

TEST(DelName, TheListShowsTheFillerLinesAndRemovesTheChosenGuest) {
  AppFixture f;
  add_all(f, {{"ADAMS", "MS ADAMS", "B", 1, "T1"},
              {"BAKER", "MR BAKER", "G", 2, "T1"},
              {"CLARK", "MR CLARK", " ", 4, "T1"}});
  // R = 3: T = 8, B = 15, list rows 12 to 14 from column 8.
  f.be.keys("D");
  f.be.then([&] {
    const auto& s = f.shown();
    EXPECT_EQ(s.at(0, 0).ch, 0xC9);
    EXPECT_EQ(s.at(24, 79).ch, 0xBC);
    EXPECT_EQ(s.at(8, 6).ch, 0xC9);
    EXPECT_EQ(s.at(11, 30).ch, 0xCD);
    EXPECT_EQ(s.at(15, 72).ch, 0xBC);
    EXPECT_EQ(f.row(9, 7, 61), "                                         NUMBER       GUESTS ");
    EXPECT_EQ(f.row(15, 27, 25), "THERE ARE 3 GUEST RECORDS");
    EXPECT_EQ(f.row(12, 8, 8), "MS ADAMS");
    EXPECT_EQ(f.row(14, 8, 8), "MR CLARK");
  });
  // Past the last guest come the blank filler lines; choosing one does nothing.
  f.be.key(key::Down).key(key::Down).key(key::Down);
  f.be.then([&] {
    EXPECT_EQ(f.row(14, 8, 64), std::string(64, ' '));
    EXPECT_EQ(f.shown().at(14, 8).attr, 0x70);
  });
  f.be.key(key::Enter);
  // Choosing the filler must leave the seats alone: 1 + 2 + 4 = 7.
  f.be.then([&] { EXPECT_EQ(f.row(20, 42, 2), " 7"); });
  // Remove BAKER (the middle one).
  f.be.keys("D").key(key::Down).key(key::Enter);
  f.be.then([&] {
    EXPECT_EQ(f.row(6, 7, 8), "MS ADAMS");
    EXPECT_EQ(f.row(7, 7, 8), "MR CLARK");
    EXPECT_EQ(wp::trim_right(f.row(8, 7, 65)), "");
    EXPECT_EQ(f.row(20, 42, 2), " 5");
  });
  // Esc in the list changes nothing.
  f.be.keys("D").key(key::Esc);
  f.be.then([&] { EXPECT_EQ(f.row(20, 42, 2), " 5"); });
  f.be.key(key::Esc);
  app::DEF_TABLES(f.app(), app::SeatingEntry::ExistingTable);
  EXPECT_EQ(ids_by_name(f),
            (std::map<std::string, std::string>{{"ADAMS", "T1"}, {"BAKER", "NONE"}, {"CLARK", "T1"}}));
}

TEST(DelName, RemovingTheLastOfFourteenKeepsTheWindowStart) {
  AppFixture f;
  add_all(f, fourteen());
  // Window 2..14, then remove entry 14 (the last): window 2..13.
  f.be.key(key::Down).keys("D");
  for (int i = 0; i < 13; ++i) f.be.key(key::Down);
  f.be.key(key::Enter);
  f.be.then([&] {
    EXPECT_EQ(f.row(6, 7, 9), "GUEST G02");
    EXPECT_EQ(f.row(17, 7, 9), "GUEST G13");
    EXPECT_EQ(wp::trim_right(f.row(18, 7, 65)), "");
  });
  // Remove entry 1 (not the last): the window shows the last 13.
  f.be.keys("D").key(key::Enter);
  f.be.then([&] {
    EXPECT_EQ(f.row(6, 7, 9), "GUEST G02");
    EXPECT_EQ(f.row(17, 7, 9), "GUEST G13");
  });
  f.be.key(key::Esc);
  app::DEF_TABLES(f.app(), app::SeatingEntry::ExistingTable);
  auto ids = ids_by_name(f);
  EXPECT_EQ(ids["G01"], "NONE");
  EXPECT_EQ(ids["G14"], "NONE");
  EXPECT_EQ(ids["G07"], "T1");
}

// ---------------------------------------------------------------------------
// Renaming (R)

TEST(Rename, ChangesEveryGuestOfTheTableOnly) {
  AppFixture f;
  // The guests of T1 are mixed with one of T2 and one without a table, so the rename has to reach
  // all three records and pass over those between them.
  add_all(f, {{"ADAMS", "MS ADAMS", "B", 1, "T1"},
              {"BAKER", "MR BAKER", "G", 2, "T2"},
              {"CLARK", "MR CLARK", " ", 4, "T1"},
              {"DAVIS", "MS DAVIS", " ", 1, "NONE"},
              {"EVANS", "MR EVANS", " ", 1, "T1"}});
  f.be.key(key::Enter);  // T1 is the first of the two tables
  f.be.keys("R");
  f.be.then([&] {
    EXPECT_EQ(f.row(2, 9, 63), "ENTER THE NEW I.D. FOR THE TABLE YOU ARE CURRENTLY WORKING WITH");
    EXPECT_EQ(f.row(3, 9, 21), "(1 TO 10 CHARACTERS) ");
    EXPECT_EQ(f.shown().at(1, 8).ch, 0xC9);
    EXPECT_EQ(f.shown().at(4, 72).ch, 0xBC);
    // The cursor is visible while the id is typed and hidden again once the table screen is back.
    EXPECT_TRUE(f.shown().cursor_visible());
    EXPECT_EQ(f.shown().cursor_row(), 3);
    EXPECT_EQ(f.shown().cursor_col(), 31);
  });
  f.be.keys("head\r");
  f.be.then([&] {
    EXPECT_EQ(f.row(1, 7, 27), "TABLE I.D. = HEAD" + std::string(10, ' '));
    EXPECT_EQ(f.row(6, 7, 8), "MS ADAMS");
    EXPECT_FALSE(f.shown().cursor_visible());
  });
  f.be.key(key::Esc);
  app::DEF_TABLES(f.app(), app::SeatingEntry::ExistingTable);
  EXPECT_EQ(
      ids_by_name(f),
      (std::map<std::string, std::string>{
          {"ADAMS", "HEAD"}, {"BAKER", "T2"}, {"CLARK", "HEAD"}, {"DAVIS", "NONE"}, {"EVANS", "HEAD"}}));
}

TEST(Rename, AnIdInUseOrAnEmptyIdLeavesTheTableAsItWas) {
  struct Case {
    const char* typed;
    bool message;
  };
  // The table's own id counts as in use, like any other. "t2" shows that the comparison comes
  // after the change to capitals, and "NONE" is taken because CLARK's record holds it. An empty
  // id, or one that begins with a blank, ends the question without a message.
  const Case cases[] = {{"T1\r", true}, {"t2\r", true}, {"NONE\r", true}, {"\r", false}, {" X\r", false}};
  for (const Case& c : cases) {
    AppFixture f;
    add_all(f, {{"ADAMS", "MS ADAMS", "B", 1, "T1"},
                {"BAKER", "MR BAKER", "G", 2, "T2"},
                {"CLARK", "MR CLARK", " ", 4, "NONE"}});
    f.be.key(key::Enter).keys("R").keys(c.typed);
    if (c.message) {
      f.be.then([&, c] {
        const auto& s = f.shown();
        EXPECT_EQ(f.row(12, 11, 59), "THE NAME YOU ENTERED ALREADY EXISTS! ENTER A DIFFERENT NAME")
            << c.typed;
        EXPECT_EQ(f.row(13, 11, 25), "PRESS ANY KEY TO CONTINUE");
        EXPECT_EQ(s.at(11, 10).ch, 0xC9);
        EXPECT_EQ(s.at(14, 71).ch, 0xBC);
      });
      // Only the message waits for a key. In the other cases a key queued here would go to the
      // table screen instead.
      f.be.keys(" ");
    }
    f.be.then([&, c] {
      EXPECT_EQ(f.row(1, 7, 27), "TABLE I.D. = T1" + std::string(12, ' ')) << c.typed;
      EXPECT_EQ(f.row(6, 7, 8), "MS ADAMS");
      EXPECT_EQ(f.row(23, 0, 3), "ESC");
    });
    f.be.key(key::Esc);
    app::DEF_TABLES(f.app(), app::SeatingEntry::ExistingTable);
    EXPECT_EQ(ids_by_name(f),
              (std::map<std::string, std::string>{{"ADAMS", "T1"}, {"BAKER", "T2"}, {"CLARK", "NONE"}}))
        << c.typed;
  }
}

TEST(Rename, ANewTableWithoutGuestsTakesTheNewIdForItsFirstGuest) {
  AppFixture f;
  add_all(f, {{"ADAMS", "MS ADAMS", "B", 1, "NONE"}});
  // No record carries T1 yet, so the rename has nothing to change in the file and the new id is
  // kept for the open screen alone. Seating ADAMS is what first writes it, and it has to be T7.
  f.be.keys("T1\r").keys("R").keys("T7\r").keys("A").key(key::Enter).key(key::Esc);
  app::DEF_TABLES(f.app(), app::SeatingEntry::NewTable);
  EXPECT_EQ(f.column("guests.dbf", fld::G_TBLID), std::vector<std::string>{"T7"});
}

// ---------------------------------------------------------------------------
// The entry paths' messages and the table choice

TEST(NewTable, AnIdInUseIsRefused) {
  struct Case {
    std::vector<Guest> guests;
    const char* typed;
  };
  const Case cases[] = {
      {{{"ADAMS", "MS ADAMS", "B", 1, "T1"}}, "t1\r"},
      // "NONE" is the id of the unseated guests.
      {{{"ADAMS", "MS ADAMS", "B", 1, "T1"}, {"BAKER", "MR BAKER", "G", 2, "NONE"}}, "none\r"},
  };
  for (const Case& c : cases) {
    AppFixture f;
    add_all(f, c.guests);
    f.be.keys(c.typed);
    f.be.then([&, c] {
      EXPECT_EQ(f.row(12, 6, 69), "THE TABLE YOU CHOSE ALREADY EXISTS, SELECT THE EXISTING TABLE OPTION.")
          << c.typed;
      EXPECT_EQ(f.row(13, 6, 25), "PRESS ANY KEY TO CONTINUE");
      EXPECT_EQ(f.shown().at(12, 6).attr, 0x1B);
      EXPECT_FALSE(f.shown().cursor_visible());
    });
    // A refused new id ends the whole edit after this key, whereas a refused rename returns to the
    // table screen.
    f.be.keys("x");
    app::DEF_TABLES(f.app(), app::SeatingEntry::NewTable);  // the table edit ends after the key
    EXPECT_TRUE(f.be.script_empty());
  }
}

TEST(ExistingTable, WithoutTablesOrOnAFillerEntrySaysSo) {
  struct Case {
    std::vector<Guest> guests;
    std::vector<int> keys;
  };
  // No guests at all; guests whose ids all begin with NONE, where even "NONEXX" is not offered as
  // a table; and two real tables where End moves past them to a filler entry. The third case gets
  // the same message as the first two, but only after Enter.
  const Case cases[] = {
      {{}, {}},
      {{{"ADAMS", "MS ADAMS", "B", 1, "NONE"}, {"BAKER", "MR BAKER", "G", 2, "NONEXX"}}, {}},
      {{{"ADAMS", "MS ADAMS", "B", 1, "T1"}, {"BAKER", "MR BAKER", "G", 2, "T2"}}, {key::End, key::Enter}},
  };
  for (const Case& c : cases) {
    AppFixture f;
    add_all(f, c.guests);
    for (int k : c.keys) f.be.key(k);
    f.be.then([&] {
      EXPECT_EQ(f.row(12, 3, 74),
                "NO TABLES ASSIGNED, SELECT THE NEW TABLE OPTION. PRESS ANY KEY TO CONTINUE");
      EXPECT_EQ(f.shown().at(12, 3).attr, 0x1B);
    });
    f.be.keys("x");
    app::DEF_TABLES(f.app(), app::SeatingEntry::ExistingTable);
    EXPECT_TRUE(f.be.script_empty());
  }
}

TEST(ExistingTable, TheChoiceListLayoutAndEsc) {
  struct Case {
    int tables;
    int top, bottom, list_top, list_bottom;
    bool bar;
  };
  // Here list_top is top + 3 and list_bottom is bottom - 1. Two tables take rows 12 and 13,
  // fourteen take 6 to 19, and fifteen take 4 to 18 and bring in the scroll bar.
  const Case cases[] = {{2, 9, 14, 12, 13, false}, {14, 3, 20, 6, 19, false}, {15, 1, 19, 4, 18, true}};
  for (const Case& c : cases) {
    AppFixture f;
    std::vector<Guest> v;
    for (int i = 0; i < c.tables; ++i)
      v.push_back({"L" + std::to_string(i), "F", "B", 1, "T" + std::to_string(10 + i)});
    add_all(f, v);
    f.be.then([&, c] {
      const auto& s = f.shown();
      EXPECT_EQ(s.at(0, 0).ch, 0xC9) << c.tables;
      EXPECT_EQ(s.at(21, 1).ch, 0xDA);
      EXPECT_EQ(f.row(22, 4, 73),
                "USE THE \x18\x19 PgUp PgDn KEYS THEN PRESS ENTER TO SELECT A NAME, OR PRESS Esc");
      EXPECT_EQ(s.at(c.top, 31).ch, 0xC9);
      EXPECT_EQ(s.at(c.top + 2, 40).ch, 0xCD);
      EXPECT_EQ(s.at(c.bottom, 48).ch, 0xBC);
      EXPECT_EQ(f.row(c.top + 1, 32, 16), "TABLE IDENTIFIER");
      EXPECT_EQ(f.row(c.list_top, 32, 16), "T10             ");
      std::string last = c.list_bottom - c.list_top + 1 <= c.tables
                             ? "T" + std::to_string(10 + c.list_bottom - c.list_top)
                             : "XXXXXXXXXX";
      EXPECT_EQ(f.row(c.list_bottom, 32, static_cast<int>(last.size())), last);
      EXPECT_EQ(s.at(c.list_top, 48).ch == 0xBA, !c.bar);
    });
    f.be.key(key::Esc);
    app::DEF_TABLES(f.app(), app::SeatingEntry::ExistingTable);  // Esc ends the edit silently
    EXPECT_TRUE(f.be.script_empty());
  }
}

// More than 100 tables: every id stays in the list, so each can be edited.
TEST(ExistingTable, MoreThan100TablesAreAllOffered) {
  AppFixture f;
  std::vector<Guest> v;
  for (int i = 0; i < 105; ++i)
    v.push_back({"L" + std::to_string(i), "F" + std::to_string(i), "B", 1, "T" + std::to_string(100 + i)});
  add_all(f, v);
  // The ids run from T100 to T204. With this many tables End lands on a real id, the last one,
  // where a short list would end in filler entries.
  f.be.key(key::End);
  f.be.then([&] { EXPECT_EQ(f.row(18, 32, 4), "T204"); });
  f.be.key(key::Enter);
  f.be.then([&] {
    EXPECT_EQ(f.row(1, 7, 17), "TABLE I.D. = T204");
    EXPECT_EQ(f.row(6, 7, 4), "F104");
  });
  f.be.key(key::Esc);
  app::DEF_TABLES(f.app(), app::SeatingEntry::ExistingTable);
}

TEST(ExistingTable, TheChosenTableOpens) {
  AppFixture f;
  add_all(f, {{"ADAMS", "MS ADAMS", "B", 1, "T2"},
              {"BAKER", "MR BAKER", "G", 2, "T1"},
              {"CLARK", "MR CLARK", " ", 4, "T2"}});
  // The choice list is in id order and not in the order the guests were added: T1 comes first
  // although ADAMS of T2 is the first record, so Down is needed for T2. Its total is 1 + 4 = 5.
  f.be.key(key::Down).key(key::Enter);
  f.be.then([&] {
    EXPECT_EQ(f.row(1, 7, 15), "TABLE I.D. = T2");
    EXPECT_EQ(f.row(6, 7, 8), "MS ADAMS");
    EXPECT_EQ(f.row(7, 7, 8), "MR CLARK");
    EXPECT_EQ(f.row(20, 42, 2), " 5");
  });
  f.be.key(key::Esc);
  app::DEF_TABLES(f.app(), app::SeatingEntry::ExistingTable);
}

// ---------------------------------------------------------------------------
// The guest listing (L)

TEST(TableScreen, ListingComesGroupedByTableAndReturnsToTheScreen) {
  AppFixture f;
  add_all(f, {{"ADAMS", "MS ADAMS", "B", 1, "T2"},
              {"BAKER", "MR BAKER", "G", 2, "T1"},
              {"CLARK", "MR CLARK", " ", 4, "NONE"}});
  f.be.key(key::Enter).keys("L");  // T1
  f.be.then([&] {
    EXPECT_EQ(f.row(2, 1, 21), "GUESTS FORMAL NAME(S)");
    // By table id: NONE, T1, T2.
    EXPECT_EQ(f.row(5, 0, 8), "MR CLARK");
    EXPECT_EQ(f.row(6, 0, 8), "MR BAKER");
    EXPECT_EQ(f.row(7, 0, 8), "MS ADAMS");
  });
  f.be.key(key::Enter);
  f.be.then([&] {
    EXPECT_EQ(f.row(1, 7, 15), "TABLE I.D. = T1");
    EXPECT_EQ(f.row(6, 7, 8), "MR BAKER");
  });
  // The table screen still works in the tables order afterwards.
  f.be.keys("A").key(key::Enter);  // ADAMS (first by name) moves here
  f.be.then([&] { EXPECT_EQ(f.row(7, 7, 8), "MS ADAMS"); });
  f.be.key(key::Esc);
  app::DEF_TABLES(f.app(), app::SeatingEntry::ExistingTable);
}

}  // namespace

// ---------------------------------------------------------------------------
// Tables with seats (rtables.dbf)

namespace {

// Writes rows straight into rtables.dbf, giving a table its seats without going through the entry
// screens. It has to run before DEF_TABLES is called.
void add_table_rows(AppFixture& f, const std::vector<std::tuple<std::string, int, std::string>>& rows) {
  auto t = wp::db::Table::open(f.dir.file("rtables.dbf"), true);
  for (const auto& [id, seats, note] : rows) {
    // The new record becomes the current one and the put() calls below fill it, so this must come
    // first for each row.
    t->append_blank();
    t->put(fld::T_ID, wp::Value::C(id));
    t->put(fld::T_SEATS, wp::Value::N(seats));
    t->put(fld::T_NOTE, wp::Value::C(note));
  }
  // Brings the rows into the file before the program under test opens it.
  t->flush();
}

// Eight persons at T1 (of ten seats), a household of three and one of two
// not seated.
void eight_of_ten(AppFixture& f) {
  // 4 + 4 = 8 of ten seats leaves two: DAVIS with two persons fits exactly, CLARK with three does
  // not.
  add_all(f, {{"ADAMS", "MR AND MRS ADAMS", "B", 4, "T1"},
              {"BAKER", "MR AND MRS BAKER", "G", 4, "T1"},
              {"CLARK", "THE CLARKS", "B", 3, "NONE"},
              {"DAVIS", "MR AND MRS DAVIS", "G", 2, "NONE"}});
  add_table_rows(f, {{"T1", 10, "NEAR THE DANCE FLOOR"}});
}

}  // namespace

TEST(TableSeats, TheScreenShowsPersonsAgainstSeatsAndAskBeforeGoingOver) {
  struct Case {
    const char* what;
    const char* answer;  // to the question on the household of three
    std::string clark;   // CLARK's table afterwards
    const char* seats_after;
  };
  // Seating CLARK would make 8 + 3 = 11 persons on 10 seats. After "n" the table and his record
  // stay as they were; after "Y" he is seated and the line reports the table as over-full.
  const Case cases[] = {
      {"any key but Y cancels", "n", "NONE", "8/10 SEATS"},
      {"Y seats them over", "Y", "T1", "11/10 SEATS - OVER-FULL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppFixture f;
    eight_of_ten(f);
    f.be.then([&] {
      EXPECT_EQ(f.row(20, 7, 37), "TOTAL SEATS FILLED AT THIS TABLE =  8");
      EXPECT_EQ(wp::trim_right(f.row(20, 46, 30)), "8/10 SEATS");
    });
    // The guest list in name order: ADAMS, BAKER, CLARK, DAVIS.
    f.be.keys("a").keys("cl").key(key::Enter);
    f.be.then([&] {
      EXPECT_EQ(wp::trim_right(f.row(11, 1, 79)), "THIS TABLE HAS 10 SEATS AND 8 ARE FILLED: 3 MORE DO NOT FIT.");
      EXPECT_EQ(wp::trim_right(f.row(12, 1, 79)), "ENTER Y TO SEAT THEM ANYWAY, OR PRESS ANY OTHER KEY TO CANCEL");
    });
    f.be.keys(c.answer);
    f.be.then([&] { EXPECT_EQ(wp::trim_right(f.row(20, 46, 30)), c.seats_after); });
    f.be.key(key::Esc);
    app::DEF_TABLES(f.app(), app::SeatingEntry::ExistingTable);
    EXPECT_EQ(ids_by_name(f)["CLARK"], c.clark);
  }
}

TEST(TableSeats, AHouseholdThatFitsIsSeatedWithoutAQuestionAndTheListStaysWhereItWas) {
  AppFixture f;
  eight_of_ten(f);
  // Exactly full is not over: 8 + 2 = 10 is seated with no question, so no answer is queued after
  // Enter.
  f.be.keys("a").keys("d").key(key::Enter);  // DAVIS, two persons: 10 of 10
  f.be.then([&] { EXPECT_EQ(wp::trim_right(f.row(20, 46, 30)), "10/10 SEATS"); });
  f.be.keys("a");
  f.be.then([&] {
    // The list opens on DAVIS, the entry chosen last.
    int highlighted = -1;
    // The row of DAVIS depends on the box layout, so the screen is searched for a line that has
    // both his name and the highlight attribute. -1 remains if he is listed but not highlighted.
    for (int r = 0; r < wp::kRows; ++r)
      if (f.row(r, 2, 16) == "MR AND MRS DAVIS" && f.shown().at(r, 2).attr == 0x70) highlighted = r;
    EXPECT_NE(highlighted, -1) << f.be.dump();
  });
  f.be.key(key::Esc).key(key::Esc);
  app::DEF_TABLES(f.app(), app::SeatingEntry::ExistingTable);
  EXPECT_EQ(ids_by_name(f)["DAVIS"], "T1");
}

TEST(TableSeats, ATableDefinedWithItsSeatsIsOfferedBeforeAnyoneSitsThere) {
  AppFixture f;
  add_all(f, {{"ADAMS", "MR ADAMS", "B", 1, "T1"}, {"BAKER", "MR BAKER", "G", 2, "NONE"}});
  // T1 is in both files, HEAD in rtables.dbf alone. T1 takes one entry in the choice: a single
  // Down leads from it to HEAD, which comes second although it sorts before T1.
  add_table_rows(f, {{"T1", 8, ""}, {"HEAD", 6, "HEAD TABLE"}});
  f.be.then([&] {
    std::string all;
    for (int r = 0; r < wp::kRows; ++r) all += f.row(r) + "\n";
    EXPECT_NE(all.find("HEAD      "), std::string::npos) << all;
    EXPECT_NE(all.find("T1        "), std::string::npos) << all;
  });
  f.be.key(key::Down).key(key::Enter);  // HEAD, after the tables guests sit at
  f.be.then([&] {
    EXPECT_EQ(f.row(1, 7, 23), "TABLE I.D. = HEAD      ");
    EXPECT_EQ(wp::trim_right(f.row(20, 46, 30)), "0/6 SEATS");
  });
  f.be.key(key::Esc);
  app::DEF_TABLES(f.app(), app::SeatingEntry::ExistingTable);
}

TEST(TableSeats, RenamingATableTakesItsSeatsAlong) {
  AppFixture f;
  eight_of_ten(f);
  // The seats are found by table id, so the rename has to change the row in rtables.dbf as well as
  // the guests. The unchanged 8/10 shows it on the screen, and the single id read at the end shows
  // that no T1 row stays behind.
  f.be.keys("R").keys("GARDEN\r");
  f.be.then([&] { EXPECT_EQ(wp::trim_right(f.row(20, 46, 30)), "8/10 SEATS"); });
  f.be.key(key::Esc);
  app::DEF_TABLES(f.app(), app::SeatingEntry::ExistingTable);
  EXPECT_EQ(f.column("rtables.dbf", fld::T_ID), std::vector<std::string>{"GARDEN"});
  EXPECT_EQ(ids_by_name(f)["ADAMS"], "GARDEN");
}

TEST(TableSeats, F1OnTheTableScreenListsItsKeys) {
  AppFixture f;
  eight_of_ten(f);
  f.be.key(key::F1);
  f.be.then([&] {
    std::vector<std::string> names;
    // Takes ten columns from column 14 of each row and compares them whole, so a key must stand
    // there by itself. Neither the row nor the order of the keys is checked.
    for (int r = 0; r < wp::kRows; ++r) names.push_back(wp::trim_right(f.row(r, 14, 10)));
    for (const char* k : {"A", "D", "R", "L", "Esc", "Up", "Down"})
      EXPECT_NE(std::find(names.begin(), names.end(), k), names.end()) << k << "\n" << f.be.dump();
  });
  // The first Esc closes the key list alone; the table screen is back and needs its own Esc.
  f.be.key(key::Esc);
  f.be.then([&] { EXPECT_EQ(f.row(1, 7, 23), "TABLE I.D. = T1        "); });
  f.be.key(key::Esc);
  app::DEF_TABLES(f.app(), app::SeatingEntry::ExistingTable);
}

// The reception tables' own screens: a table its guests still sit at is
// not removed; one without guests is.
TEST(TableSeats, ATableWithGuestsIsNotRemoved) {
  AppFixture f;
  add_all(f, {{"ADAMS", "MR ADAMS", "B", 1, "T1"}});
  add_table_rows(f, {{"T1", 8, ""}, {"T2", 6, ""}});
  // The list: T1, T2.  Delete T1 (refused), then T2.
  f.be.key(key::Enter);  // T1 on the form
  f.be.key(key::F2).key(key::Enter).keys("Y");
  f.be.then([&] {
    EXPECT_EQ(f.row(12, 10, 66), "GUESTS ARE SEATED AT THIS TABLE: SEAT THEM AT ANOTHER TABLE FIRST.");
  });
  f.be.keys("x");
  // F2 is not pressed again: after the refusal the choice for removal goes on, so Down and Enter
  // reach T2 and Y confirms. No guest sits there, so T2 goes and T1 is the one row left.
  f.be.key(key::Down).key(key::Enter).keys("Y");
  f.be.key(key::Esc).key(key::Esc);
  app::RTABLES_CHE(f.app(), "E");
  EXPECT_EQ(f.column("rtables.dbf", fld::T_ID), std::vector<std::string>{"T1"});
}

TEST(TableSeats, TablesAreAddedWithTheirSeats) {
  AppFixture f;
  // Id, seats and note, each ended with Enter. The id is stored in capitals. The record is saved
  // after the note, and the Esc that follows ends the adding without leaving a second row.
  f.be.keys("t1\r").keys("10\r").keys("HEAD TABLE\r");
  f.be.key(key::Esc);
  app::RTABLES_CHE(f.app(), "A");
  EXPECT_EQ(f.column("rtables.dbf", fld::T_ID), std::vector<std::string>{"T1"});
  // The program's own tables are closed before the file is opened a second time to read the stored
  // values.
  f.app().db().close_all();
  auto t = wp::db::Table::open(f.dir.file("rtables.dbf"), false);
  t->go_top();
  EXPECT_EQ(t->get(fld::T_SEATS).num, 10);
  // Character fields come back padded to their width, so the note is trimmed before it is
  // compared.
  EXPECT_EQ(wp::trim_right(t->get(fld::T_NOTE).str), "HEAD TABLE");
}

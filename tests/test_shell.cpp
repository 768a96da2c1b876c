// Start-up, settings files, main screen, status panel, pull-down menu and
// shutdown, driven on the headless backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app_fixture.h"
#include "costs/costs.h"
#include "data/dbfstack.h"
#include "data/del_record.h"
#include "data/fields.h"
#include "data/fileback.h"
#include "data/openers.h"
#include "dates/dates.h"
#include "db/memfile.h"
#include "guests/guests.h"
#include "platform/date.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "shell/shell.h"
#include "sys/alert.h"
#include "wparty/wparty.h"

namespace fld = app::fld;

namespace {

using fixture::AppFixture;
namespace fs = std::filesystem;

// Gives a date as the plain day number that the tables and the clock use, so the tests can add or
// subtract days directly.
int32_t ymd(int y, int m, int d) { return wp::date::from_ymd(y, m, d); }

// Reads the settings file from disk afresh on each call and returns the first variable whose name
// matches exactly. That shows what was really written, not what the program holds in memory. An
// empty result means the file has no such name.
std::optional<wp::Value> mem_value(const std::string& path, const std::string& name) {
  for (auto& v : wp::mem::read(path))
    if (v.name == name) return v.value;
  return std::nullopt;
}

// A data folder holds at least one of the five tables, under any case of
// its name; settings files or other files alone do not make one.
TEST(Startup, DataFolderHoldsOneOfTheTables) {
  struct Case {
    std::vector<std::string> files;
    bool data;
  };
  const Case cases[] = {
      {{}, false},
      {{"ESIZE.MEM", "PSETUP.MEM", "notes.txt", "guests.bkf"}, false},
      {{"CUSTOM.DBF"}, true},
      {{"dates.dbf"}, true},
      {{"wparty.dbt", "guests.idx"}, false},
  };
  // Each case gets its own folder, so no file is left over from the case before.
  for (const auto& c : cases) {
    fixture::TempDir dir;
    // The content is a single letter, not a real table, so a true answer can rest on the file name
    // alone. The unnamed stream closes at the end of the statement, which puts the file on disk
    // before the check.
    for (const auto& name : c.files) std::ofstream(dir.file(name)) << "x";
    EXPECT_EQ(app::is_data_folder(dir.path()), c.data) << ::testing::PrintToString(c.files);
  }
}

TEST(Startup, FirstRunWritesDefaultSettingsAndSecondRunReadsThem) {
  // The tests that pass false call prepare_run themselves, so they can look at the folder, or put
  // files in it, before the settings are read.
  AppFixture f(false);
  app::prepare_run(f.app());
  // The first run writes the envelope and printer settings but no wedding date. The missing file
  // is what later keeps the countdown off the screen.
  EXPECT_FALSE(fs::exists(f.dir.file("WEDDATE.MEM")));
  ASSERT_TRUE(fs::exists(f.dir.file("ESIZE.MEM")));
  ASSERT_TRUE(fs::exists(f.dir.file("PSETUP.MEM")));
  EXPECT_EQ(mem_value(f.dir.file("ESIZE.MEM"), "ENVELOPE_L")->num, 6.5);
  EXPECT_EQ(mem_value(f.dir.file("ESIZE.MEM"), "ENVELOPE_W")->num, 5.0);
  EXPECT_EQ(mem_value(f.dir.file("PSETUP.MEM"), "PRINTER_TY")->num, 2);
  EXPECT_EQ(mem_value(f.dir.file("PSETUP.MEM"), "PRINTER_PO")->num, 1);
  // Exactly the two printer variables are stored; a further global saved by mistake would raise
  // this count.
  EXPECT_EQ(wp::mem::read(f.dir.file("PSETUP.MEM")).size(), 2u);

  // A second run takes the files' values.
  wp::mem::write(f.dir.file("PSETUP.MEM"), {{"PRINTER_TY", wp::Value::N(1)}, {"PRINTER_PO", wp::Value::N(4)}});
  wp::mem::write(f.dir.file("WEDDATE.MEM"), {{"WEDDING_DA", wp::Value::D(ymd(2027, 6, 12))}});
  // A new App on the same folder starts with its own globals, so the values checked below can
  // reach it only through the files.
  app::App second(f.be, f.dir.path());
  app::prepare_run(second);
  EXPECT_EQ(second.g.PRINTER_PO, 4);
  EXPECT_EQ(second.g.PRINTER_TY, 1);
  EXPECT_EQ(second.g.WEDDING_DA, ymd(2027, 6, 12));
  // ESIZE.MEM was not rewritten between the runs, so the envelope length is still the default of
  // the first run.
  EXPECT_EQ(second.g.ENVELOPE_L, 6.5);
}

TEST(Startup, RunSettingsAndGlobals) {
  // The default fixture comes with the run already prepared: the test checks its settings without
  // calling prepare_run.
  AppFixture f;
  auto& a = f.app();
  EXPECT_TRUE(a.sys.set().confirm);
  EXPECT_TRUE(a.sys.set().wrap);
  EXPECT_TRUE(a.sys.set().deleted_hidden);
  EXPECT_TRUE(a.sys.set().century);
  EXPECT_TRUE(a.con().is_bound(wp::key::F10));
  // With no wedding date saved, the global starts as the fake clock's current day.
  EXPECT_EQ(a.g.WEDDING_DA, f.be.fake_clock().today());
  EXPECT_EQ(a.g.INTENSE_TE, "W/+1,0/7,1/1,,0/7");
  EXPECT_EQ(a.g.COLOR_COMP, "7+/1,0/7,1/1,,0/7");
}

TEST(Startup, DamagedSettingsFileShowsTheAlertAndDefaultUsesTheDefaults) {
  AppFixture f(false);
  {
    // The inner block closes the stream, so the short file is complete on disk before prepare_run
    // reads it.
    std::ofstream out(f.dir.file("PSETUP.MEM"), std::ios::binary);
    out << "PRINTER_PO";  // a header cut short
  }
  // The script must be queued before prepare_run, which does not return while the alert waits for
  // a key. Steps run in the order queued: this callback sees the alert on the screen, then D
  // answers it.
  f.be.then([&] {
    std::string screen = f.be.dump();
    EXPECT_NE(screen.find("PSETUP.MEM"), std::string::npos) << screen;
    EXPECT_NE(screen.find("DOS error 13"), std::string::npos) << screen;
  });
  f.be.keys("D");
  app::prepare_run(f.app());
  EXPECT_EQ(f.app().g.PRINTER_PO, 1);
  // The defaults were written as for a missing file.
  EXPECT_EQ(mem_value(f.dir.file("PSETUP.MEM"), "PRINTER_PO")->num, 1);
}

// A settings file that reads well but holds a value of the wrong type or
// out of range is damaged too: the alert names the file and the variable,
// and Default puts the defaults in place and writes them.
TEST(Startup, SettingsOfTheWrongTypeOrOutOfRangeShowTheAlert) {
  struct Case {
    const char* file;
    std::vector<wp::mem::Var> vars;
    const char* variable;
  };
  using V = wp::Value;
  // Each case spoils one variable and leaves its partner acceptable, so the alert has one name to
  // give. Ports run from 1 to 5, so 7 and 0 fall outside on either side, and 2.5 lies within the
  // range but is not a whole number. The text "2" would be a good printer type as a number but has
  // the wrong type.
  const Case cases[] = {
      {"PSETUP.MEM", {{"PRINTER_TY", V::N(2)}, {"PRINTER_PO", V::N(7)}}, "PRINTER_PO"},
      {"PSETUP.MEM", {{"PRINTER_TY", V::N(2)}, {"PRINTER_PO", V::N(0)}}, "PRINTER_PO"},
      {"PSETUP.MEM", {{"PRINTER_TY", V::N(2)}, {"PRINTER_PO", V::N(2.5)}}, "PRINTER_PO"},
      {"PSETUP.MEM", {{"PRINTER_TY", V::N(3)}, {"PRINTER_PO", V::N(1)}}, "PRINTER_TY"},
      {"PSETUP.MEM", {{"PRINTER_TY", V::C("2")}, {"PRINTER_PO", V::N(1)}}, "PRINTER_TY"},
      {"ESIZE.MEM", {{"ENVELOPE_L", V::C("9.5")}, {"ENVELOPE_W", V::N(4)}}, "ENVELOPE_L"},
      {"ESIZE.MEM", {{"ENVELOPE_L", V::N(9)}, {"ENVELOPE_W", V::L(true)}}, "ENVELOPE_W"},
  };
  for (const auto& c : cases) {
    AppFixture f(false);
    wp::mem::write(f.dir.file(c.file), c.vars);
    // The expectation inside the callback is checked only if the callback runs. The flag, tested
    // again after prepare_run, makes the case fail when no alert came up at all.
    bool alerted = false;
    f.be.then([&] {
      std::string screen = f.be.dump();
      alerted = screen.find(c.file) != std::string::npos && screen.find(c.variable) != std::string::npos &&
                screen.find("DOS error 13") != std::string::npos;
      EXPECT_TRUE(alerted) << c.file << " " << c.variable << "\n" << screen;
    });
    f.be.keys("D");
    app::prepare_run(f.app());
    EXPECT_TRUE(alerted) << c.variable;
    // All four settings are checked whichever file was bad. A damaged file is dropped whole, not
    // just its bad variable: with ENVELOPE_L 9 and ENVELOPE_W of logical type, the acceptable 9 is
    // given up too and the length becomes 6.5.
    EXPECT_EQ(f.app().g.PRINTER_PO, 1) << c.variable;
    EXPECT_EQ(f.app().g.PRINTER_TY, 2) << c.variable;
    EXPECT_EQ(f.app().g.ENVELOPE_L, 6.5) << c.variable;
    EXPECT_EQ(f.app().g.ENVELOPE_W, 5.0) << c.variable;
    // Reads back a variable from the file that was damaged, to show that the defaults were also
    // written to disk.
    if (std::string(c.file) == "PSETUP.MEM") EXPECT_EQ(mem_value(f.dir.file(c.file), "PRINTER_PO")->num, 1);
    else EXPECT_EQ(mem_value(f.dir.file(c.file), "ENVELOPE_W")->num, 5.0);
  }
}

struct CountdownCase {
  int32_t wedding, today;
  const char* line;
};

TEST(StatusPanel, CountdownLine) {
  // The count is the wedding day minus today: June 15 less June 1 gives 14, the day itself gives 0
  // and the day after gives -1, with no special wording. Across the year end, 9 days remain in
  // December 2026, 243 run from January to August and 4 in September, which makes 256.
  const CountdownCase cases[] = {
      {ymd(1991, 6, 15), ymd(1991, 6, 1),
       "YOUR WEDDING DATE IS SATURDAY JUNE 15, 1991. YOU HAVE 14 DAYS TO GO."},
      {ymd(1991, 6, 15), ymd(1991, 6, 15),
       "YOUR WEDDING DATE IS SATURDAY JUNE 15, 1991. YOU HAVE 0 DAYS TO GO."},
      {ymd(1991, 6, 15), ymd(1991, 6, 16),
       "YOUR WEDDING DATE IS SATURDAY JUNE 15, 1991. YOU HAVE -1 DAYS TO GO."},
      {ymd(2027, 9, 4), ymd(2026, 12, 22),
       "YOUR WEDDING DATE IS SATURDAY SEPTEMBER 4, 2027. YOU HAVE 256 DAYS TO GO."},
  };
  for (const auto& c : cases) EXPECT_EQ(app::countdown_line(c.wedding, c.today), c.line);
}

TEST(StatusPanel, CountdownIsCentredWithTheHalfColumnDropped) {
  AppFixture f;
  f.be.fake_clock().set(ymd(1991, 6, 1));
  wp::mem::write(f.dir.file("WEDDATE.MEM"), {{"WEDDING_DA", wp::Value::D(ymd(1991, 6, 15))}});
  app::CHECK_WDAT(f.app());
  std::string line = "YOUR WEDDING DATE IS SATURDAY JUNE 15, 1991. YOU HAVE 14 DAYS TO GO.";
  // The column expected below follows from this length, so a changed text stops the test here
  // instead of giving a puzzling mismatch on the screen.
  ASSERT_EQ(line.size(), 68u);
  // The line is centred on 79 columns: (79 - 68) / 2 is 5.5, and dropping the half puts the text
  // at column 5.
  EXPECT_EQ(f.now(14, 5, 68), line);
  EXPECT_EQ(f.app().scr().at(14, 5).attr, 0x1E);  // yellow on blue
  // The main screen was not drawn in this test, so the cells left of the text are blanks and not
  // shading.
  EXPECT_EQ(f.now(14, 0, 5), std::string(5, ' '));
}

TEST(StatusPanel, NoWeddingDateFileShowsNoCountdown) {
  AppFixture f;
  app::draw_main_screen(f.app());
  // Row 14 keeps the shading character from column 1 to 78; columns 0 and 79 belong to the frame.
  EXPECT_EQ(f.now(14, 1, 78), std::string(78, '\xB1'));
}

TEST(StatusPanel, NearDatesCountTodayAndSevenDaysAheadOnly) {
  AppFixture f;
  int32_t today = f.be.fake_clock().today();
  {
    auto t = wp::db::Table::open(f.dir.file("dates.dbf"));
    // The window includes both ends: today (0), 3 and 7 days ahead count, while 8 days ahead and
    // yesterday (-1) do not, which gives 3.
    for (int offset : {0, 7, 8, -1, 3}) {
      t->append_blank();
      t->put(fld::D_DATE, wp::Value::D(today + offset));
    }
    t->append_blank();  // an empty date is never near
    t->put(fld::D_DATE, wp::Value::D(0));
    // Writes the records out before the table is dropped at the end of the block, so that drawing
    // the screen finds them in the file.
    t->flush();
  }
  app::draw_main_screen(f.app());
  EXPECT_EQ(f.app().g.PENDING_DA, 3);
  std::string reminder = "YOU HAVE 3 IMPORTANT DATE(S) WITHIN THE NEXT 7 DAYS. PRESS F9 TO VIEW THEM";
  EXPECT_EQ(f.now(15, 3, static_cast<int>(reminder.size())), reminder);
  EXPECT_EQ(f.app().scr().at(15, 3).attr, 0x1E);
  EXPECT_TRUE(f.app().con().is_bound(wp::key::F9));
}

TEST(StatusPanel, WithoutNearDatesRow15ShowsOnlyTheShading) {
  AppFixture f;
  app::draw_main_screen(f.app());
  EXPECT_EQ(f.app().g.PENDING_DA, 0);
  EXPECT_EQ(f.now(15, 1, 78), std::string(78, '\xB1'));
}

// Once no date is due any more (deleted or past), F9 on the main screen
// opens nothing.
TEST(StatusPanel, F9GoesWhenNoDateIsDue) {
  AppFixture f;
  // A handler is bound first so that the last check means something: F9 has to be taken away by
  // drawing the screen, not merely never have been bound.
  f.app().con().bind(wp::key::F9, [](const wp::HotKeyCall&) {});
  app::draw_main_screen(f.app());
  EXPECT_EQ(f.app().g.PENDING_DA, 0);
  EXPECT_FALSE(f.app().con().is_bound(wp::key::F9));
}

TEST(MainScreen, Layout) {
  AppFixture f;
  app::draw_main_screen(f.app());
  auto& s = f.app().scr();
  // The outer frame has the double-line corners of code page 437 and spans rows 1 to 22. The hint
  // box in rows 19 to 21 has single-line corners.
  EXPECT_EQ(s.at(1, 0).ch, 0xC9);
  EXPECT_EQ(s.at(1, 79).ch, 0xBB);
  EXPECT_EQ(s.at(22, 0).ch, 0xC8);
  EXPECT_EQ(s.at(22, 79).ch, 0xBC);
  for (int r = 2; r <= 18; ++r) EXPECT_EQ(f.now(r, 1, 78), std::string(78, '\xB1')) << r;
  EXPECT_EQ(s.at(19, 1).ch, 0xDA);
  EXPECT_EQ(s.at(21, 78).ch, 0xD9);
  std::string hint = "USE THE ARROW KEYS THEN PRESS ENTER, OR PRESS THE # OF THE MENU SELECTION";
  EXPECT_EQ(f.now(20, 3, static_cast<int>(hint.size())), hint);
  // The bottom frame line is broken by blanks from column 24 to 55. The menu writes the message of
  // the highlighted pad on this row: one of 29 characters starts at (79 - 29) / 2 = 25 and ends at
  // column 53, inside the gap.
  EXPECT_EQ(f.now(22, 24, 32), std::string(32, ' '));
  EXPECT_EQ(f.now(24, 26, 27), "SELECTED PRINTER PORT: LPT1");
  EXPECT_EQ(s.at(24, 26).attr, 0x1E);
  // The label is 23 characters long, so from column 26 the port name starts at column 49, where
  // the colour changes from 0x1E to 0x1F.
  EXPECT_EQ(s.at(24, 49).attr, 0x1F);
}

TEST(MainScreen, PortCodesOnTheBottomLine) {
  const std::pair<int, const char*> cases[] = {{1, "LPT1"}, {2, "LPT2"}, {3, "LPT3"}, {4, "COM1"}, {5, "COM2"}};
  for (auto [code, name] : cases) {
    AppFixture f;
    f.app().g.PRINTER_PO = code;
    // One call both draws the port name and points the printer device at it, so the two have to
    // agree for each code.
    app::CHECK_PSEL(f.app());
    EXPECT_EQ(f.now(24, 49, 4), name);
    EXPECT_EQ(f.app().sys.set().printer_device, name);
  }
  AppFixture f;
  // A code outside 1 to 5 blanks the name on the screen but leaves the printer device as it was.
  // LPT2 is set beforehand so that a reset to LPT1 would show.
  f.app().g.PRINTER_PO = 9;
  f.app().sys.set().printer_device = "LPT2";
  app::CHECK_PSEL(f.app());
  EXPECT_EQ(f.now(24, 49, 4), "    ");
  EXPECT_EQ(f.app().sys.set().printer_device, "LPT2");
}

TEST(Menu, GeometryOfPadsAndPullDowns) {
  AppFixture f;
  // PULLDOWN runs until the menu is left, so the key that leaves it has to be waiting before the
  // call. The coordinates stay in the globals afterwards.
  f.be.key(wp::key::Esc);
  app::PULLDOWN(f.app(), app::menu_tree(f.app()));
  // Each entry holds the pad's column, then the bottom row and right column of its box. The next
  // pad starts two blanks after the name: ADD DATA is 8 long, so EDIT DATA starts at 10. The first
  // pad's six items fill rows 2 to 7, so its box ends on row 8, and items 17 wide between the
  // borders end it at column 18. QUIT opens no box and has only its column.
  const std::vector<std::vector<int>> want = {{0, 8, 18},  {10, 7, 28}, {21, 10, 42}, {30, 7, 52},
                                              {38, 7, 55}, {47, 6, 63}, {60, 4, 75},  {75}};
  EXPECT_EQ(f.app().g.COORDS, want);
}

TEST(Menu, BarShowsThePadsAndTheirMessage) {
  AppFixture f;
  // Inside a callback the tests look at the screen as shown, through f.shown() and f.row. After a
  // call has returned they look at the program's own screen, through f.now and scr().
  f.be.then([&] {
    EXPECT_EQ(f.row(0, 0, 79), "ADD DATA  EDIT DATA  REPORTS  LABELS  SEATING  INVITATIONS  PRINTER SETUP  QUIT");
    EXPECT_EQ(f.shown().at(0, 0).attr, 0x70);   // highlighted pad
    EXPECT_EQ(f.shown().at(0, 10).attr, 0x1F);
    std::string msg = "ADD NEW DATA TO THE DATABASES";
    EXPECT_EQ(f.row(22, (79 - static_cast<int>(msg.size())) / 2, static_cast<int>(msg.size())), msg);
  });
  f.be.key(wp::key::Esc);
  app::PULLDOWN(f.app(), app::menu_tree(f.app()));
}

TEST(Menu, EachPullDownOpensWithItsBox) {
  struct Case { int pad; int bottom, left, right; const char* first_item; };
  // These boxes must agree with the coordinates in the geometry test; a longer or added menu item
  // changes both. The trailing blanks in the item texts are part of the width, since items are
  // padded to the widest one.
  const Case cases[] = {{1, 8, 0, 18, "1.WEDDING GUESTS "},   {2, 7, 10, 28, "1.WEDDING GUESTS "},
                        {3, 10, 21, 42, "1.WEDDING GUESTS    "}, {4, 7, 30, 52, "1.WEDDING GUESTS(ALL)"},
                        {5, 7, 38, 55, "1.NEW TABLE     "},     {6, 6, 47, 63, "1.ENVELOPE SIZE"},
                        {7, 4, 60, 75, "1.PRINTER PORT"}};
  for (const auto& c : cases) {
    AppFixture f;
    // The bar starts on the first pad, so pad n takes n - 1 presses of Right; the first pad takes
    // none.
    for (int i = 1; i < c.pad; ++i) f.be.key(wp::key::Right);
    f.be.key(wp::key::Enter);
    f.be.then([&] {
      const auto& s = f.shown();
      EXPECT_EQ(s.at(1, c.left).ch, 0xDA) << c.pad;
      EXPECT_EQ(s.at(1, c.right).ch, 0xBF) << c.pad;
      EXPECT_EQ(s.at(c.bottom, c.left).ch, 0xC0) << c.pad;
      EXPECT_EQ(s.at(c.bottom, c.right).ch, 0xD9) << c.pad;
      std::string item = c.first_item;
      EXPECT_EQ(f.row(2, c.left + 1, static_cast<int>(item.size())), item) << c.pad;
      EXPECT_EQ(s.at(2, c.left + 1).attr, 0x70) << c.pad;
    });
    f.be.key(wp::key::Esc);  // closes the pull-down
    // For the first pad this cell lay under the first item, so the shading shows that closing the
    // box brought back what was beneath it.
    f.be.then([&] {
      // Same pad highlighted, pull-down gone.
      EXPECT_EQ(f.shown().at(2, 1).ch, 0xB1);
    });
    f.be.key(wp::key::Esc);  // quits
    app::PULLDOWN(f.app(), app::menu_tree(f.app()));
  }
}

TEST(Menu, RightInAPullDownMovesToTheNextItemAndLeftWraps) {
  AppFixture f;
  // Enter opens the first pad with item 1 highlighted on row 2, and Right moves to item 2 on row
  // 3.
  f.be.key(wp::key::Enter).key(wp::key::Right);
  f.be.then([&] { EXPECT_EQ(f.shown().at(3, 1).attr, 0x70); });
  // From item 2 the first Left goes back to item 1 and the second wraps round to the last, item 6
  // on row 7.
  f.be.key(wp::key::Left).key(wp::key::Left);
  f.be.then([&] {
    EXPECT_EQ(f.row(7, 1, 6), "6.EXIT");
    EXPECT_EQ(f.shown().at(7, 1).attr, 0x70);
  });
  // Esc closes the box, and the same Left key now works on the bar: it wraps from the first pad to
  // QUIT at column 75.
  f.be.key(wp::key::Esc).key(wp::key::Left);
  f.be.then([&] { EXPECT_EQ(f.shown().at(0, 75).attr, 0x70); });  // QUIT highlighted, not chosen
  f.be.key(wp::key::Esc);
  app::PULLDOWN(f.app(), app::menu_tree(f.app()));
}

TEST(Menu, QOnTheBarQuitsThroughTheShutdownWithBackups) {
  AppFixture f;
  f.be.keys("Q");
  app::PULLDOWN(f.app(), app::menu_tree(f.app()));
  // Leaving the menu runs the backup step as well. Three tables also have a memo file, backed up
  // as .bkt beside their .bkf. The folder holds no rrunin.dbf, so no backup of it may appear.
  for (const char* name : {"guests.bkf", "wparty.bkf", "costs.bkf", "dates.bkf", "costs.bkt", "dates.bkt",
                           "wparty.bkt"})
    EXPECT_TRUE(fs::exists(f.dir.file(name))) << name;
  EXPECT_FALSE(fs::exists(f.dir.file("rrunin.bkf")));
  EXPECT_FALSE(wp::fs::exists(f.dir.path(), "NEW_FILE.DBF"));
}

TEST(Menu, TypeAheadIsDiscardedBeforeTheBarRuns) {
  AppFixture f;
  // An Enter waiting in the buffer before the menu is drawn must not open
  // the first pad.
  f.app().con().queue_key(wp::key::Enter);
  f.be.then([&] { EXPECT_EQ(f.shown().at(1, 18).ch, 0xCD); });  // no pull-down box
  f.be.key(wp::key::Esc);
  app::PULLDOWN(f.app(), app::menu_tree(f.app()));
}

TEST(WeddingDate, EscStillSavesTheDateShown) {
  AppFixture f;
  // The entry starts from the current WEDDING_DA, which is today when nothing has been saved, so
  // leaving with Esc stores today.
  f.be.key(wp::key::Esc);
  app::ENTER_WDAT(f.app());
  ASSERT_TRUE(fs::exists(f.dir.file("WEDDATE.MEM")));
  EXPECT_EQ(mem_value(f.dir.file("WEDDATE.MEM"), "WEDDING_DA")->date, f.be.fake_clock().today());
  // The panel takes its date from the file just saved, hence a countdown of 0.
  app::CHECK_WDAT(f.app());
  EXPECT_NE(f.now(14).find("YOU HAVE 0 DAYS TO GO."), std::string::npos);
}

TEST(WeddingDate, TypedDateIsSavedAndShown) {
  AppFixture f;
  f.be.then([&] {
    EXPECT_EQ(f.row(12, 23, 24), "ENTER YOUR WEDDING DATE ");
    EXPECT_EQ(f.shown().at(11, 22).ch, 0xC9);
  });
  // The date is typed as month, day and four-digit year without separators.
  f.be.keys("06151991").key(wp::key::Enter);
  app::ENTER_WDAT(f.app());
  EXPECT_EQ(mem_value(f.dir.file("WEDDATE.MEM"), "WEDDING_DA")->date, ymd(1991, 6, 15));
}

TEST(Openers, OpenTwiceWithOBuildsTheIndexesOnce) {
  AppFixture f;
  app::GUESTS_CHE(f.app(), "O");
  EXPECT_EQ(f.app().g.INDEX_GUES, 1);
  // The index file's write time is kept so that the second opening can be seen to leave the file
  // alone. The counter staying at 1 shows the same from the program's side.
  auto stamp = fs::last_write_time(wp::fs::resolve(f.dir.path(), "guests.idx"));
  app::GUESTS_CHE(f.app(), "O");
  EXPECT_EQ(f.app().g.INDEX_GUES, 1);
  EXPECT_EQ(fs::last_write_time(wp::fs::resolve(f.dir.path(), "guests.idx")), stamp);
  EXPECT_EQ(f.app().db().selected(), 1);
  EXPECT_EQ(f.app().db().current().index_count(), 2u);
  // Both indexes are attached, and the first one controls the order of the records.
  EXPECT_EQ(f.app().db().current().order(), 1);
  EXPECT_TRUE(f.app().scr().cursor_visible());
}

TEST(Openers, EachTableInItsAreaWithItsControllingIndex) {
  AppFixture f;
  struct Case { void (*open)(app::App&, const std::string&); int area; const char* alias; size_t indexes; };
  const Case cases[] = {{app::GUESTS_CHE, 1, "GUESTS", 2},
                        {app::WPARTY_CHE, 2, "WPARTY", 1},
                        {app::COSTS_CHEC, 3, "COSTS", 1},
                        {app::DATES_CHEC, 4, "DATES", 1}};
  // The same App is used throughout, so the tables opened earlier stay open while the next one is
  // opened in its own fixed area.
  for (const auto& c : cases) {
    c.open(f.app(), "O");
    EXPECT_EQ(f.app().db().selected(), c.area);
    EXPECT_EQ(f.app().db().area_of(c.alias), c.area);
    EXPECT_EQ(f.app().db().current().index_count(), c.indexes) << c.alias;
    EXPECT_EQ(f.app().db().current().order(), 1);
  }
  // The cost table's date index was built on the first open, but is not attached.
  EXPECT_TRUE(wp::fs::exists(f.dir.path(), "dcosts.idx"));
}

TEST(Openers, MissingTableGivesTheAlertWithCode2AndQuitEndsWithCode1) {
  AppFixture f;
  fs::remove(f.dir.file("dates.dbf"));
  f.be.then([&] {
    std::string screen = f.be.dump();
    EXPECT_NE(screen.find("dates.dbf"), std::string::npos) << screen;
    EXPECT_NE(screen.find("DOS error 2"), std::string::npos) << screen;
  });
  f.be.keys("Q");
  // Choosing Quit leaves the opener by an exception that carries the exit code. If the call
  // returns normally, FAIL ends the test at once.
  try {
    app::DATES_CHEC(f.app(), "O");
    FAIL() << "no alert";
  } catch (const wp::QuitProgram& q) {
    EXPECT_EQ(q.code, 1);
  }
  // Quitting must not leave a new, empty table in place of the missing one.
  EXPECT_FALSE(fs::exists(f.dir.file("dates.dbf")));
}

// The definition's fields with one of them changed (or, with no change
// given, left out).
std::vector<wp::db::FieldDef> fields_with(app::TableId id, const std::string& name,
                                          std::optional<wp::db::FieldDef> change) {
  std::vector<wp::db::FieldDef> out;
  for (const auto& f : app::table_def(id).fields) {
    if (f.name != name) out.push_back(f);
    else if (change) out.push_back(*change);
  }
  return out;
}

TEST(Openers, ATableWhoseFieldsDifferFromTheDefinitionGivesTheAlertNamingTheField) {
  struct Case {
    app::TableId id;
    void (*open)(app::App&, const std::string&);
    std::string field;
    std::optional<wp::db::FieldDef> change;
    const char* reason;
  };
  // One case for each kind of difference: a field left out, a field of another type and a field of
  // another width.
  const Case cases[] = {
      {app::GUESTS, app::GUESTS_CHE, fld::G_TBLID, std::nullopt, "Error: GUESTS has no field G_TBLID"},
      {app::COSTS, app::COSTS_CHEC, fld::C_COST, wp::db::FieldDef{fld::C_COST, 'C', 9, 0},
       "Error: C_COST of COSTS is character, not numeric"},
      {app::WPARTY, app::WPARTY_CHE, fld::G_LNAME, wp::db::FieldDef{fld::G_LNAME, 'C', 20, 0},
       "Error: G_LNAME of WPARTY is 20 wide, not 30"},
  };
  for (const auto& c : cases) {
    AppFixture f;
    const app::TableDef& def = app::table_def(c.id);
    // Replaces the table in the folder before anything has opened it.
    wp::db::create_table(f.dir.file(def.file), fields_with(c.id, c.field, c.change));
    bool alerted = false;
    f.be.then([&] {
      std::string screen = f.be.dump();
      // The alert offers Retry but not Default: unlike a settings file, a table has no default
      // contents to fall back on.
      alerted = screen.find(c.reason) != std::string::npos && screen.find(def.file) != std::string::npos &&
                screen.find("DOS error 13") != std::string::npos && screen.find("Retry") != std::string::npos &&
                screen.find("Default") == std::string::npos;
      EXPECT_TRUE(alerted) << screen;
      // Nothing works on the table while the alert is up.
      EXPECT_EQ(f.app().db().area_of(def.alias), 0);
      // The right file put in place, Retry opens it.
      wp::db::create_table(f.dir.file(def.file), def.fields);
    });
    // R is pressed after the callback has put a matching table in place, so the second attempt
    // succeeds.
    f.be.keys("R");
    c.open(f.app(), "O");
    EXPECT_TRUE(alerted) << def.alias;
    EXPECT_EQ(f.app().db().area_of(def.alias), def.area);
    EXPECT_EQ(app::first_open_counter(f.app(), c.id), 1);
    // An empty script shows that the callback and the one key were used up. The counter of 1 above
    // shows that the refused attempt did not count as an extra opening.
    EXPECT_TRUE(f.be.script_empty());
  }
}

TEST(Openers, ATableOfAnotherProgramOpensWhenItsFieldsMatch) {
  AppFixture f;
  // The fields in another order, one the program does not know, and the
  // code page mark of another program.
  std::vector<wp::db::FieldDef> fields = app::table_def(app::GUESTS).fields;
  std::reverse(fields.begin(), fields.end());
  fields.insert(fields.begin() + 3, wp::db::FieldDef{"G_REMARK", 'C', 40, 0});
  const std::string path = f.dir.file("guests.dbf");
  wp::db::create_table(path, fields);
  std::string bytes = wp::fs::read_all(path);
  // Byte 29 lies in the table's header, so changing it leaves the field list and the records as
  // they were.
  bytes[29] = '\x03';
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  app::GUESTS_CHE(f.app(), "O");  // no alert: no key is scripted
  EXPECT_EQ(f.app().db().area_of("GUESTS"), 1);
  EXPECT_EQ(f.app().db().current().index_count(), 2u);
}

TEST(WorkAreaStack, PushAndPopRestoreAreaIndexAndRecord) {
  AppFixture f;
  // The records are added in reverse name order: record 1 is NAME9 and record 7 is NAME3. Record
  // numbers and name order therefore differ, and a position restored by the wrong one would show.
  for (int i = 0; i < 9; ++i) f.add_guest("NAME" + std::to_string(9 - i), "F");
  app::GUESTS_CHE(f.app(), "O");
  auto& t = f.app().db().current();
  t.go_to(7);
  app::PUSHDBF(f.app());
  // Everything the stack has to restore is now disturbed: another area is selected, and through
  // the reference t, which still means the guest table, the order and the record are changed.
  app::DATES_CHEC(f.app(), "O");
  t.set_order(2);
  t.go_to(2);
  app::POPDBF(f.app());
  EXPECT_EQ(f.app().db().selected(), 1);
  EXPECT_EQ(t.recno(), 7u);
  EXPECT_EQ(t.order(), 1);
  // Popping an empty stack does nothing.
  app::POPDBF(f.app(), 3);
  EXPECT_EQ(t.recno(), 7u);
}

TEST(DeleteConfirmation, BoxTextAndAnswers) {
  // Any key closes the box. The answer is that key as a one-character string, also left in
  // PERMISSION, and of these keys only Y and y confirm the deletion.
  for (int k : {int('Y'), int('y'), int('N'), int('x'), wp::key::Esc, wp::key::Enter}) {
    AppFixture f;
    f.be.then([&] {
      EXPECT_EQ(f.row(12, 4, 72), "ARE YOU SURE YOU WANT TO DELETE THIS RECORD?(ENTER Y OR N, OR PRESS Esc)");
      EXPECT_EQ(f.shown().at(11, 2).ch, 0xC9);
      EXPECT_EQ(f.shown().at(12, 4).attr, 0x1B);
    });
    f.be.key(k);
    std::string answer = app::DEL_RECORD(f.app());
    EXPECT_EQ(answer, std::string(1, static_cast<char>(k)));
    EXPECT_EQ(f.app().g.PERMISSION, answer);
    EXPECT_EQ(app::confirmed(answer), k == 'Y' || k == 'y');
  }
}

TEST(Backup, RefreshedOnlyWhenTheDataFileGrew) {
  AppFixture f;
  app::FILE_BACK(f.app());
  auto guests_backup = f.dir.file("guests.bkf");
  ASSERT_TRUE(fs::exists(guests_backup));
  auto first = fs::file_size(guests_backup);

  // A grown table gets a fresh backup.
  f.add_guest("SMITH", "MR AND MRS SMITH");
  // Closing the tables gets the new record into the file before the backup compares and copies it.
  f.app().db().close_all();
  app::FILE_BACK(f.app());
  auto grown = fs::file_size(guests_backup);
  EXPECT_GT(grown, first);
  EXPECT_EQ(wp::fs::read_all(guests_backup), wp::fs::read_all(f.dir.file("guests.dbf")));

  // Same size (edited in place): the older backup stays.
  {
    auto t = wp::db::Table::open(f.dir.file("guests.dbf"));
    t->go_top();
    // Fields have a fixed width, so the new name changes bytes in the record but not the length of
    // the file. Size decides whether to copy, so the edit does not reach the backup.
    t->put(fld::G_LNAME, wp::Value::C("JONES"));
    t->flush();
  }
  app::FILE_BACK(f.app());
  EXPECT_NE(wp::fs::read_all(guests_backup), wp::fs::read_all(f.dir.file("guests.dbf")));

  // A shrunk table keeps its larger backup.
  {
    auto t = wp::db::Table::open(f.dir.file("guests.dbf"));
    t->go_top();
    t->mark_deleted();
    // Packing drops the marked record and shortens the file. The backup is now larger than the
    // data file and has to stay, so the record can still be found there.
    t->pack();
  }
  app::FILE_BACK(f.app());
  EXPECT_EQ(fs::file_size(guests_backup), grown);
}

TEST(Backup, AGrownMemoFileAloneGetsAFreshBackup) {
  AppFixture f;
  {
    auto t = wp::db::Table::open(f.dir.file("dates.dbf"));
    t->append_blank();
    t->put(fld::D_MEMO, wp::Value::C("SHORT"));
    t->flush();
  }
  app::FILE_BACK(f.app());
  auto dbf_backup = wp::fs::read_all(f.dir.file("dates.bkf"));
  {
    auto t = wp::db::Table::open(f.dir.file("dates.dbf"));
    t->go_top();
    // The longer text needs more room in dates.dbt, while dates.dbf still has one record and the
    // same length. Each file is judged by its own size, so the .bkt is renewed and the .bkf stays
    // as it was.
    t->put(fld::D_MEMO, wp::Value::C(std::string(2000, 'M')));
    t->flush();
  }
  app::FILE_BACK(f.app());
  EXPECT_EQ(wp::fs::read_all(f.dir.file("dates.bkt")), wp::fs::read_all(f.dir.file("dates.dbt")));
  EXPECT_EQ(wp::fs::read_all(f.dir.file("dates.bkf")), dbf_backup);
}

TEST(Backup, RrunInIsBackedUpWhenPresent) {
  AppFixture f;
  // This table is not among those the fixture sets up, so the test makes one; its fields do not
  // matter to a plain file copy.
  wp::db::create_table(f.dir.file("rrunin.dbf"), {{"X", 'C', 5, 0}});
  app::FILE_BACK(f.app());
  EXPECT_EQ(wp::fs::read_all(f.dir.file("rrunin.bkf")), wp::fs::read_all(f.dir.file("rrunin.dbf")));
}

TEST(Shutdown, CompactsOnlyFlaggedTablesAndLeavesNoNewFile) {
  AppFixture f;
  {
    auto t = wp::db::Table::open(f.dir.file("dates.dbf"));
    for (int i = 0; i < 3; ++i) {
      t->append_blank();
      // The dates run backwards: EVENT 0 is on January 10, EVENT 1 on the 9th and EVENT 2 on the
      // 8th, so the date order is the reverse of the order of entry.
      t->put(fld::D_DATE, wp::Value::D(ymd(2027, 1, 10 - i)));
      t->put(fld::D_MEMO, wp::Value::C("EVENT " + std::to_string(i)));
    }
    t->flush();
  }
  auto wparty_before = wp::fs::read_all(f.dir.file("wparty.dbf"));
  app::DATES_CHEC(f.app(), "O");
  auto& t = f.app().db().current();
  t.go_top();  // date order: EVENT 2 first
  t.mark_deleted();
  // This flag marks the dates table for compaction at shutdown; marking the record as deleted does
  // not set it here, so the test does. The flag for wparty is not set, and that file must come out
  // byte for byte the same.
  f.app().g.DELETE_DAT = 1;
  app::shutdown(f.app());
  EXPECT_FALSE(wp::fs::exists(f.dir.path(), "NEW_FILE.DBF"));
  EXPECT_FALSE(wp::fs::exists(f.dir.path(), "NEW_FILE.DBT"));
  auto memos = f.column("dates.dbf", fld::D_MEMO);
  // The deleted EVENT 2 is gone with its memo, and the others stand in date order, not in the
  // order they were added.
  EXPECT_EQ(memos, (std::vector<std::string>{"EVENT 1", "EVENT 0"}));
  auto raw = wp::db::Table::open(f.dir.file("dates.dbf"), false);
  // Counts the records in the file itself: two means that the deleted one was removed and not
  // merely hidden.
  EXPECT_EQ(raw->reccount(), 2u);
  EXPECT_EQ(wp::fs::read_all(f.dir.file("wparty.dbf")), wparty_before);
}

}  // namespace

namespace {

TEST(Openers, ADamagedIndexOnALaterOpeningIsRebuiltOnDefault) {
  fixture::AppFixture f;
  f.add_guest("ZED", "MR ZED");
  f.add_guest("ADAMS", "MR ADAMS");
  f.app().db().close_all();
  // The first opening builds the index. The tables are then closed again so that the file can be
  // altered on disk and is read anew next time.
  app::GUESTS_CHE(f.app(), "O");
  f.app().db().close_all();
  std::string idx = wp::fs::resolve(f.dir.path(), "guests.idx");
  {
    std::string bytes = wp::fs::read_all(idx);
    // Flips bits in one byte in the middle, so the file keeps its length and the damage lies in
    // its contents.
    bytes[bytes.size() / 2] ^= 0x55;
    wp::fs::write_atomic(idx, bytes);
  }
  f.be.then([&] {
    std::string screen = f.be.dump();
    EXPECT_NE(screen.find("guests.idx"), std::string::npos) << screen;
    EXPECT_NE(screen.find("DOS error 13"), std::string::npos) << screen;
  });
  f.be.keys("D");
  app::GUESTS_CHE(f.app(), "O");
  auto& t = f.app().db().current();
  t.go_top();
  // ZED was added first, so ADAMS at the top shows that the rebuilt index is in use and gives name
  // order.
  EXPECT_EQ(wp::trim_right(t.get(fld::G_LNAME).str), "ADAMS");
  EXPECT_EQ(t.index_count(), 2u);
}

}  // namespace

namespace {

// A reason longer than a line of the box is shown whole on two lines.
TEST(Alert, ALongReasonIsWrappedInsideTheBox) {
  fixture::AppFixture f;
  // With the lead "Error: " the reason takes 62 characters, and a line of the box has 56. The
  // break falls at the last blank that fits, after 55 characters, and the rest is indented by 7 to
  // stand under the start of the reason.
  wp::FileError err("Index file does not belong to this table (record count)", "guests.idx", 13, false, true);
  f.be.then([&] {
    EXPECT_EQ(wp::trim_right(f.row(9, 12, 56)), "Error: Index file does not belong to this table (record");
    EXPECT_EQ(wp::trim_right(f.row(10, 12, 56)), "       count)");
    EXPECT_EQ(wp::trim_right(f.row(11, 12, 56)), "File: guests.idx");
    EXPECT_EQ(wp::trim_right(f.row(12, 12, 56)), "DOS error 13");
  });
  f.be.keys("D");
  EXPECT_EQ(wp::error_alert(f.app().sys, err), wp::AlertChoice::Default);
}

TEST(Menu, AnUnforeseenFileFailureInAnActionShowsTheAlertAndDefaultReturnsToTheMenu) {
  fixture::AppFixture f;
  // A small menu of its own, whose first action throws as a failed write would. The exception has
  // to be caught within PULLDOWN, or it would end the test.
  app::Menu menu = {{"WORK", "", {{"1.FAIL", "", [] { throw wp::FileError("Write error", "guests.dbf", 39); }},
                                  {"2.EXIT", "", nullptr}},
                     nullptr},
                    {"QUIT", "", {}, nullptr}};
  // Enter opens the WORK pad, and the digit picks and runs the item with that number without a
  // further Enter.
  f.be.key(wp::key::Enter).keys("1");
  f.be.then([&] {
    std::string screen = f.be.dump();
    EXPECT_NE(screen.find("guests.dbf"), std::string::npos) << screen;
    EXPECT_NE(screen.find("DOS error 39"), std::string::npos) << screen;
    // No Retry is offered for this failure, unlike the alert for a table that does not match.
    EXPECT_EQ(screen.find("Retry"), std::string::npos) << screen;
  });
  f.be.keys("D");
  // The bar is on the screen again after Default, so the menu carries on, and the Esc that follows
  // is what ends it.
  f.be.then([&] { EXPECT_EQ(f.row(0, 0, 4), "WORK"); });
  f.be.key(wp::key::Esc);
  app::PULLDOWN(f.app(), menu);
}

}  // namespace

namespace {

TEST(AbortMonitor, OnlyEscThenYStopsTheReport) {
  struct Case { std::vector<int> keys; bool goes_on; };
  // With no key waiting the report goes on without a pause, and a key other than Esc is taken and
  // ignored. After Esc the question needs an answer ended by Enter, and an empty answer counts as
  // no.
  const Case cases[] = {
      {{}, true},
      {{'x'}, true},
      {{wp::key::Esc, 'Y', wp::key::Enter}, false},
      {{wp::key::Esc, 'y', wp::key::Enter}, false},
      {{wp::key::Esc, 'N', wp::key::Enter}, true},
      {{wp::key::Esc, wp::key::Enter}, true},
  };
  for (const auto& c : cases) {
    fixture::AppFixture f;
    for (size_t i = 0; i < c.keys.size(); ++i) {
      f.be.key(c.keys[i]);
      // Queued between Esc and the answer, so the callback sees the question while it waits. Cases
      // with at most one key never bring up the box and get no callback.
      if (i == 0 && c.keys.size() > 1) {
        f.be.then([&] {
          EXPECT_EQ(f.row(2, 13, 53), "IF YOU WISH TO ABORT ENTER Y, OTHERWISE PRESS ANY KEY");
          EXPECT_EQ(f.shown().at(1, 11).ch, 0xC9);
        });
      }
    }
    EXPECT_EQ(app::ABRTMON(f.app()), c.goes_on) << c.keys.size();
    // The lone x must be used up as well; left waiting, it would be read by whatever asks for a
    // key next.
    EXPECT_TRUE(f.be.script_empty());
    if (c.keys.size() > 1 && c.goes_on) {
      EXPECT_EQ(f.app().scr().at(1, 11).ch, ' ');  // the frame is blanked again
    }
  }
}

}  // namespace

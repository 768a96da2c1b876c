// The important-date screens driven with scripted keys on the headless
// backend and a clock the test sets: the pop-up calendar, the add loop,
// the editor, the lists, the near dates and the deletions.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "data/fields.h"
#include "dates/dates.h"
#include "db/memfile.h"
#include "platform/date.h"

namespace fld = app::fld;

namespace {

using fixture::AppFixture;
namespace key = wp::key;

// Dates are plain day numbers, so a test can write today + 7 and cross the end of a month or a
// year without further care.
int32_t ymd(int y, int m, int d) { return wp::date::from_ymd(y, m, d); }

// A date appended straight to the table (opened when needed).
void add_date(AppFixture& f, int32_t date, const std::string& memo) {
  // The memo goes in as given and the date is not checked, so a test can store the empty date by
  // passing 0.
  f.add_record(app::DATES, {{fld::D_DATE, wp::Value::D(date)}, {fld::D_MEMO, wp::Value::C(memo)}});
}

// One stored date as the tests compare it. The defaulted equality lets whole vectors go into one
// EXPECT_EQ, which then checks number, order and contents together.
struct OnDisk {
  int32_t date;
  std::string memo;
  bool operator==(const OnDisk&) const = default;
};
// Found by gtest when a comparison fails, so the message shows a readable date and memo instead of
// raw bytes.
std::ostream& operator<<(std::ostream& os, const OnDisk& d) {
  return os << wp::date::dtoc(d.date) << " '" << d.memo << "'";
}

// The live dates, reopened from disk, in date order.
std::vector<OnDisk> dates_on_disk(AppFixture& f) {
  // The application's own tables are closed first, so what is compared is read back from the file
  // and not from an open table. For that reason the tests call this once the screen flow has
  // returned, not from a scripted step in the middle of it.
  f.app().db().close_all();
  auto t = wp::db::Table::open(f.dir.file("dates.dbf"), false);
  std::vector<OnDisk> out;
  // A record marked deleted stays in the table until a pack, so it has to be skipped here. The
  // result therefore can't tell a marked record from a packed one; a test that cares about packing
  // has to look at reccount().
  for (t->go_top(); !t->eof(); t->skip(1))
    if (!t->deleted()) out.push_back({t->get(fld::D_DATE).date, t->get(fld::D_MEMO).str});
  // The sort looks at the date alone and is not stable, so two records of the same day may come
  // out in either order. Tests that compare memos use different days.
  std::sort(out.begin(), out.end(), [](const OnDisk& a, const OnDisk& b) { return a.date < b.date; });
  return out;
}

// Strips blanks at both ends. A text of blanks alone gives an empty string through the npos check,
// as substr(npos) would throw.
std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : wp::trim_right(s.substr(a));
}

// The date field of the forms (row 6, column 42).
std::string on_form(AppFixture& f) { return f.row(6, 42, 10); }

// Looks through the whole screen, for texts whose row moves with the number of dates listed.
bool shows(AppFixture& f, const std::string& text) { return f.be.dump().find(text) != std::string::npos; }

// --- the pop-up calendar ------------------------------------------------------

struct CalCase {
  int year, month;
  int first_cell;  // 0 Sunday .. 6 Saturday
  int days;
  int last_row;    // week row (1..6) of the last day
  const char* name;
};

// The cases cover a month starting in the first column, one starting in the last column and so
// needing six week rows, and February with 29 and with 28 days.
TEST(DrawCal, MonthsOfTodaysYear) {
  const CalCase cases[] = {
      {2024, 9, 0, 30, 5, "September"}, {2024, 12, 0, 31, 5, "December"}, {2024, 6, 6, 30, 6, "June"},
      {2024, 2, 4, 29, 5, "February"},  {2025, 2, 6, 28, 5, "February"},
  };
  for (const auto& c : cases) {
    AppFixture f;
    // DRAW_CAL is given a month but no year, so the year has to come from the clock. With 2025 set
    // here February must end on 28, with 2024 on 29.
    f.be.fake_clock().set(ymd(c.year, 9, 15));
    app::DRAW_CAL(f.app(), c.month);
    std::string title = f.now(14, 25, 28);
    size_t len = std::string(c.name).size();
    // The name is centred in 28 columns and an odd blank goes to the right: "September" has 9
    // letters, which leaves 19 blanks, 9 before and 10 after.
    EXPECT_EQ(title, std::string((28 - len) / 2, ' ') + c.name + std::string(28 - len - (28 - len) / 2, ' '))
        << c.name;
    EXPECT_EQ(f.now(15, 25, 28), " Sun Mon Tue Wed Thu Fri Sat");
    // A day cell is four columns wide with the number at its right edge. June 2024 starts in cell
    // 6, so its day 1 is read from column 25 + 24 = 49.
    EXPECT_EQ(f.now(16, 25 + 4 * c.first_cell, 4), "   1") << c.name << " " << c.year;
    // The cells before day 1 hold blanks, with nothing of the previous month in them.
    EXPECT_EQ(f.now(16, 25, 4 * c.first_cell), std::string(static_cast<size_t>(4 * c.first_cell), ' '));
    // The last day and nothing after it.
    int cell = c.first_cell + c.days - 1;
    // Checks the case table against itself before the screen is read. For June 2024 the last cell
    // is 6 + 30 - 1 = 35, and 35 / 7 + 1 gives week row 6.
    ASSERT_EQ(cell / 7 + 1, c.last_row) << c.name;
    // Week row 1 is screen row 16, hence 15 + last_row. June 30 is in cell 35, and 35 % 7 = 0 puts
    // it on row 21 at column 25.
    EXPECT_EQ(f.now(15 + c.last_row, 25 + 4 * (cell % 7), 4), (c.days >= 10 ? "  " : "   ") + std::to_string(c.days))
        << c.name << " " << c.year;
    std::string rest;
    // The grid has six weeks of seven cells, 42 in all. The cells after the last day are collected
    // and must be blank; for June 2024 these are cells 36 to 41.
    for (int k = cell + 1; k < 42; ++k) rest += f.now(16 + k / 7, 25 + 4 * (k % 7), 4);
    EXPECT_EQ(rest, std::string(rest.size(), ' ')) << c.name;
    // The year decides the layout but is not written anywhere on the rows the calendar takes up.
    for (int r = 12; r <= 22; ++r)
      EXPECT_EQ(f.now(r).find(std::to_string(c.year)), std::string::npos) << "a year on row " << r;
  }
}

// The script is queued first and played when POPCALEND runs at the end. A step given to then()
// sees the screen as the keys before it left it, so the order of these calls is the order of
// events.
TEST(PopCalendar, PagesWrapWithinTheYearAndHomeEndJump) {
  AppFixture f;
  f.be.fake_clock().set(ymd(2024, 12, 10));
  auto title = [&] { return wp::trim_right(f.row(14, 25, 28)); };
  auto expect_title = [&](const char* want) {
    // The step runs after this lambda has returned, so want is captured by value; a reference to
    // the parameter would dangle by then. The title lambda and the fixture outlive the script and
    // may be captured by reference.
    f.be.then([&, want] { EXPECT_EQ(trimmed(title()), want) << f.be.dump(); });
  };
  expect_title("December");
  f.be.then([&] {
    EXPECT_EQ(f.row(12, 28, 21), "USE PgUp/PgDn, OR Esc");
    EXPECT_EQ(f.shown().at(12, 28).attr, 0x1E);
    EXPECT_EQ(f.shown().at(13, 24).ch, 0xD6);
    EXPECT_EQ(f.shown().at(22, 54).ch, 0xBD);
    EXPECT_FALSE(f.shown().cursor_visible());
  });
  f.be.key(key::PgDn);
  expect_title("January");
  f.be.key(key::PgUp);
  expect_title("December");
  f.be.key(key::Home);
  expect_title("January");
  f.be.key(key::PgUp);
  expect_title("December");
  // Home comes first so that End has somewhere to go. The calendar already stands on December,
  // where End alone would prove nothing.
  f.be.key(key::Home).key(key::End);
  expect_title("December");
  f.be.keys("x").key(key::F2).key(key::Enter);  // ignored
  expect_title("December");
  f.be.key(key::Esc);
  app::POPCALEND(f.app());
  // An empty script shows that the keys were used up, so the calendar did not close before the Esc
  // meant for it.
  EXPECT_TRUE(f.be.script_empty());
}

// Runs with the cursor shown and hidden, because code that simply turned the cursor on at the end
// would pass with one of the two.
TEST(PopCalendar, PutsBackScreenCursorAndItsVisibility) {
  for (bool visible : {true, false}) {
    AppFixture f;
    auto& scr = f.app().scr();
    // Each row is filled with its own letter, so a row put back in the wrong place is noticed as
    // well as one not put back.
    for (int r = 0; r < 25; ++r) scr.say(r, 0, std::string(80, static_cast<char>('A' + r)));
    scr.set_cursor(17, 33);
    scr.show_cursor(visible);
    // A copy and not a reference: scr refers to the live screen, which the calendar is about to
    // draw over.
    wp::Screen before = scr;
    // PgDn makes the calendar draw itself a second time, so the test also fails if the saved
    // screen were taken again on a redraw.
    f.be.key(key::PgDn).key(key::Esc);
    app::POPCALEND(f.app());
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) {
        ASSERT_EQ(scr.at(r, c).ch, before.at(r, c).ch) << r << "," << c;
        ASSERT_EQ(scr.at(r, c).attr, before.at(r, c).attr) << r << "," << c;
      }
    EXPECT_EQ(scr.cursor_row(), 17);
    EXPECT_EQ(scr.cursor_col(), 33);
    EXPECT_EQ(scr.cursor_visible(), visible);
  }
}

// --- the add loop ---------------------------------------------------------------

struct AddFixture : AppFixture {
  // The add form offers today's date, so the clock is fixed at June 10, 2024 and the tests expect
  // 06/10/2024 in a fresh form.
  AddFixture() { be.fake_clock().set(ymd(2024, 6, 10)); }
};

// The form is checked in a step before the Esc, while it is still up. Esc on an untouched form
// then leaves the table without a live record.
TEST(AddDate, TheAddFormAsDrawn) {
  AddFixture f;
  f.be.then([&] {
    const auto& s = f.shown();
    EXPECT_EQ(f.row(3, 30, 19), " ADD CALENDAR DATES");
    EXPECT_EQ(s.at(3, 30).attr, 0x1B);
    EXPECT_EQ(f.row(6, 28, 24), "CALENDAR DATE 06/10/2024");
    EXPECT_EQ(f.row(8, 7, 19), "MEMO EDITING WINDOW");
    EXPECT_EQ(f.row(21, 3, 34), "MOVE CURSOR TO MEMO FIELD----ENTER");
    EXPECT_EQ(f.row(23, 23, 34), "VIEW POP UP CALENDAR------------F9");
    EXPECT_EQ(f.row(3, 5, 17), "F2 = DELETE DATES");
    EXPECT_EQ(f.row(4, 5, 15), "F3 = LIST DATES");
    EXPECT_EQ(s.at(3, 5).attr, 0x1E);
    EXPECT_EQ(s.at(5, 5).ch, 0xC9);   // the frame, drawn last
    EXPECT_EQ(s.at(13, 6).ch, 0xCD);  // covers the memo box's bottom line
    EXPECT_EQ(s.at(6, 42).attr, 0x70);
  });
  f.be.key(key::Esc);
  app::DATES_CHEC(f.app(), "A");
  EXPECT_TRUE(dates_on_disk(f).empty());
}

// Both loops must show the count-down, so the same check runs in mode A and in mode E, on the
// first screen that waits for a key.
TEST(AddDate, TheCountDownIsAboveTheFormsOfBothLoops) {
  for (const char* mode : {"A", "E"}) {
    AddFixture f;
    add_date(f, ymd(2024, 6, 1), "ONE");
    f.app().db().close_all();
    // The wedding date comes from a memory file, so it is written before DATES_CHEC starts. With
    // the clock at June 10, June 15 is 5 days away.
    wp::mem::write(f.dir.file("WEDDATE.MEM"), {{"WEDDING_DA", wp::Value::D(ymd(2024, 6, 15))}});
    f.be.then([&] {
      EXPECT_NE(f.row(14).find("YOUR WEDDING DATE IS SATURDAY JUNE 15, 2024. YOU HAVE 5 DAYS TO GO."),
                std::string::npos)
          << mode << f.be.dump();
    });
    f.be.key(key::Esc);
    app::DATES_CHEC(f.app(), mode);
  }
}

TEST(AddDate, DatesWithMemosAreKeptEscInTheMemoAbandonsTheDate) {
  AddFixture f;
  // Today's date with a two-line memo.
  f.be.key(key::Enter);
  // The memo step swaps the legends: its own key list takes the lower rows, and the form's F-key
  // legend and first hint line must be blanked, or the user would see keys of the step before.
  f.be.then([&] {
    EXPECT_EQ(f.row(17, 16, 48), "SAVE THE RECORD---------------------------Ctrl W");
    EXPECT_EQ(f.row(18, 16, 48), "ABORT THE ADD OPERATION----------------------Esc");
    EXPECT_EQ(f.row(23, 16, 48), "VIEW POP UP CALENDAR--------------------------F9");
    EXPECT_EQ(f.row(3, 5, 18), std::string(18, ' '));  // the legend is gone
    EXPECT_EQ(f.row(21, 3, 10), std::string(10, ' '));
  });
  // The Enter typed between the two lines comes back as a single blank in the stored memo, as the
  // expected "CAKE TASTING AT NOON" shows.
  f.be.keys("CAKE TASTING\rAT NOON").key(key::CtrlW);
  // A typed date, memo abandoned with Esc: the date goes too.
  f.be.keys("07042024\r").keys("FIREWORKS").key(key::Esc);
  // After the abandoned July 4 a new form is up, and it offers today again instead of the date
  // typed last.
  f.be.then([&] { EXPECT_EQ(f.row(6, 42, 10), "06/10/2024") << f.be.dump(); });
  // Ctrl-W on the date goes to the memo as well.
  f.be.keys("06152024").key(key::CtrlW).keys("FITTING").key(key::CtrlW);
  f.be.key(key::Esc);
  app::DATES_CHEC(f.app(), "A");
  EXPECT_EQ(dates_on_disk(f), (std::vector<OnDisk>{{ymd(2024, 6, 10), "CAKE TASTING AT NOON"},
                                                   {ymd(2024, 6, 15), "FITTING"}}));
  f.app().db().close_all();
  // Three dates were begun and one was abandoned. reccount() also counts records marked deleted,
  // so 2 shows that the abandoned record was packed away and not just marked.
  EXPECT_EQ(wp::db::Table::open(f.dir.file("dates.dbf"), false)->reccount(), 2u) << "not packed";
}

TEST(AddDate, ATwoDigitYearIsTakenAsThisCentury) {
  AddFixture f;
  // Ctrl-Y empties the field first because typing overwrites what is there. Without it 060127 over
  // 06/10/2024 would give 06/01/2724, a year of four digits.
  f.be.key(key::CtrlY).keys("060127");
  f.be.then([&] { EXPECT_EQ(f.row(6, 42, 10), "06/01/27  "); });
  f.be.key(key::Enter).keys("FINAL FITTING").key(key::CtrlW);
  // A late year is no exception: 99 becomes 2099 and not 1999.
  f.be.key(key::CtrlY).keys("123199").key(key::Enter).keys("EVE").key(key::CtrlW);
  f.be.key(key::Esc);
  app::DATES_CHEC(f.app(), "A");
  EXPECT_EQ(dates_on_disk(f),
            (std::vector<OnDisk>{{ymd(2027, 6, 1), "FINAL FITTING"}, {ymd(2099, 12, 31), "EVE"}}));
}

// Impossible dates get a message and empty ones do not, but in both cases the cursor returns to
// the start of the date field and the memo step does not open.
TEST(AddDate, ImpossibleAndEmptyDatesAreRefusedInTheField) {
  for (std::string keys : {"02302024", "13012024"}) {
    AddFixture f;
    f.be.keys(keys).key(key::Enter);
    f.be.then([&] {
      EXPECT_EQ(f.row(0, 60, 12), "Invalid Date");
      EXPECT_EQ(f.row(3, 30, 19), " ADD CALENDAR DATES");  // no memo step
      EXPECT_EQ(f.shown().cursor_row(), 6);
      EXPECT_EQ(f.shown().cursor_col(), 42);
    });
    f.be.key(key::Esc);
    app::DATES_CHEC(f.app(), "A");
    EXPECT_TRUE(dates_on_disk(f).empty()) << keys;
  }
  // Three keys that would otherwise end the field are tried, since the refusal must not depend on
  // the key used.
  for (int end_key : {key::Enter, key::CtrlW, key::PgDn}) {
    AddFixture f;
    f.be.key(key::CtrlY).key(end_key);
    f.be.then([&] {
      EXPECT_EQ(f.row(3, 30, 19), " ADD CALENDAR DATES") << end_key;
      EXPECT_EQ(f.row(6, 42, 10), "  /  /    ") << end_key;
      EXPECT_EQ(f.shown().cursor_col(), 42);
    });
    // The refusal leaves the form usable: a good date typed right after it is stored as usual, and
    // the blank one leaves no record behind.
    f.be.keys("06202024").key(key::Enter).keys("RINGS").key(key::CtrlW).key(key::Esc);
    app::DATES_CHEC(f.app(), "A");
    EXPECT_EQ(dates_on_disk(f), (std::vector<OnDisk>{{ymd(2024, 6, 20), "RINGS"}})) << end_key;
  }
}

TEST(AddDate, F9InTheDateFieldLeavesItAsItWas) {
  // A valid date half retyped, and one that does not exist yet.
  for (std::string typed : {"07", "0231"}) {
    AddFixture f;
    f.be.keys(typed);
    std::vector<std::string> screen;
    int row = 0, col = 0;
    f.be.then([&] {
      for (int r = 0; r < 25; ++r) screen.push_back(f.row(r));
      row = f.shown().cursor_row();
      col = f.shown().cursor_col();
      EXPECT_TRUE(f.shown().cursor_visible());
    });
    f.be.key(key::F9);
    // The calendar opens on the clock's month, June, and not on the July or February half typed in
    // the field.
    f.be.then([&] { EXPECT_EQ(trimmed(f.row(14, 25, 28)), "June") << f.be.dump(); });
    f.be.key(key::PgDn).key(key::Esc);
    f.be.then([&] {
      for (int r = 0; r < 25; ++r) EXPECT_EQ(f.row(r), screen[static_cast<size_t>(r)]) << typed << " row " << r;
      EXPECT_EQ(f.shown().cursor_row(), row);
      EXPECT_EQ(f.shown().cursor_col(), col);
      EXPECT_TRUE(f.shown().cursor_visible());
    });
    // The typing goes on where it was.
    if (typed == "07") f.be.keys("12");
    else f.be.key(key::Home).keys("0203");
    // Ctrl-W in an untouched memo still saves, so a date without a memo counts as a record.
    f.be.key(key::Enter).key(key::CtrlW).key(key::Esc);
    app::DATES_CHEC(f.app(), "A");
    auto d = dates_on_disk(f);
    ASSERT_EQ(d.size(), 1u) << typed;
    // "07" followed by "12" gives July 12, which works only if the cursor is still on the day. In
    // the other case Home and "0203" replace the impossible date. The year stays the 2024 the form
    // offered.
    EXPECT_EQ(d[0].date, typed == "07" ? ymd(2024, 7, 12) : ymd(2024, 2, 3)) << wp::date::dtoc(d[0].date);
  }
}

TEST(AddDate, F9InTheMemoEditorLeavesItAsItWas) {
  AddFixture f;
  // The cursor stands after the Y of FRIDAY. Two steps left put it on the A, so a later keystroke
  // shows whether position and overwriting both survived.
  f.be.key(key::Enter).keys("BAND REHEARSAL ON FRIDAY").key(key::Left).key(key::Left);
  std::vector<std::string> window;
  int row = 0, col = 0;
  f.be.then([&] {
    // The saved rows start at 8, so the later comparison has to index them with r - 8.
    for (int r = 8; r <= 24; ++r) window.push_back(f.row(r));
    row = f.shown().cursor_row();
    col = f.shown().cursor_col();
  });
  f.be.key(key::F9);
  f.be.then([&] { EXPECT_EQ(f.row(12, 28, 21), "USE PgUp/PgDn, OR Esc"); });
  f.be.key(key::End).key(key::Esc);
  f.be.then([&] {
    for (int r = 8; r <= 24; ++r) EXPECT_EQ(f.row(r), window[static_cast<size_t>(r - 8)]) << "row " << r;
    EXPECT_EQ(f.shown().cursor_row(), row);
    EXPECT_EQ(f.shown().cursor_col(), col);
    EXPECT_TRUE(f.shown().cursor_visible());
  });
  // The mark replaces the A and gives FRID!Y. At any other cursor position the stored memo would
  // differ.
  f.be.keys("!").key(key::CtrlW).key(key::Esc);
  app::DATES_CHEC(f.app(), "A");
  EXPECT_EQ(dates_on_disk(f), (std::vector<OnDisk>{{ymd(2024, 6, 10), "BAND REHEARSAL ON FRID!Y"}}));
}

// Esc on a form normally leaves the add loop. Once a pop-up has been used, it gives a fresh form
// instead and the next Esc leaves. These cases reach that fresh form by the two possible ways.
TEST(AddDate, PopUpsEndTheReadAndTheNextEscStartsAFreshForm) {
  struct Case {
    const char* name;
    std::vector<int> popup_keys;  // after F2
    // When true, leaving the pop-up has already ended the read and the fresh form is up. When
    // false, the old form is still being read and needs an Esc of its own.
    bool ends_read;               // or the read goes on
  };
  const Case cases[] = {
      {"abort choice", {int('3')}, false},
      {"Esc in the deletion menu", {key::Esc}, false},
      {"Esc in the date list", {int('1'), key::Esc}, true},
  };
  for (const auto& c : cases) {
    AddFixture f;
    add_date(f, ymd(2024, 5, 1), "OLD ONE");
    add_date(f, ymd(2024, 5, 2), "OLD TWO");
    f.app().db().close_all();
    f.be.key(key::F2);
    f.be.then([&] {
      EXPECT_EQ(f.row(4, 33, 13), "DELETE A DATE");
      EXPECT_EQ(f.row(9, 27, 27), "1.- DELETE ONLY ONE DATE   ");
      EXPECT_EQ(f.row(11, 27, 27), "3.- ABORT THE DELETE       ");
    });
    for (int k : c.popup_keys) f.be.key(k);
    if (!c.ends_read) f.be.key(key::Esc);  // a fresh form follows, the loop goes on
    f.be.then([&] { EXPECT_EQ(f.row(3, 30, 19), " ADD CALENDAR DATES") << c.name << f.be.dump(); });
    f.be.key(key::Esc);
    app::DATES_CHEC(f.app(), "A");
    EXPECT_TRUE(f.be.script_empty()) << c.name;
    // The forms that were given up leave nothing behind, so just the two older dates remain.
    EXPECT_EQ(dates_on_disk(f).size(), 2u) << c.name;
  }
}

TEST(AddDate, DeletingTheDateBeingAddedStartsAFreshFormAndTouchesNoOther) {
  AddFixture f;
  add_date(f, ymd(2024, 5, 1), "OLD ONE");
  add_date(f, ymd(2024, 7, 2), "OLD TWO");
  f.app().db().close_all();
  f.be.key(key::F2).keys("1");
  // The list counts three although two dates were added beforehand: the date on the add form
  // already has a record before its memo is saved. That is why it can be chosen for deletion here.
  f.be.then([&] { EXPECT_TRUE(shows(f, "THERE ARE 3 IMPORTANT DATE RECORDS")) << f.be.dump(); });
  // In date order the list is May 1, June 10, July 2. One step down from the first line is the new
  // date.
  f.be.key(key::Down).key(key::Enter);  // the new date, today (06/10/2024)
  f.be.then([&] { EXPECT_EQ(f.row(5, 1, 37), "DATE CHOSEN FOR DELETION-> 06/10/2024"); });
  f.be.keys("y").key(key::Esc);
  f.be.then([&] { EXPECT_EQ(f.row(3, 30, 19), " ADD CALENDAR DATES") << f.be.dump(); });
  f.be.key(key::Esc);
  app::DATES_CHEC(f.app(), "A");
  EXPECT_EQ(dates_on_disk(f), (std::vector<OnDisk>{{ymd(2024, 5, 1), "OLD ONE"}, {ymd(2024, 7, 2), "OLD TWO"}}));
  EXPECT_EQ(f.app().g.DELETE_DAT, 1);
}

// --- the editor -------------------------------------------------------------------

struct EditFixture : AppFixture {
  // The records are added as June 1, 20, 5, which is not date order. A test can then tell whether
  // the editor moves by date (1, 5, 20) or by position in the table.
  EditFixture() {
    be.fake_clock().set(ymd(2024, 6, 10));
    add_date(*this, ymd(2024, 6, 1), "FIRST");
    add_date(*this, ymd(2024, 6, 20), "SECOND");
    add_date(*this, ymd(2024, 6, 5), "THIRD IN THE TABLE, SECOND IN DATE ORDER");
    app().db().close_all();
  }
};

TEST(EditDate, KeysOfTheEditor) {
  EditFixture f;
  f.be.key(key::Enter);  // 06/01
  f.be.then([&] {
    EXPECT_EQ(f.row(3, 30, 20), " EDIT CALENDAR DATES");
    EXPECT_EQ(f.row(4, 5, 17), "F4 = SELECT DATES");
    EXPECT_EQ(f.row(9, 7, 5), "FIRST");  // the memo, shown
    EXPECT_EQ(f.row(23, 42, 36), "EDIT THE MEMO FIELD--------------F10");
    EXPECT_EQ(on_form(f), "06/01/2024");
  });
  // There is no date before the first, so PgUp stays on it instead of leaving the editor or
  // wrapping to the end.
  f.be.key(key::PgUp);
  f.be.then([&] { EXPECT_EQ(on_form(f), "06/01/2024"); });
  f.be.key(key::CtrlW);
  f.be.then([&] {
    EXPECT_EQ(on_form(f), "06/05/2024");
    EXPECT_EQ(f.row(9, 7, 40), "THIRD IN THE TABLE, SECOND IN DATE ORDER");
  });
  // The first PgDn reaches June 20, the last date, and the second must stay there. Enter on the
  // last date does the same.
  f.be.key(key::PgDn).key(key::PgDn);
  f.be.then([&] {
    EXPECT_EQ(on_form(f), "06/20/2024");
    EXPECT_EQ(f.row(9, 7, 10), "SECOND    ");
  });
  f.be.key(key::Enter);
  f.be.then([&] { EXPECT_EQ(on_form(f), "06/20/2024"); });
  // F10, Esc: the memo stays, the same date again.
  f.be.key(key::F10).keys("XX").key(key::Esc);
  f.be.then([&] { EXPECT_EQ(on_form(f), "06/20/2024"); });
  f.be.key(key::PgUp).key(key::F10);
  f.be.then([&] {
    EXPECT_EQ(f.row(18, 16, 48), "ABORT THE EDIT OPERATION---------------------Esc");
    EXPECT_EQ(f.row(16, 16, 21), "CURSOR MOVEMENT----- ");
    EXPECT_EQ(f.row(2, 5, 18), std::string(18, ' '));
  });
  // Ctrl-PgDn goes to the end of the memo first; otherwise the typed text would overwrite its
  // beginning.
  f.be.key(key::CtrlPgDn).keys(" TOO").key(key::CtrlW);  // stored, next date
  f.be.then([&] { EXPECT_EQ(on_form(f), "06/20/2024"); });
  f.be.key(key::Esc);
  app::DATES_CHEC(f.app(), "E");
  auto d = dates_on_disk(f);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[1].memo, "THIRD IN THE TABLE, SECOND IN DATE ORDER TOO");
  EXPECT_EQ(d[2].memo, "SECOND");
}

TEST(EditDate, ABlankedDateIsRefusedAndTheListsKeepTheRecord) {
  // Ctrl-Y then a key that ends the field, and Ctrl-Y then the pop-ups.
  for (int k : {key::Enter, key::PgDn, key::F4, key::F2}) {
    EditFixture f;
    f.be.key(key::Enter).key(key::CtrlY).key(k);
    if (k == key::F4) {
      f.be.then([&] { EXPECT_TRUE(shows(f, "THERE ARE 3 IMPORTANT DATE RECORDS")) << f.be.dump(); });
      f.be.key(key::Esc);
    } else if (k == key::F2) {
      f.be.keys("1");
      f.be.then([&] { EXPECT_TRUE(shows(f, "THERE ARE 3 IMPORTANT DATE RECORDS")) << f.be.dump(); });
      f.be.key(key::Esc);
    } else {
      f.be.then([&] {
        EXPECT_EQ(on_form(f), "  /  /    ");
        EXPECT_EQ(f.shown().cursor_col(), 42);
        EXPECT_EQ(f.row(3, 30, 20), " EDIT CALENDAR DATES");
      });
    }
    if (k == key::F4 || k == key::F2) {
      // Back from the list the form shows the stored date again, so the blank was confined to the
      // field.
      f.be.then([&] { EXPECT_EQ(on_form(f), "06/01/2024") << k; });
    }
    f.be.key(key::Esc);
    app::DATES_CHEC(f.app(), "E");
    EXPECT_EQ(dates_on_disk(f).size(), 3u) << k;
  }
}

TEST(EditDate, EmptyDatesFromOutsideAreMarkedDeletedByTheEditorsList) {
  EditFixture f;
  // Day number 0 is the empty date. Four records go in but the list must count three, and since
  // dates_on_disk skips deleted records, three remain on disk as well.
  add_date(f, 0, "NO DATE");
  f.app().db().close_all();
  f.be.then([&] { EXPECT_TRUE(shows(f, "THERE ARE 3 IMPORTANT DATE RECORDS")); });
  f.be.key(key::Enter).key(key::Esc);
  app::DATES_CHEC(f.app(), "E");
  EXPECT_EQ(dates_on_disk(f).size(), 3u);
}

// Expected box for a number of dates. The lines of dates begin three rows below the top of the box
// and end one row above its bottom.
struct LayoutCase {
  int n;
  int top, bottom;  // outer box rows
  int list_top, list_bottom;
  bool bar;
};

TEST(DateList, LayoutByNumberOfDates) {
  // Two dates fill rows 12 and 13 and thirteen fill rows 6 to 18 exactly. Fourteen is the first
  // count with a scroll bar, in the tallest box of the three.
  const LayoutCase cases[] = {{2, 9, 14, 12, 13, false}, {13, 3, 19, 6, 18, false}, {14, 1, 19, 4, 18, true}};
  for (const auto& c : cases) {
    AppFixture f;
    for (int i = 0; i < c.n; ++i) add_date(f, ymd(2024, 3, 1 + i), "MEMO " + std::to_string(i + 1));
    f.app().db().close_all();
    f.be.then([&] {
      const auto& s = f.shown();
      EXPECT_EQ(s.at(c.top, 14).ch, 0xC9) << c.n;
      EXPECT_EQ(s.at(c.bottom, 67).ch, 0xBC) << c.n;
      std::string count = "THERE ARE " + std::to_string(c.n) + " IMPORTANT DATE RECORDS";
      EXPECT_EQ(f.row(c.bottom, 22, static_cast<int>(count.size())), count) << c.n;
      EXPECT_EQ(f.row(c.top + 1, 17, 4), "DATE");
      EXPECT_EQ(f.row(c.top + 1, 26, 37), "FIRST 40 CHARACTERS OF THE MEMO FIELD");
      EXPECT_EQ(f.row(c.list_top, 15, 17), "03/01/2024 MEMO 1") << c.n;
      EXPECT_EQ(s.at(c.list_top, 15).attr, 0x70);
      // The last date may lie above the bottom of the list: for 14 dates rows 4 to 18 give 15
      // lines, so min(14, 15) puts the last one on row 17.
      int last_shown = std::min(c.n, c.list_bottom - c.list_top + 1);
      EXPECT_EQ(f.row(c.list_top + last_shown - 1, 15, 10), wp::date::dtoc(ymd(2024, 3, last_shown))) << c.n;
      // The scroll bar is drawn over the right border, so the same cell holds either its arrow or
      // the plain border line.
      EXPECT_EQ(s.at(c.list_top, 67).ch, c.bar ? 0x18 : 0xBA) << c.n;
      const std::string hint =
          "USE THE \x18\x19 PgUp PgDn KEYS THEN PRESS ENTER TO SELECT A DATE, OR PRESS Esc";
      EXPECT_EQ(f.row(22, 3, static_cast<int>(hint.size())), hint);
    });
    f.be.key(key::Esc);
    app::DATES_CHEC(f.app(), "E");
  }
}

// --- deletion -----------------------------------------------------------------------

TEST(DeleteDate, DeletingTheDateOnTheFormMovesToTheNextOrThePrevious) {
  struct Case { int choose; const char* expect; };
  // In date order the choices are June 1, 5 and 20. After the first two the form goes to the
  // following date; after the last there is none, so it falls back to June 5.
  const Case cases[] = {{1, "06/05/2024"}, {2, "06/20/2024"}, {3, "06/05/2024"}};
  for (const auto& c : cases) {
    EditFixture f;
    for (int i = 1; i < c.choose; ++i) f.be.key(key::Down);
    f.be.key(key::Enter).key(key::F2).keys("1").key(key::Enter);  // the list opens on the form's date
    f.be.then([&] {
      EXPECT_EQ(f.row(5, 1, 27), "DATE CHOSEN FOR DELETION-> ");
      EXPECT_EQ(f.row(12, 4, 20), "ARE YOU SURE YOU WAN");
    });
    f.be.keys("Y").key(key::Esc);
    f.be.then([&] { EXPECT_EQ(on_form(f), c.expect) << c.choose << f.be.dump(); });
    f.be.key(key::Esc);
    app::DATES_CHEC(f.app(), "E");
    EXPECT_EQ(dates_on_disk(f).size(), 2u);
    EXPECT_EQ(f.app().g.DELETE_DAT, 1);
  }
}

TEST(DeleteDate, TheChosenLineShowsTheMemoWrappedAt35) {
  EditFixture f;
  f.be.key(key::Down).key(key::Enter).key(key::F2).keys("1").key(key::Enter);
  f.be.then([&] {
    // The memo is broken at a word: up to DATE it has 34 characters, and ORDER would bring it to
    // 40, more than the 35 allowed.
    EXPECT_EQ(wp::trim_right(f.row(5, 1, 79)), "DATE CHOSEN FOR DELETION-> 06/05/2024     THIRD IN THE TABLE, SECOND IN DATE");
  });
  f.be.keys("n").key(key::Esc).key(key::Esc);
  app::DATES_CHEC(f.app(), "E");
  EXPECT_EQ(dates_on_disk(f).size(), 3u);
}

struct MonthFixture : AppFixture {
  // Of these seven dates three lie in June 2024, its first and last day among them. The others are
  // one day outside on either side, or in June of another year, so a wrong limit or a forgotten
  // year changes what is left.
  MonthFixture() {
    be.fake_clock().set(ymd(2024, 9, 1));
    for (int32_t d : {ymd(2024, 5, 31), ymd(2024, 6, 1), ymd(2024, 6, 15), ymd(2024, 6, 30), ymd(2024, 7, 1),
                      ymd(2023, 6, 1), ymd(2025, 6, 15)})
      add_date(*this, d, wp::date::dtoc(d));
    app().db().close_all();
  }
  std::vector<int32_t> left() {
    std::vector<int32_t> out;
    for (const auto& d : dates_on_disk(*this)) out.push_back(d.date);
    return out;
  }
};

TEST(DeleteMonth, JuneOf2024AndNothingElse) {
  // The year as offered (this year) and typed.
  for (bool type_year : {false, true}) {
    MonthFixture f;
    f.be.key(key::Enter);  // 06/01/2023 on the form
    f.be.key(key::F2).keys("2");
    f.be.then([&] {
      EXPECT_EQ(f.row(4, 35, 12), "MONTHES MENU");
      EXPECT_EQ(f.row(9, 28, 14), "A.- JANUARY   ");
      EXPECT_EQ(f.row(14, 43, 14), "L.- DECEMBER  ");
    });
    // The menu letters count the months from A for January, so F is the sixth, June.
    f.be.keys("F");
    f.be.then([&] {
      EXPECT_EQ(f.row(16, 15, 45), "ENTER A YEAR TO GO WITH THE MONTH JUST CHOSEN");
      EXPECT_EQ(f.row(16, 61, 4), "2024");
    });
    // Typing the year that is already offered must give the same result as accepting it with
    // Enter.
    if (type_year) f.be.keys("2024");
    f.be.key(key::Enter);
    f.be.then([&] {
      EXPECT_EQ(f.row(5, 1, 37), "MONTH CHOSEN FOR DELETION-> JUNE 2024");
      EXPECT_EQ(f.row(12, 8, 65), "ARE YOU SURE YOU WANT TO DELETE THIS ENTIRE MONTH?(ENTER Y, OR N)");
    });
    f.be.keys("y");
    // The form was on 06/01/2023, which is not among the deleted dates, so the same date is shown
    // again.
    f.be.then([&] { EXPECT_EQ(on_form(f), "06/01/2023") << f.be.dump(); });
    f.be.key(key::Esc);
    app::DATES_CHEC(f.app(), "E");
    EXPECT_EQ(f.left(), (std::vector<int32_t>{ymd(2023, 6, 1), ymd(2024, 5, 31), ymd(2024, 7, 1), ymd(2025, 6, 15)}));
    EXPECT_EQ(f.app().g.DELETE_DAT, 1);
  }
}

// Unlike the deletion of one date, which goes on with a neighbour, deleting the month that holds
// the form's date goes back to the first date of the table.
TEST(DeleteMonth, TheFormsDateAmongThemGoesOnWithTheFirstDate) {
  MonthFixture f;
  // From 06/01/2023 three steps down pass 05/31/2024 and 06/01/2024 and end on 06/15/2024, in the
  // middle of the month to be deleted.
  for (int i = 0; i < 3; ++i) f.be.key(key::Down);
  f.be.key(key::Enter);  // 06/15/2024
  f.be.key(key::F2).keys("2").keys("F").key(key::Enter).keys("Y");
  f.be.then([&] { EXPECT_EQ(on_form(f), "06/01/2023") << f.be.dump(); });
  f.be.key(key::Esc);
  app::DATES_CHEC(f.app(), "E");
  EXPECT_EQ(f.left().size(), 4u);
}

// A deletion needs both a complete year and a Y. With an incomplete year the question is not
// reached; a message takes its place and waits for a key.
TEST(DeleteMonth, NothingIsDeletedWithoutAYesOrAWholeYear) {
  struct Case {
    const char* name;
    std::vector<int> keys;  // after F2 2
    bool says_so;           // the year is not complete: a message until a key
  };
  const Case cases[] = {
      {"n", {int('F'), key::Enter, int('n')}, false},
      {"other key", {int('F'), key::Enter, key::Enter}, false},
      {"Esc in the month menu", {key::Esc}, false},
      {"year blanked", {int('F'), key::CtrlY, key::Enter}, true},
      {"year partly blank", {int('F'), int('2'), int('0'), key::CtrlY, key::Enter}, true},
  };
  for (const auto& c : cases) {
    MonthFixture f;
    f.be.key(key::Enter).key(key::F2).keys("2");
    for (int k : c.keys) f.be.key(k);
    if (c.says_so) {
      f.be.then([&] {
        EXPECT_EQ(f.row(12, 8, 61), "NO MONTH WAS DELETED: THE YEAR IS NOT COMPLETE (FOUR DIGITS).") << f.be.dump();
        EXPECT_EQ(f.row(13, 8, 25), "PRESS ANY KEY TO CONTINUE");
        EXPECT_EQ(f.shown().at(11, 6).ch, 0xC9) << "in a double box";
      });
      // Closes the message. Cases without a message must not get this key, or it would be typed
      // into the form.
      f.be.key('x');
    }
    f.be.then([&] { EXPECT_EQ(f.row(3, 30, 20), " EDIT CALENDAR DATES") << c.name << f.be.dump(); });
    f.be.key(key::Esc);
    app::DATES_CHEC(f.app(), "E");
    EXPECT_TRUE(f.be.script_empty()) << c.name;
    EXPECT_EQ(f.left().size(), 7u) << c.name;
  }
}

// The menu remembers a choice even when the deletion was then declined: June is picked, answered
// with no, and is still the highlighted line the next time.
TEST(DeleteMonth, TheMonthMenuOpensOnTheMonthChosenLastInTheRun) {
  MonthFixture f;
  // The two attributes tell the chosen line from the others. Both lines are checked each time, so
  // a menu that highlighted two months would fail.
  const uint8_t highlight = 0x70, plain = 0x1F;
  f.be.key(key::Enter).key(key::F2).keys("2");
  f.be.then([&] {
    EXPECT_EQ(f.shown().at(9, 28).attr, highlight) << "JANUARY the first time";
    EXPECT_EQ(f.shown().at(14, 28).attr, plain);
  });
  f.be.keys("F").key(key::Enter).keys("n");  // June, then no
  f.be.key(key::F2).keys("2");
  f.be.then([&] {
    EXPECT_EQ(f.row(14, 28, 14), "F.- JUNE      ");
    EXPECT_EQ(f.shown().at(14, 28).attr, highlight) << "JUNE the second time" << f.be.dump();
    EXPECT_EQ(f.shown().at(9, 28).attr, plain);
  });
  f.be.key(key::Esc);
  f.be.then([&] { EXPECT_EQ(f.row(3, 30, 20), " EDIT CALENDAR DATES"); });
  f.be.key(key::Esc);
  app::DATES_CHEC(f.app(), "E");
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_EQ(f.left().size(), 7u);
}

TEST(DeleteMonth, OctoberIsNamedLikeTheOthers) {
  MonthFixture f;
  // J is the tenth letter, October. No stored date lies in 2031, yet the question is still asked
  // with the month named.
  f.be.key(key::Enter).key(key::F2).keys("2").keys("J").keys("2031").key(key::Enter);
  f.be.then([&] { EXPECT_EQ(f.row(5, 1, 40), "MONTH CHOSEN FOR DELETION-> OCTOBER 2031"); });
  f.be.keys("N").key(key::Esc);
  app::DATES_CHEC(f.app(), "E");
}

// The year is kept as text, just as typed, so a pick can be incomplete. contains() needs month and
// year to match, and an empty date belongs to no month.
TEST(MonthPick, TakesTheDatesOfOneMonthOfOneYear) {
  app::MonthPick june{6, "2024"};
  EXPECT_TRUE(june.contains(ymd(2024, 6, 1)));
  EXPECT_TRUE(june.contains(ymd(2024, 6, 30)));
  EXPECT_FALSE(june.contains(ymd(2024, 7, 1)));
  EXPECT_FALSE(june.contains(ymd(2023, 6, 15)));
  EXPECT_FALSE(june.contains(0));
  EXPECT_EQ(june.first_text(), "06/01/2024");
  // The last day is written as 31 although June has 30. It is the text of an upper limit, not a
  // date that has to exist.
  EXPECT_EQ(june.last_text(), "06/31/2024");
  // A year needs four digits, and a blank inside counts as missing just like one at the end. An
  // unusable pick contains no date, even one in June, so it can't lead to a deletion.
  for (const char* bad : {"", "    ", "20  ", "2 24", "202"}) {
    app::MonthPick p{6, bad};
    EXPECT_FALSE(p.usable()) << bad;
    EXPECT_FALSE(p.contains(ymd(2024, 6, 1))) << bad;
  }
}

// --- the listing ----------------------------------------------------------------------

TEST(ListDates, NineteenDatesPageAsEighteenAndOne) {
  AppFixture f;
  // A page holds 18 lines, rows 4 to 21, so 19 dates are the smallest number that needs a second
  // page.
  for (int i = 0; i < 19; ++i)
    add_date(f, ymd(2024, 1, 1 + i), i == 0 ? "A MEMO THAT RUNS ON FOR LONGER THAN FIFTY CHARACTERS IN ALL" : "M");
  f.app().db().close_all();
  f.be.key(key::Enter).key(key::F3);
  f.be.then([&] {
    EXPECT_EQ(f.row(2, 3, 49), "DATE        FIRST 40 CHARACTERS OF THE MEMO FIELD");
    EXPECT_EQ(f.shown().at(2, 3).attr, 0x1B);
    // The memo ends at a whole word: FIFTY is its 41st character, and CHARACTERS would take it to
    // 52.
    EXPECT_EQ(wp::trim_right(f.row(4)), "01/01/2024     A MEMO THAT RUNS ON FOR LONGER THAN FIFTY");
    EXPECT_EQ(f.row(21, 0, 10), "01/18/2024");
    EXPECT_EQ(f.row(22, 0, 46), "Press Enter to continue or Press Esc to cancel");
  });
  f.be.key(key::Enter);
  f.be.then([&] {
    EXPECT_EQ(wp::trim_right(f.row(4)), "01/19/2024     M");
    // On the last page the prompt follows directly below the last date instead of staying on row
    // 22, and there is nothing left to cancel.
    EXPECT_EQ(wp::trim_right(f.row(5)), "Press Enter to continue");
  });
  f.be.key(key::Enter);
  f.be.then([&] { EXPECT_EQ(f.row(6, 42, 10), "01/01/2024"); });  // back on the form, same date
  f.be.key(key::Esc);
  app::DATES_CHEC(f.app(), "E");
}

// Width 7 fits ONE TWO exactly, width 8 must not leave a blank at the end, and width 6 falls back
// to ONE. A single word longer than the width has no place to break and is cut.
TEST(MemoFirstLine, WrapsAtWords) {
  const std::tuple<const char*, size_t, const char*> cases[] = {
      {"SHORT", 10, "SHORT"},
      {"ONE TWO THREE", 7, "ONE TWO"},
      {"ONE TWO THREE", 8, "ONE TWO"},
      {"ONE TWO THREE", 6, "ONE"},
      {"ABCDEFGHIJKLMNOP", 5, "ABCDE"},
  };
  for (auto [text, width, want] : cases) EXPECT_EQ(app::memo_first_line(text, width), want) << text << width;
}

// --- the near dates ---------------------------------------------------------------------

TEST(NearDates, TodayToSevenDaysAheadAcrossTheYearEnd) {
  // Seven days after December 29 is January 5. Both ends count as near, January 6 is the eighth
  // day and out, and so are yesterday and the empty date 0.
  const int32_t today = ymd(2024, 12, 29);
  const std::pair<int32_t, bool> cases[] = {
      {today, true},          {ymd(2025, 1, 5), true}, {ymd(2025, 1, 6), false},
      {ymd(2024, 12, 28), false}, {0, false},           {ymd(2024, 12, 31), true},
  };
  for (auto [d, want] : cases) EXPECT_EQ(app::near_date(d, today), want) << wp::date::dtoc(d);
}

TEST(NearDates, TheListShowsTodayToSevenDaysAhead) {
  AppFixture f;
  const int32_t today = ymd(2024, 6, 10);
  f.be.fake_clock().set(today);
  // The near dates are added out of order, with one date just outside the range on each side, so
  // both the selection and the sorting are tested.
  add_date(f, today + 8, "EIGHT DAYS");
  add_date(f, today, "TODAY");
  add_date(f, today - 1, "YESTERDAY");
  add_date(f, today + 7, "A WEEK");
  f.app().db().close_all();
  f.be.then([&] {
    // n = 2: T = 9, B = 14.
    EXPECT_EQ(f.row(14, 22, 34), "THERE ARE 2 IMPORTANT DATE RECORDS");
    EXPECT_EQ(wp::trim_right(f.row(12, 15, 52)), "06/10/2024 TODAY");
    EXPECT_EQ(wp::trim_right(f.row(13, 15, 52)), "06/17/2024 A WEEK");
    EXPECT_EQ(f.row(22, 2, 9), "USE THE \x18");
    EXPECT_EQ(f.shown().at(22, 2).attr, 0x1B);
    EXPECT_EQ(f.app().g.PENDING_DA, 2);
  });
  f.be.key(key::Down).key(key::Enter);
  f.be.then([&] {
    EXPECT_EQ(f.row(3, 28, 23), "VIEW/EDIT CALENDAR DATE");
    EXPECT_EQ(f.row(6, 42, 10), "06/17/2024");
    EXPECT_EQ(f.row(9, 7, 6), "A WEEK");
  });
  f.be.key(key::Esc);  // no memo step
  f.be.then([&] { EXPECT_EQ(f.row(14, 22, 11), "THERE ARE 2"); });
  f.be.key(key::Enter);  // today's, memo edited
  f.be.key(key::Enter).key(key::CtrlPgDn).keys(" AT LAST").key(key::CtrlW);
  f.be.then([&] { EXPECT_EQ(wp::trim_right(f.row(12, 15, 52)), "06/10/2024 TODAY") << "rebuilt"; });
  f.be.key(key::Esc);
  // The script is meant for LIST_DATES. Opening with O shows no form and takes no key.
  app::DATES_CHEC(f.app(), "O");
  app::LIST_DATES(f.app());
  EXPECT_TRUE(f.be.script_empty());
  auto d = dates_on_disk(f);
  ASSERT_EQ(d.size(), 4u);
  // In date order yesterday comes first, so today's record has index 1.
  EXPECT_EQ(d[1].memo, "TODAY AT LAST");
}

// With a single near date there is nothing to choose from, so its view screen opens at once
// without the list.
TEST(NearDates, OneNearDateOpensItsViewScreenAndF9ComesBack) {
  AppFixture f;
  const int32_t today = ymd(2024, 6, 10);
  f.be.fake_clock().set(today);
  add_date(f, today + 3, "ONLY ONE");
  f.app().db().close_all();
  auto& scr = f.app().scr();
  // Something recognisable on the screen beforehand, to see later that it was put back.
  scr.say(15, 3, "MAIN SCREEN");
  f.be.then([&] {
    EXPECT_EQ(f.row(3, 28, 23), "VIEW/EDIT CALENDAR DATE");
    EXPECT_EQ(f.row(18, 3, 12), "EDITING KEYS");
    EXPECT_NE(f.row(19, 3, 10), "MOVE TO TH");
  });
  f.be.key(key::F9);  // the calendar inside the view screen
  f.be.then([&] { EXPECT_EQ(trimmed(f.row(14, 25, 28)), "June"); });
  f.be.key(key::Esc).key(key::Esc);
  // F9 opens the list from the main screen, as the reminder binds it.
  int reminders = 0;
  // Inside the view screen F9 opens the calendar, so the caller's own binding has to be restored
  // on the way out. The counter shows that it is this handler that came back and not merely some
  // handler.
  f.app().con().bind(key::F9, [&](const wp::HotKeyCall&) { ++reminders; });
  app::DATES_CHEC(f.app(), "O");
  app::LIST_DATES(f.app());
  EXPECT_EQ(f.now(15, 3, 11), "MAIN SCREEN");
  ASSERT_TRUE(f.app().con().is_bound(key::F9));
  f.app().con().binding(key::F9)({});
  EXPECT_EQ(reminders, 1);
  EXPECT_EQ(f.app().db().selected(), 4);
}

TEST(NearDates, TwentyOneAreAllListedAndReachable) {
  AppFixture f;
  const int32_t today = ymd(2024, 12, 28);
  f.be.fake_clock().set(today);
  // i % 8 keeps the dates within today to seven days ahead: the first five days get three dates
  // each and the last three get two, 21 in all.
  for (int i = 0; i < 21; ++i) add_date(f, today + i % 8, "NEAR " + std::to_string(i + 1));
  f.app().db().close_all();
  f.be.then([&] {
    EXPECT_EQ(f.row(19, 22, 35), "THERE ARE 21 IMPORTANT DATE RECORDS");
    EXPECT_EQ(f.shown().at(4, 67).ch, 0x18);  // the scroll bar
    EXPECT_EQ(f.shown().at(1, 14).ch, 0xC9);
  });
  f.be.key(key::End).key(key::Enter);
  // End goes to the last line of the list, seven days after December 28, which is January 4 of the
  // next year.
  f.be.then([&] { EXPECT_EQ(f.row(6, 42, 10), "01/04/2025") << f.be.dump(); });
  f.be.key(key::Esc).key(key::Esc);
  app::DATES_CHEC(f.app(), "O");
  app::LIST_DATES(f.app());
  EXPECT_EQ(f.app().g.PENDING_DA, 21);
}

TEST(NearDates, F9InTheListOpensANestedListAndEachLevelPutsBackItsScreen) {
  AppFixture f;
  const int32_t today = ymd(2024, 6, 10);
  f.be.fake_clock().set(today);
  add_date(f, today, "ONE");
  add_date(f, today + 1, "TWO");
  f.app().db().close_all();
  // The view screen uses F9 for the calendar. Going in and out of it first makes sure that the
  // list's own F9 is back before it is pressed.
  f.be.key(key::Enter).key(key::Esc);  // a view: F9 is then the near-dates list again
  f.be.key(key::F9);
  f.be.then([&] { EXPECT_EQ(f.row(14, 22, 11), "THERE ARE 2"); });
  f.be.key(key::Esc);
  // The outer list looks just like the nested one, so this check alone can't tell them apart. The
  // second Esc, and the script being empty at the end, show that there were two levels.
  f.be.then([&] { EXPECT_EQ(f.row(14, 22, 11), "THERE ARE 2"); });
  f.be.key(key::Esc);
  // Reached from the main screen, where F9 is the near-dates list.
  f.app().con().bind(key::F9, [&](const wp::HotKeyCall&) { app::LIST_DATES(f.app()); });
  app::DATES_CHEC(f.app(), "O");
  f.app().scr().say(5, 5, "BEFORE");
  app::LIST_DATES(f.app());
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_EQ(f.now(5, 5, 6), "BEFORE");
}

}  // namespace

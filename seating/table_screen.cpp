// The table screen of one table: its seating list with the seat total, the
// key loop, seating and unseating a guest, and the rename.
#include <optional>
#include <string>
#include <vector>

#include "core/app.h"
#include "data/fields.h"
#include "data/openers.h"
#include "data/recflow.h"
#include "db/table.h"
#include "db/value.h"
#include "guests/guests.h"
#include "input/picklist.h"
#include "seating/rtables.h"
#include "seating/seating.h"
#include "term/keys.h"

namespace app {
namespace {

constexpr int kGuestsOrder = 1;
constexpr int kTablesOrder = 2;
constexpr int kVisibleLines = 13;  // rows 6 to 18 of the table screen

const char* const kHead1 = "                                         NUMBER       GUESTS ";
const char* const kHead2 = "GUESTS FORMAL NAME(S)                    OF GUESTS    AFFILIATION";
const char* const kGuestPrompt = "USE THE    PgUp PgDn KEYS THEN PRESS ENTER TO SELECT A GUEST, OR PRESS Esc";

// The boxes and headings of the seating list.  The first box's bottom edge
// stays as a rule under the headings; the second box's sides cross it.
void draw_list_frame(App& app) {
  auto& scr = app.scr();
  scr.double_box(2, 6, 5, 72);
  scr.double_box(2, 6, 19, 72);
  scr.say(3, 7, kHead1);
  scr.say(4, 7, kHead2);
}

void draw_lines(App& app, const SeatingState& st) {
  if (app.g.RECORD_COU <= 0) return;
  for (int i = st.START_LINE, row = 6; i >= 1 && i <= st.END_LINE && row <= 18; ++i, ++row)
    app.scr().say(row, 7, st.NAMES[static_cast<size_t>(i - 1)].value_or(""));
}

// The window after the list grew or lost an entry before its end: the last
// entry on the bottom row, as many before it as fit.
void show_last(App& app, SeatingState& st) {
  const int n = app.g.RECORD_COU;
  st.END_LINE = n;
  st.START_LINE = n > kVisibleLines ? n - (kVisibleLines - 1) : 1;
}

// The persons seated against the table's seats, right of the seat total:
// "8/10 SEATS", and "OVER-FULL" when more sit than fit.
void draw_seats(App& app, const SeatingState& st) {
  auto& scr = app.scr();
  scr.say(20, 46, std::string(26, ' '));
  if (!st.seats) return;
  std::string text =
      wp::int_text(static_cast<long>(st.SEATS_FILL)) + "/" + wp::int_text(*st.seats) + " SEATS";
  if (st.SEATS_FILL > *st.seats) text += " - OVER-FULL";
  scr.say(20, 46, text);
}

// Persons about to sit at a table that has no room for them: the user is
// told and seats them only with Y.
bool seat_over(App& app, const SeatingState& st, double persons) {
  if (!st.seats || st.SEATS_FILL + persons <= *st.seats) return true;
  const std::string line = "THIS TABLE HAS " + wp::int_text(*st.seats) + " SEATS AND " +
                           wp::int_text(static_cast<long>(st.SEATS_FILL)) + " ARE FILLED: " +
                           wp::int_text(static_cast<long>(persons)) + " MORE DO NOT FIT.";
  app.color(app.g.HELP_TEXT);
  app.cls();
  app.scr().say(11, 1, line);
  app.scr().say(12, 1, "ENTER Y TO SEAT THEM ANYWAY, OR PRESS ANY OTHER KEY TO CANCEL");
  const int k = app.con().wait_key();
  app.color(app.g.COLOR_COMP);
  app.cls();
  return k == 'Y' || k == 'y';
}

void prompt_box(App& app) {
  auto& scr = app.scr();
  scr.single_box(21, 1, 23, 78);
  scr.say(22, 3, kGuestPrompt);
  scr.put(22, 11, 24);
  scr.put(22, 12, 25);
}

// A message on a cleared screen in HELP_TEXT, acknowledged with any key;
// the table screen is redrawn by the caller.
void cleared_message(App& app, const char* text) {
  app.color(app.g.HELP_TEXT);
  app.cls();
  app.scr().say(12, 1, text);
  app.con().wait_key();
  app.color(app.g.COLOR_COMP);
  app.cls();
}

// Seating and unseating run on a cleared screen with the guest table in
// name order; the table screen and the `tables` order come back afterwards.
template <class Work>
void on_cleared_screen_in_name_order(App& app, Work work) {
  auto& scr = app.scr();
  wp::Region saved = scr.save_all();
  app.cls();
  table_of(app, GUESTS).set_order(kGuestsOrder);
  work();
  table_of(app, GUESTS).set_order(kTablesOrder);
  scr.restore(saved);
}

}  // namespace

void DISP_TBL_S(App& app, SeatingState& st) {
  auto& scr = app.scr();
  app.color(app.g.HELP_TEXT);
  scr.say(1, 7, "TABLE I.D. = " + st.TABLE_ID_S);
  app.color(app.g.COLOR_COMP);
  draw_list_frame(app);
  draw_lines(app, st);
  app.color(app.g.HELP_TEXT);
  scr.say(20, 7, "TOTAL SEATS FILLED AT THIS TABLE = " + wp::str_num(st.SEATS_FILL, 2, 0));
  draw_seats(app, st);
  app.color(app.g.COLOR_COMP);
  scr.say(23, 0, "    = Abort    = ADD    = DELETE    = RENAME TABLE    = LIST GUESTS");
  scr.say(23, 72, "= SCROLL");
  scr.show_cursor(false);
  app.color(app.g.STAND_OUT);
  scr.say(23, 0, "ESC");
  scr.say(23, 13, "A");
  scr.say(23, 22, "D");
  scr.say(23, 34, "R");
  scr.say(23, 52, "L");
  scr.put(23, 69, 24);
  scr.put(23, 70, 25);
  app.color(app.g.COLOR_COMP);
}

void RE_DISPLAY(App& app, SeatingState& st) {
  auto& scr = app.scr();
  scr.clear_region(2, 6, 19, 72);
  draw_list_frame(app);
  draw_lines(app, st);
  scr.say(20, 42, wp::str_num(st.SEATS_FILL, 2, 0));
  draw_seats(app, st);
}

void PROCESS_TB(App& app, SeatingState& st) {
  auto& con = app.con();
  int& count = app.g.RECORD_COU;
  // The screen's own keys, for the key help; F1 is the one hot key it runs.
  wp::KeyScope keys(con);
  keys.describe(wp::key::Esc, "END THE WORK ON THIS TABLE");
  keys.describe('A', "SEAT A GUEST AT THIS TABLE");
  keys.describe('D', "TAKE A GUEST OFF THIS TABLE");
  keys.describe('R', "GIVE THIS TABLE A NEW I.D.");
  keys.describe('L', "LIST THE GUESTS");
  keys.describe(wp::key::Up, "SCROLL THE SEATING LIST UP");
  keys.describe(wp::key::Down, "SCROLL THE SEATING LIST DOWN");
  for (;;) {
    const int k = con.wait_key();
    switch (k) {
      case wp::key::Esc:
        return;
      case wp::key::F1:
        if (wp::HotKeyHandler h = con.binding(k)) h(wp::HotKeyCall{"PROCESS_TB", 0, ""});
        break;
      case 'A':
      case 'a':
        on_cleared_screen_in_name_order(app, [&] { ADD_NAME(app, st); });
        if (count > 0) RE_DISPLAY(app, st);
        break;
      case 'D':
      case 'd':
        on_cleared_screen_in_name_order(app, [&] { DEL_NAME(app, st); });
        if (count <= 0) return;
        RE_DISPLAY(app, st);
        break;
      case 'L':
      case 'l':
        LIST_GUEST(app);
        table_of(app, GUESTS).set_order(kTablesOrder);
        break;
      case 'R':
      case 'r':
        RENAME_TBL(app, st);
        break;
      case wp::key::Up:
        if (st.START_LINE > 1) {
          --st.START_LINE;
          if (st.END_LINE - st.START_LINE > kVisibleLines - 1) --st.END_LINE;
        }
        RE_DISPLAY(app, st);
        break;
      case wp::key::Down:
        if (st.START_LINE != st.END_LINE) {
          ++st.START_LINE;
          if (st.END_LINE != count) ++st.END_LINE;
        }
        RE_DISPLAY(app, st);
        break;
      default:
        break;
    }
  }
}

// A table that already holds 100 guest records takes no further one: the
// user is told before the guest list is shown, and nothing changes.
void ADD_NAME(App& app, SeatingState& st) {
  auto& t = table_of(app, GUESTS);
  int& count = app.g.RECORD_COU;
  if (t.reccount() == 0) return;
  if (count >= kSeatLimit) {
    cleared_message(app, "THIS TABLE ALREADY HAS 100 GUEST RECORDS. PRESS ANY KEY TO CONTINUE");
    return;
  }
  std::vector<std::string> lines, keys;
  std::vector<uint32_t> recnos;
  for (t.go_top(); !t.eof(); t.skip(1)) {
    lines.push_back(guest_choice_line(app));
    // In name order: typing finds a guest by the last name.
    keys.push_back(t.get(fld::G_LNAME).str + t.get(fld::G_FNAME).str);
    recnos.push_back(t.recno());
  }
  const int k = static_cast<int>(lines.size());
  prompt_box(app);
  const bool bar = k >= 12;
  ListGeometry geo;
  geo.outer_top = bar ? 2 : (24 - (k + 6)) / 2;
  geo.outer_bottom = bar ? 19 : geo.outer_top + k + 5;
  geo.heading_top = geo.outer_top;
  geo.heading_bottom = geo.outer_top + 4;
  geo.box_left = 1;
  geo.box_right = 79;
  geo.heading_at = {{geo.outer_top + 1, 11}, {geo.outer_top + 2, 11}, {geo.outer_top + 3, 11}};
  geo.count_row = geo.outer_bottom;
  geo.count_col = 27;
  draw_list_boxes(app, geo,
                  {"                                GUESTS",
                   "                                SEATING     NUMBER       GUESTS ",
                   "GUESTS FORMAL NAME(S)           ASSIGNMENT  OF GUESTS    AFFILIATION"},
                  "THERE ARE " + wp::int_text(t.reccount()) + " GUEST RECORDS");
  // The list opens where the last choice left it, not back at the top.
  const int chosen = wi::PICK_LIST(app.ui, geo.outer_top + 5, 2, geo.outer_bottom - 1, 78, lines, keys,
                                   st.guest_list_at, bar, "ADD_NAME");
  if (chosen < 1 || chosen > k) return;
  st.guest_list_at = chosen;
  const uint32_t recno = recnos[static_cast<size_t>(chosen - 1)];
  t.go_to(recno);
  const std::string line = seating_line(app);
  // The same guest record, not a guest whose line merely looks the same.
  for (int i = 0; i < count; ++i)
    if (st.REC_NUM[static_cast<size_t>(i)] == recno) {
      cleared_message(app, "THE GUEST YOU CHOSE IS ALREADY SITTING AT THIS TABLE. PRESS ANY KEY TO CONTINUE");
      return;
    }
  const double persons = t.get(fld::G_NUMBER).num;
  if (!seat_over(app, st, persons)) return;
  if (!seating::write_tblid(app, recno, st.TABLE_ID_S)) return;
  st.NAMES[static_cast<size_t>(count)] = line;
  st.REC_NUM[static_cast<size_t>(count)] = recno;
  ++count;
  st.SEATS_FILL += persons;
  show_last(app, st);
}

void DEL_NAME(App& app, SeatingState& st) {
  auto& t = table_of(app, GUESTS);
  auto& scr = app.scr();
  int& count = app.g.RECORD_COU;
  if (count <= 1) {
    if (count == 1 && st.REC_NUM[0] != 0) seating::write_tblid(app, st.REC_NUM[0], "NONE");
    count = 0;
    st.START_LINE = 0;
    st.END_LINE = 0;
    return;
  }
  const int r = count;
  prompt_box(app);
  scr.double_box(0, 0, 24, 79);
  const bool bar = r >= 13;
  ListGeometry geo;
  geo.outer_top = bar ? 2 : (24 - (r + 5)) / 2;
  geo.outer_bottom = bar ? 19 : geo.outer_top + r + 4;
  geo.heading_top = geo.outer_top;
  geo.heading_bottom = geo.outer_top + 3;
  geo.box_left = 6;
  geo.box_right = 72;
  geo.heading_at = {{geo.outer_top + 1, 7}, {geo.outer_top + 2, 7}};
  geo.count_row = geo.outer_bottom;
  geo.count_col = 27;
  draw_list_boxes(app, geo, {kHead1, kHead2}, "THERE ARE " + wp::int_text(r) + " GUEST RECORDS");
  std::vector<std::optional<std::string>> items(st.NAMES.begin(), st.NAMES.end());
  const int s = wi::PICK_LIST(app.ui, geo.outer_top + 4, bar ? 7 : 8, geo.outer_bottom - 1, 71, items, 1, bar,
                              "DEL_NAME");
  if (s < 1 || s > r) return;
  const size_t i = static_cast<size_t>(s - 1);
  if (!seating::write_tblid(app, st.REC_NUM[i], "NONE")) return;
  st.SEATS_FILL -= t.get(fld::G_NUMBER).num;
  for (size_t j = i; j + 1 < st.NAMES.size(); ++j) {
    st.NAMES[j] = std::move(st.NAMES[j + 1]);
    st.REC_NUM[j] = st.REC_NUM[j + 1];
  }
  st.NAMES.back().reset();
  st.REC_NUM.back() = 0;
  if (s == r) {
    if (st.END_LINE == r) --st.END_LINE;
    --count;
  } else {
    --count;
    show_last(app, st);
  }
}

void RENAME_TBL(App& app, SeatingState& st) {
  auto& scr = app.scr();
  wp::Region saved = scr.save_all();
  app.cls();
  st.NEW_ID_STR = std::string(10, ' ');
  scr.double_box(1, 8, 4, 72);
  scr.say(2, 9, "ENTER THE NEW I.D. FOR THE TABLE YOU ARE CURRENTLY WORKING WITH");
  scr.say(3, 9, "(1 TO 10 CHARACTERS) ");
  // The table screen hides the cursor; the user types the new id with it.
  scr.show_cursor(true);
  seating::read_id(app, st.NEW_ID_STR, 3, 31, "NEW_ID_STR");
  if (!wp::text_empty(st.NEW_ID_STR)) {
    if (seating::id_in_use(app, st.NEW_ID_STR)) {
      tell(app, {Draw::double_box(11, 10, 14, 71),
                 Draw::text_at(12, 11, "THE NAME YOU ENTERED ALREADY EXISTS! ENTER A DIFFERENT NAME"),
                 Draw::text_at(13, 11, "PRESS ANY KEY TO CONTINUE")});
      scr.show_cursor(true);
      app.cls();
    } else {
      // In name order a changed table id does not move the record, so the
      // walk sees every guest once.
      // A write given up at the alert stops the walk; the table keeps its
      // old id unless a guest already carries the new one.
      auto& t = table_of(app, GUESTS);
      t.set_order(kGuestsOrder);
      bool renamed = false;
      for (t.go_top(); !t.eof(); t.skip(1)) {
        if (!wp::text_equal(t.get(fld::G_TBLID).str, st.TABLE_ID_S)) continue;
        const uint32_t recno = t.recno();
        if (!seating::write_tblid(app, recno, st.NEW_ID_STR)) break;
        renamed = true;
        t.go_to(recno);
      }
      if (renamed || app.g.RECORD_COU == 0) {
        // The table's seats go with it.
        rename_table_row(app, st.TABLE_ID_S, st.NEW_ID_STR);
        st.TABLE_ID_S = st.NEW_ID_STR;
      }
      t.set_order(kTablesOrder);
    }
  }
  scr.restore(saved);
  scr.show_cursor(false);
  app.color(app.g.HELP_TEXT);
  scr.say(1, 7, std::string(27, ' '));
  scr.say(1, 7, "TABLE I.D. = " + st.TABLE_ID_S);
  app.color(app.g.COLOR_COMP);
}

}  // namespace app

// Entry of a table edit (new or existing table), the choice of a table and
// the loading of its seating list.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/app.h"
#include "data/fields.h"
#include "data/openers.h"
#include "data/recflow.h"
#include "db/table.h"
#include "db/value.h"
#include "guests/guests.h"
#include "input/form.h"
#include "input/picklist.h"
#include "seating/rtables.h"
#include "seating/seating.h"
#include "sys/alert.h"
#include "term/keys.h"

namespace app {

namespace seating {

// Only guest records are searched. A table that just has a row in the reception tables is not
// found, so new_table accepts its id and picks up its seats from that row.
bool id_in_use(App& app, const std::string& id) {
  auto& t = table_of(app, GUESTS);
  for (t.go_top(); !t.eof(); t.skip(1))
    if (wp::text_equal(t.get(fld::G_TBLID).str, id)) return true;
  return false;
}

// Both callers pass ten blanks and test the result with text_empty, so an entry left blank means
// that nothing is to be done.
void read_id(App& app, std::string& id, int row, int col, const char* name) {
  wi::GET(app.ui, wi::text_var(row, col, id, 10, "@!", name));
  wi::FORM_READ(app.ui);
  wi::CLEAR_GETS(app.ui);
}

// The guest table is left on recno, and DEL_NAME depends on that: right after this call it reads
// G_NUMBER from the current record to lower the seat total.
bool write_tblid(App& app, uint32_t recno, const std::string& id) {
  return wp::guarded(app.sys, [&] {
    auto& t = table_of(app, GUESTS);
    t.go_to(recno);
    t.put(fld::G_TBLID, wp::Value::C(id));
    t.flush();
  });
}

}  // namespace seating

namespace {

constexpr int kTablesOrder = 2;
const std::string kFillerId = "XXXXXXXXXX";

// A message in HELP_TEXT that waits for a key, the cursor hidden.
void message_wait(App& app, std::initializer_list<std::pair<int, const char*>> lines, int col) {
  Frame message;
  for (const auto& [row, text] : lines) message.push_back(Draw::text_at(row, col, text, Draw::Help));
  tell(app, message);
}

// Nothing is written to disk here. The id lives only in st until ADD_NAME writes it into a first
// guest, so leaving the screen before that creates no table.
void new_table(App& app, SeatingState& st) {
  auto& scr = app.scr();
  app.cls();
  st.TABLE_ID_S = std::string(10, ' ');
  app.color(app.g.HELP_TEXT);
  scr.double_box(1, 7, 4, 73);
  scr.say(2, 8, "ENTER THE I.D. OF THE TABLE YOU WISH TO START ASSIGNING GUESTS TO");
  scr.say(3, 8, "(1 TO 10 CHARACTERS) ");
  seating::read_id(app, st.TABLE_ID_S, 3, 30, "TABLE_ID_S");
  app.color(app.g.COLOR_COMP);
  app.cls();
  if (wp::text_empty(st.TABLE_ID_S)) return;
  if (seating::id_in_use(app, st.TABLE_ID_S)) {
    message_wait(app,
                 {{12, "THE TABLE YOU CHOSE ALREADY EXISTS, SELECT THE EXISTING TABLE OPTION."},
                  {13, "PRESS ANY KEY TO CONTINUE"}},
                 6);
    scr.show_cursor(true);
    app.color(app.g.COLOR_COMP);
    app.cls();
    return;
  }
  // An empty list has no window. With both lines at 0 the Up and Down keys cannot move it, and the
  // first ADD_NAME sets it to 1 and 1 through show_last.
  app.g.RECORD_COU = 0;
  st.SEATS_FILL = 0;
  st.START_LINE = 0;
  st.END_LINE = 0;
  // Must come before the screen is drawn, which shows the seats. When no number is known, the
  // screen leaves them out and ADD_NAME seats guests without asking about room.
  st.seats = table_seats(app, st.TABLE_ID_S);
  DISP_TBL_S(app, st);
  PROCESS_TB(app, st);
}

void existing_table(App& app, SeatingState& st) {
  app.cls();
  // INIT_NAMES adds to this total without clearing it, so it has to start at zero here.
  st.SEATS_FILL = 0;
  std::string id = GET_TABLE(app);
  app.cls();
  // GET_TABLE returns "NONE" after Esc too. Testing the key first keeps a cancelled choice from
  // being answered with the message that no tables exist.
  if (app.con().last_key() == wp::key::Esc) return;
  if (wp::text_equal(id, "NONE") || wp::text_equal(id, kFillerId)) {
    message_wait(app, {{12, "NO TABLES ASSIGNED, SELECT THE NEW TABLE OPTION. PRESS ANY KEY TO CONTINUE"}},
                 3);
    app.color(app.g.COLOR_COMP);
    return;
  }
  // The id needs its full ten characters: text_equal compares by prefix, so a bare T1 could also
  // match the guests of T10.
  st.TABLE_ID_S = wp::pad_right(id, 10);
  INIT_NAMES(app, st);
  st.seats = table_seats(app, st.TABLE_ID_S);
  // The seat total can be higher than the listed lines add up to. With 103 records, unlisted is 3
  // and those three still count as seated persons.
  if (st.unlisted > 0) {
    app.cls();
    message_wait(app,
                 {{12, "THIS TABLE HAS MORE THAN 100 GUEST RECORDS, ONLY THE FIRST 100 ARE LISTED."},
                  {13, "PRESS ANY KEY TO CONTINUE"}},
                 1);
    app.color(app.g.COLOR_COMP);
    app.cls();
  }
  DISP_TBL_S(app, st);
  PROCESS_TB(app, st);
}

}  // namespace

void DEF_TABLES(App& app, SeatingEntry entry) {
  SeatingState st;
  // This count is global and outlives the edit, unlike st, so a count from earlier work must not
  // reach the new one.
  app.g.RECORD_COU = 0;
  GUESTS_CHE(app, "O");
  // A guest table that could not be opened has been reported by the alert.
  if (app.db().area_of("GUESTS") != 0) {
    // The order set here is the one the seating list is loaded in. The key loop returns to it
    // after each step that works in name order.
    table_of(app, GUESTS).set_order(kTablesOrder);
    app.cls();
    switch (entry) {
      case SeatingEntry::NewTable: new_table(app, st); break;
      case SeatingEntry::ExistingTable: existing_table(app, st); break;
    }
  }
  // The table screen hides the cursor, so it is turned on again here whichever way the edit ended.
  app.scr().show_cursor(true);
  app.cls();
}

// The ids are kept in full however many there are, so that every table can
// be reached; fewer than 100 are padded with filler ids, which are lines of
// the list as well.
std::string GET_TABLE(App& app) {
  auto& t = table_of(app, GUESTS);
  auto& scr = app.scr();
  std::vector<std::string> ids;
  for (t.go_top(); !t.eof(); t.skip(1)) {
    std::string id = t.get(fld::G_TBLID).str;
    if (!is_seated(id)) continue;
    // Many guests carry the same id, and it is listed once, at the place of its first guest in the
    // controlling order.
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  // Then the tables defined with their seats that nobody sits at yet.
  for (std::string id : table_row_ids(app)) {
    // Padded to match the width of the guests' ids, so that the prefix comparison below does not
    // take T1 for T10 and drop it from the list.
    id = wp::pad_right(id, 10);
    bool listed = false;
    for (const auto& have : ids) listed = listed || wp::text_equal(have, id);
    if (!listed) ids.push_back(id);
  }
  const int count = static_cast<int>(ids.size());
  if (count == 0) return "NONE";
  // With a single table there is nothing to choose: no list is drawn and no key is read.
  if (count == 1) return ids[0];
  std::vector<std::string> items = ids;
  // Three tables give 97 filler lines. The box below is still sized by count, the number of real
  // ids, so the fillers are reached by scrolling.
  if (items.size() < static_cast<size_t>(kSeatLimit)) items.resize(kSeatLimit, kFillerId);

  scr.single_box(21, 1, 23, 78);
  scr.say(22, 4, "USE THE    PgUp PgDn KEYS THEN PRESS ENTER TO SELECT A NAME, OR PRESS Esc");
  // The text starts at column 4 and leaves blanks after "USE THE ", eight characters on; the two
  // key symbols go there, at columns 12 and 13.
  scr.put(22, 12, 24);
  scr.put(22, 13, 25);
  scr.double_box(0, 0, 24, 79);
  ListGeometry geo;
  // Up to 14 ids the box is centred and just high enough. Three ids give top (24 - 7) / 2 = 8 and
  // bottom 8 + 3 + 3 = 14, leaving rows 11 to 13 for the list. Beyond 14 the box is fixed and the
  // list scrolls.
  geo.outer_top = count > 14 ? 1 : (24 - (count + 4)) / 2;
  geo.outer_bottom = count > 14 ? 19 : geo.outer_top + count + 3;
  geo.heading_top = geo.outer_top;
  geo.heading_bottom = geo.outer_top + 2;
  geo.box_left = 31;
  geo.box_right = 48;
  geo.heading_at = {{geo.outer_top + 1, 32}};
  draw_list_boxes(app, geo, {"TABLE IDENTIFIER"}, "");
  int chosen = wi::PICK_LIST(app.ui, geo.outer_top + 3, 32, geo.outer_bottom - 1, 47, items, 1, count > 14,
                             "GET_TABLE");
  if (chosen < 1) return "NONE";
  return items[static_cast<size_t>(chosen - 1)];
}

void INIT_NAMES(App& app, SeatingState& st) {
  auto& t = table_of(app, GUESTS);
  int& count = app.g.RECORD_COU;
  count = 0;
  st.unlisted = 0;
  for (t.go_top(); !t.eof(); t.skip(1)) {
    if (!wp::text_equal(t.get(fld::G_TBLID).str, st.TABLE_ID_S)) continue;
    // The seats of guests that do not fit into the list still count.
    st.SEATS_FILL += t.get(fld::G_NUMBER).num;
    // NAMES and REC_NUM are full at this point; storing another entry would write past their end.
    if (count == kSeatLimit) {
      ++st.unlisted;
      continue;
    }
    st.NAMES[static_cast<size_t>(count)] = seating_line(app);
    st.REC_NUM[static_cast<size_t>(count)] = t.recno();
    ++count;
  }
  st.START_LINE = 1;
  // The screen shows 13 lines, so 20 guests open with entries 1 to 13. This must agree with
  // kVisibleLines of the table screen.
  st.END_LINE = count > 13 ? 13 : count;
}

// Reads the current guest record, so the caller positions the table first. INIT_NAMES and ADD_NAME
// both use it, which keeps loaded and newly seated guests alike in the list.
std::string seating_line(App& app) {
  auto& t = table_of(app, GUESTS);
  return t.get(fld::G_FNAME).str + "  " + wp::str_num(t.get(fld::G_NUMBER).num, 2, 0) + std::string(10, ' ') +
         affiliation_word(t.get(fld::G_AFFIL).str);
}

// Shows the present table id as well, because choosing a guest who sits elsewhere moves that guest
// to the table being edited.
std::string guest_choice_line(App& app) {
  auto& t = table_of(app, GUESTS);
  return t.get(fld::G_FNAME).str + "  " + t.get(fld::G_TBLID).str + "    " +
         wp::str_num(t.get(fld::G_NUMBER).num, 2, 0) + std::string(10, ' ') +
         affiliation_word(t.get(fld::G_AFFIL).str);
}

}  // namespace app

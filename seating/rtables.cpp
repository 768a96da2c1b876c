/*
 * Describes the reception tables to the shared record flows and answers the seating screens'
 * questions about a table's row. The flow description is built once and serves adding, editing,
 * listing and deleting. Deleting also looks into the guest table, since guests point to a table
 * only by the id they carry. The lookups and the rename run through one helper that opens the
 * reception tables when needed, leaves them open and selects the caller's work area again.
 */
#include "seating/rtables.h"

#include <vector>

#include "core/app.h"
#include "data/fields.h"
#include "data/openers.h"
#include "db/table.h"
#include "db/value.h"
#include "guests/guests.h"
#include "platform/text.h"
#include "seating/seating.h"
#include "sys/alert.h"
#include "term/keys.h"

namespace app {
namespace {

std::string text_of(wp::db::Table& t, const char* name) { return t.get(name).str; }

FormDesc rtables_form(bool edit) {
  FormDesc f;
  if (edit)
    f.before = form_head({15, 21, 2, 27, 52, " EDIT RECEPTION TABLES", 16, true, false});
  else
    f.before = form_head({15, 20, 2, 26, 53, " ADD RECEPTION TABLES", 17, false, false});
  // An edited table keeps its id here: the seating screen's R renames a
  // table together with its guests.
  if (!edit) f.fields.push_back({"TABLE I.D.", 7, 18, fld::T_ID, 7, 29, "@!", "", 0, 0});
  f.fields.push_back({"NUMBER OF SEATS", 9, 13, fld::T_SEATS, 9, 29, "999", "", 0, 0});
  f.fields.push_back({"NOTE", 11, 24, fld::T_NOTE, 11, 29, "", "", 0, 0});
  Frame legend = edit ? key_legend(1, 3, {"= DELETE TABLES", "= LIST TABLES", "= SELECT TABLES"})
                      : key_legend(1, 3, {"= DELETE TABLES", "= LIST TABLES"});
  f.after = legend;
  f.after.push_back(Draw::double_box(5, 3, 13, 78, Draw::Comp));
  return f;
}

// Stops at the first guest found and then returns the guest table to the record it was on, so the
// check does not disturb the caller's position.
bool guests_seated_at(App& app, const std::string& id) {
  auto& g = table_of(app, GUESTS);
  const uint32_t keep = g.recno();
  bool found = false;
  for (g.go_top(); !g.eof() && !found; g.skip(1))
    if (wp::text_equal(g.get(fld::G_TBLID).str, id)) found = true;
  g.go_to(keep);
  return found;
}

RecordFlow make_rtables_flow() {
  RecordFlow f;
  f.table = RTABLES;
  f.noun = "TABLES";
  f.add_form = rtables_form(false);
  f.edit_form = rtables_form(true);
  // Zero stands for seats not known: table_seats then returns nothing, and the seating screen
  // neither shows seats nor warns that a table is over-full.
  f.new_values = {{fld::T_SEATS, wp::Value::N(0)}};
  // is_seated rejects "NONE", the mark of a guest without a table. A table of that name could not
  // be told from guests who sit nowhere.
  f.complete = [](App& app) { return is_seated(text_of(table_of(app, RTABLES), fld::T_ID)); };
  f.selection_line = [](App& app) {
    auto& t = table_of(app, RTABLES);
    // A ten-character id and four blanks put the three digits in columns 14 to 16, ending under
    // the last letter of the SEATS heading.
    return text_of(t, fld::T_ID) + "    " + wp::str_num(t.get(fld::T_SEATS).num, 3, 0) + "    " +
           text_of(t, fld::T_NOTE);
  };
  f.listing_line = f.selection_line;
  f.incomplete_message = {Draw::double_box(11, 14, 14, 66),
                          Draw::text_at(12, 16, "YOU MUST ENTER A TABLE I.D. (NOT NONE) TO ADD A"),
                          Draw::text_at(13, 16, "TABLE. PRESS ENTER TO CONTINUE.")};
  f.selection.prompt = list_prompt(4, "TABLE");
  f.selection.headings = {"TABLE I.D.  SEATS   NOTE"};
  f.selection.count_before = "THERE ARE ";
  f.selection.count_after = " RECEPTION TABLES";
  f.selection.geometry = [](int n, char) { return one_heading_geometry(n, 14, 65, 15, 64, {15}, 25); };
  f.selection.chosen_for_deletion = "TABLE CHOSEN FOR DELETION-> ";
  f.selection.chosen_field = fld::T_ID;
  f.listing.headings = {Draw::text_at(2, 0, "TABLE I.D.  SEATS   NOTE", Draw::Help)};
  f.listing.first_row = 4;
  // The edit form has no field for the id, so it is printed as plain text on the row where the add
  // form asks for it.
  f.pass.after_edit_form = [](App& app) {
    app.scr().say(7, 18, "TABLE I.D.  " + text_of(table_of(app, RTABLES), fld::T_ID));
  };
  // A table with guests stays until they sit elsewhere.
  f.on_delete = [](App& app, const std::function<void()>& mark) {
    const std::string id = text_of(table_of(app, RTABLES), fld::T_ID);
    if (guests_seated_at(app, id)) {
      tell(app, {Draw::double_box(11, 8, 14, 72),
                 Draw::text_at(12, 10, "GUESTS ARE SEATED AT THIS TABLE: SEAT THEM AT ANOTHER TABLE FIRST."),
                 Draw::text_at(13, 10, "PRESS ANY KEY TO CONTINUE")});
      return;
    }
    // Reached only when no guest carries the id. Returning without this call is what keeps the
    // row.
    mark();
  };
  f.keys_after_first_list = true;
  return f;
}

}  // namespace

// Built at the first call and kept until the program ends, so callers may hold on to the
// reference.
const RecordFlow& rtables_flow() {
  static const RecordFlow flow = make_rtables_flow();
  return flow;
}

void RTABLES_CHE(App& app, const std::string& mode) {
  // The guest table comes first because the deletion rule of the flow searches it.
  GUESTS_CHE(app, "O");
  open_table(app, RTABLES);
  if (mode == "A")
    add_flow(app, rtables_flow());
  else if (mode == "E")
    edit_flow(app, rtables_flow());
  app.scr().show_cursor(true);
}

namespace {

// Runs `work` on the reception tables, opened when they are not, with the
// selected work area put back afterwards.
template <class Work>
void with_rtables(App& app, Work work) {
  auto& db = app.db();
  const int selected = db.selected();
  if (db.area_of(table_def(RTABLES).alias) == 0) {
    // The seating screen works with a hidden cursor; its state is kept so that opening the table
    // in the middle of an edit does not change it.
    const bool cursor = app.scr().cursor_visible();
    open_table(app, RTABLES);
    app.scr().show_cursor(cursor);
  }
  // Asked again because the opening can fail. The work is then skipped, and callers return what
  // they started with: no seats or an empty list.
  if (db.area_of(table_def(RTABLES).alias) != 0) work(table_of(app, RTABLES));
  db.select(selected);
}

}  // namespace

std::optional<int> table_seats(App& app, const std::string& id) {
  std::optional<int> seats;
  with_rtables(app, [&](wp::db::Table& t) {
    for (t.go_top(); !t.eof(); t.skip(1))
      if (wp::text_equal(t.get(fld::T_ID).str, id)) {
        const int n = static_cast<int>(t.get(fld::T_SEATS).num);
        // The first row with the id decides. If it gives 0 seats the search still ends, and the
        // result is nothing rather than 0.
        if (n > 0) seats = n;
        break;
      }
  });
  return seats;
}

void rename_table_row(App& app, const std::string& from, const std::string& to) {
  with_rtables(app, [&](wp::db::Table& t) {
    uint32_t row = 0;
    for (t.go_top(); !t.eof(); t.skip(1)) {
      // Leaves only the lambda, so the work area is still put back. The whole table is walked
      // before anything is written, because a row with the new id may come after the one to
      // rename.
      if (wp::text_equal(t.get(fld::T_ID).str, to)) return;
      // Record numbers start at 1, so 0 can mean that no row was found.
      if (row == 0 && wp::text_equal(t.get(fld::T_ID).str, from)) row = t.recno();
    }
    if (row == 0) return;
    wp::guarded(app.sys, [&] {
      t.go_to(row);
      t.put(fld::T_ID, wp::Value::C(to));
      t.flush();
    });
  });
}

std::vector<std::string> table_row_ids(App& app) {
  std::vector<std::string> ids;
  with_rtables(app, [&](wp::db::Table& t) {
    for (t.go_top(); !t.eof(); t.skip(1)) {
      const std::string id = t.get(fld::T_ID).str;
      // Rows without a usable id are left out, so GET_TABLE never offers "NONE" as a table.
      if (is_seated(id)) ids.push_back(id);
    }
  });
  return ids;
}

}  // namespace app

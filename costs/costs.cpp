/*
 * Describes the wedding costs to the record flow shared with other tables, and starts its screens.
 * make_costs_flow gathers the forms, list layouts, messages and small functions in one RecordFlow,
 * costs_flow keeps the single copy, and the short procedures at the end pass it to the general
 * add, edit, list and delete routines. The small functions read the current record of the costs
 * table, so the table must be open first, which COSTS_CHEC sees to before it branches.
 */
#include "costs/costs.h"

#include "core/app.h"
#include "data/fields.h"
#include "data/openers.h"
#include "data/payments.h"
#include "db/value.h"
#include "platform/text.h"
#include "term/keys.h"

namespace app {

// Any mode other than "A" or "E" opens the table and shows no form. The cursor is turned on again
// on the way out in every case.
void COSTS_CHEC(App& app, const std::string& mode) {
  open_table(app, COSTS);
  if (mode == "A") ADDCOST(app);
  else if (mode == "E") ED_COST(app);
  app.scr().show_cursor(true);
}

namespace {

std::string field_text(wp::db::Table& t, const char* name) { return t.get(name).str; }
// A fixed width of nine with two decimals keeps the text after the amount in one column from line
// to line.
std::string cost_text(wp::db::Table& t) { return wp::str_num(t.get(fld::C_COST).num, 9, 2); }

// The form; the edit variant has its business address one row higher.
FormDesc cost_form(bool edit) {
  FormDesc f;
  if (edit)
    f.before = form_head({18, 24, 1, 29, 50, " EDIT WEDDING COSTS", 19, true, true});
  else
    f.before = form_head({20, 24, 1, 30, 50, " ADD WEDDING COSTS", 21, false, false});
  // The state row and the bottom of the box follow the street row and must move with it: 15, 16
  // and 17 in the edit form, 16, 17 and 18 in the add form.
  const int street = edit ? 15 : 16, state = street + 1;
  f.fields = {
      {"ITEM(S) PURCHASED", 6, 8, fld::C_ITEM, 6, 26, "", "", 0, 0},
      {"TOTAL COST", 6, 52, fld::C_COST, 6, 63, "$99999.99", "", 0, 0},
      {"PURCHASED FROM", 8, 18, fld::C_BNAME, 8, 33, "", "", 0, 0},
      {"SALES PERSON/CONTACT", 10, 19, fld::C_BCONTACT, 10, 40, "", "", 0, 0},
      {"DATE ASSOCIATED WITH PURCHASE", 12, 19, fld::C_DATE, 12, 49, "", "", 0, 0},
      {"STREET", street, 8, fld::C_BSTREET, street, 16, "", "", 0, 0},
      {"CITY", street, 48, fld::C_BCITY, street, 53, "", "", 0, 0},
      {"STATE", state, 8, fld::C_BSTATE, state, 16, "", "", 0, 0},
      {"ZIP CODE", state, 27, fld::C_BZIP, state, 36, "", "", 0, 0},
      {"PHONE #", state, 52, fld::C_BPHONE, state, 60, "(999)999-9999", "", 0, 0},
  };
  // The address box shares its sides and bottom with the form frame drawn
  // last, so its top edge with the caption divides the frame.  No field
  // touches its lines, so it is drawn after the fields.
  const int bottom = edit ? 17 : 18;
  f.after = {Draw::double_box(14, 3, bottom, 78), Draw::text_at(14, 31, "BUSINESS ADDRESS")};
  // Only the edit form offers the key for selecting another record, so its legend has a third
  // entry and starts at 1 instead of 2.
  Frame legend = edit ? key_legend(1, 3, {"= DELETE COSTS", "= LIST COSTS", "= SELECT COSTS"})
                      : key_legend(2, 3, {"= DELETE COSTS", "= LIST COSTS"});
  f.after.insert(f.after.end(), legend.begin(), legend.end());
  f.after.push_back(Draw::double_box(4, 3, bottom, 78, Draw::Comp));
  return f;
}

ListGeometry cost_geometry(int n, char mode) {
  ListGeometry g = one_heading_geometry(n, 6, 73, 7, 72, {7}, 21);
  // The geometry chosen for n records decides whether there is a scrollbar. With one, the heading
  // gets its own position and one more blank before WHERE, so the two heading texts are not
  // interchangeable.
  if (g.scrollbar) {
    g.heading_at = {{2, 8}};
    if (mode == 'A') g.count_col = 20;
    g.headings = {"ITEM(S) PURCHASED     TOTAL COST   WHERE THE ITEM WAS PURCHASED"};
  } else {
    g.headings = {"ITEM(S) PURCHASED     TOTAL COST  WHERE THE ITEM WAS PURCHASED"};
  }
  return g;
}

RecordFlow make_costs_flow() {
  RecordFlow f;
  f.table = COSTS;
  f.noun = "COSTS";
  f.add_form = cost_form(false);
  f.edit_form = cost_form(true);
  // The phone starts as zeros in the shape of the form's (999)999-9999 picture, and the three
  // money fields as the number 0.
  f.new_values = {{fld::C_BPHONE, wp::Value::C("(000)000-0000")},
                  {fld::C_COST, wp::Value::N(0)},
                  {fld::C_BUDGET, wp::Value::N(0)},
                  {fld::C_PAID, wp::Value::N(0)}};
  // A cost is worth keeping (and listing) once it names its item.
  f.complete = [](App& app) { return !wp::text_empty(field_text(table_of(app, COSTS), fld::C_ITEM)); };
  f.selection_line = [](App& app) {
    auto& t = table_of(app, COSTS);
    return field_text(t, fld::C_ITEM) + "  " + cost_text(t) + "    " + field_text(t, fld::C_BNAME);
  };
  // The same three fields as the selection line, with a dollar sign before the amount, which makes
  // the text one column longer. A change to the spacing has to be matched in the heading below.
  f.listing_line = [](App& app) {
    auto& t = table_of(app, COSTS);
    return field_text(t, fld::C_ITEM) + "  $" + cost_text(t) + "    " + field_text(t, fld::C_BNAME);
  };
  f.incomplete_message = {Draw::double_box(11, 14, 14, 69),
                          Draw::text_at(12, 16, "YOU MUST ENTER AT LEAST AN ITEM NAME TO ADD A RECORD"),
                          Draw::text_at(13, 16, "TO THE DATABASE. PRESS ENTER TO CONTINUE.")};
  f.selection.prompt = list_prompt(4, "NAME");
  f.selection.count_before = "THERE ARE ";
  f.selection.count_after = " PURCHASED ITEM RECORDS";
  f.selection.geometry = cost_geometry;
  f.selection.chosen_for_deletion = "ITEM CHOSEN FOR DELETION-> ";
  f.selection.chosen_field = fld::C_ITEM;
  f.selection.chosen_text = [](App& app) {
    auto& t = table_of(app, COSTS);
    return field_text(t, fld::C_ITEM) + field_text(t, fld::C_BNAME);
  };
  f.listing.headings = {
      Draw::text_at(2, 0, "ITEM(S) PURCHASED     TOTAL COST   WHERE THE ITEM WAS PURCHASED", Draw::Help)};
  f.listing.first_row = 4;

  // The add and edit windows work on the same memo field; only the flag differs.
  f.add_memo = memo_window(fld::C_MEMO, false);
  f.add_memo_on_esc = "NONE";
  f.edit_memo = memo_window(fld::C_MEMO, true);
  f.save_moves_on = true;
  // Every deletion also flags the table for the shutdown's compaction.
  f.on_delete = [](App& app, const std::function<void()>& mark) {
    // DELETE_COS is raised before mark runs, so the request for compaction is already there when
    // the record is marked.
    app.g.DELETE_COS = 1;
    mark();
  };
  f.keys_after_first_list = true;
  // The budget, what is paid and when the next payment is due, in a
  // window of their own over both forms.
  f.pass.details = [](App& app) { PAYMENTS(app); };
  f.pass.details_help = "PAYMENTS";
  f.pass.details_legend = {Draw::text_at(2, 55, "F5", Draw::Stand), Draw::text_at(2, 58, "= PAYMENTS")};
  return f;
}

}  // namespace

const RecordFlow& costs_flow() {
  // Built on the first call and shared by all later ones. That works because the functions stored
  // in it capture no App but get it as an argument at each call.
  static const RecordFlow flow = make_costs_flow();
  return flow;
}

void ADDCOST(App& app) { add_flow(app, costs_flow()); }
void ADD_COSTS_(App& app) { define_form(app, costs_flow(), costs_flow().add_form); }
void EDIT_COSTS(App& app) { define_form(app, costs_flow(), costs_flow().edit_form); }
void ED_COST(App& app) { edit_flow(app, costs_flow()); }
// The caller owns lists and passes it in, since the flow itself is constant and cannot hold
// anything that changes between calls.
bool COSTS_LIST(App& app, bool popup, char mode, FlowLists& lists) {
  return selection_list(app, costs_flow(), popup, mode, lists);
}
void DEL_COST(App& app, char mode, FlowLists& lists) { deletion_list(app, costs_flow(), mode, lists); }
void LIST_COST(App& app) { paged_listing(app, costs_flow()); }

}  // namespace app

#include "labels/custom.h"

#include "core/app.h"
#include "data/fields.h"
#include "data/openers.h"
#include "guests/guests.h"
#include "term/keys.h"

namespace app {

void CUSTOM_CHE(App& app, const std::string& mode) {
  open_table(app, CUSTOM);
  if (mode == "A")
    ADDCUSTOM(app);
  else if (mode == "E")
    ED_CUSTOM(app);
  // Reached in every mode, so the cursor is turned on even when the table was only opened.
  app.scr().show_cursor(true);
}

namespace {

std::string field_text(App& app, const char* name) { return table_of(app, CUSTOM).get(name).str; }

// The field block of both frames, at the rows and columns of the guest
// form so that the two lists look alike.
std::vector<FormField> custom_fields() {
  // The three name labels start at columns 18, 13 and 11 so that each ends at column 26, leaving
  // one blank before the entries at column 28. A reworded label needs a new start column.
  return {
      {"LAST NAME", 5, 18, fld::G_LNAME, 5, 28, "", "", 0, 0},
      {"FORMAL NAME(S)", 7, 13, fld::G_FNAME, 7, 28, "", "", 0, 0},
      {"INFORMAL NAME(S)", 9, 11, fld::G_INAME, 9, 28, "", "", 0, 0},
      {"STREET", 12, 7, fld::G_STREET, 12, 14, "", "", 0, 0},
      {"CITY", 12, 50, fld::G_CITY, 12, 55, "", "", 0, 0},
      {"STATE", 14, 7, fld::G_STATE, 14, 14, "", "", 0, 0},
      {"ZIP CODE", 14, 23, fld::G_ZIP, 14, 32, "", "", 0, 0},
  };
}

FormDesc custom_form(bool edit) {
  // The insert below places the F5 legend before the last item of `after`, so name_form() must
  // have left at least one item there.
  FormDesc f = name_form(edit, edit ? " EDIT CUSTOM LIST" : " ADD CUSTOM LIST", "NAMES", custom_fields());
  // F5 goes before the closing box, as the other legends do.
  f.after.insert(f.after.end() - 1, {Draw::text_at(1, 61, "= EDIT THE NOTES"), Draw::text_at(1, 58, "F5", Draw::Stand)});
  return f;
}

MemoDesc notes_window() {
  MemoDesc m;
  m.frame = {
      Draw::double_box(1, 1, 8, 77),
      Draw::text_at(1, 2, "NOTES EDITING WINDOW", Draw::Help),
      Draw::single_box(12, 14, 15, 65),
      Draw::text_at(13, 16, "FINISH EDITING THE NOTES-------------------Ctrl W"),
      Draw::text_at(14, 16, "LEAVE THE NOTES AS THEY WERE------------------Esc"),
  };
  // The text area, rows 2 to 7 and columns 2 to 76, lies just inside the double box drawn from 1,1
  // to 8,77. Change the two together, or typing runs over the border.
  m.field = fld::G_MEMO;
  m.top = 2;
  m.left = 2;
  m.bottom = 7;
  m.right = 76;
  return m;
}

RecordFlow make_custom_flow() {
  RecordFlow f;
  f.table = CUSTOM;
  f.noun = "NAMES";
  f.add_form = custom_form(false);
  f.edit_form = custom_form(true);
  f.complete = [](App& app) { return names_complete(table_of(app, CUSTOM)); };
  f.search_key = [](App& app) { return field_text(app, fld::G_LNAME) + field_text(app, fld::G_FNAME); };
  f.selection_line = [](App& app) {
    return field_text(app, fld::G_FNAME) + std::string(5, ' ') + field_text(app, fld::G_CITY);
  };
  f.listing_line = [](App& app) {
    return field_text(app, fld::G_FNAME) + " " + field_text(app, fld::G_STREET);
  };
  f.incomplete_message = {Draw::double_box(11, 14, 14, 66),
                          Draw::text_at(12, 16, "YOU MUST ENTER AT LEAST A LAST NAME, AND A FORMAL"),
                          Draw::text_at(13, 16, "NAME TO ADD A RECORD. PRESS ENTER TO CONTINUE.")};
  f.selection.prompt = list_prompt(3, "NAME");
  f.selection.headings = {"  THE CUSTOM MAILING LIST", "  FORMAL NAME(S)                             CITY"};
  f.selection.count_before = "THERE ARE ";
  f.selection.count_after = " NAMES ON THE LIST";
  f.selection.geometry = guest_list_geometry;
  f.selection.chosen_for_deletion = "NAME CHOSEN FOR DELETION-> ";
  f.selection.chosen_field = fld::G_FNAME;
  f.listing.headings = {
      Draw::text_at(2, 1, "FORMAL NAME(S)                          STREET", Draw::Help),
  };
  f.listing.first_row = 5;
  f.listing.lines_per_page = 18;
  // F5 opens the notes of the record on the form; in the lists, where no
  // field is being edited, it does nothing.
  f.pass.loop_keys = {{wp::key::F5, [](App& app, const wp::HotKeyCall& call) {
                     if (!call.var.empty()) CUSTOM_MEM(app);
                   },
                       "THE NOTES OF THIS NAME"}};
  f.on_delete = [](App& app, const std::function<void()>& mark) {
    mark();
    app.g.DELETE_CUS = 1;
  };
  return f;
}

}  // namespace

const RecordFlow& custom_flow() {
  // Built on the first call and shared from then on, so references to it stay good for the whole
  // run.
  static const RecordFlow flow = make_custom_flow();
  return flow;
}

void ADDCUSTOM(App& app) { add_flow(app, custom_flow()); }
void ED_CUSTOM(App& app) { edit_flow(app, custom_flow()); }

void CUSTOM_MEM(App& app) {
  static const MemoDesc window = notes_window();
  auto& scr = app.scr();
  wp::Region saved = scr.save_all();
  bool cursor = scr.cursor_visible();
  app.cls();
  {
    // The flow's pop-ups wait until the notes are closed: a deletion or a
    // choice made over them would leave the window on another record.
    const RecordFlow& flow = custom_flow();
    wp::KeyScope aside(app.con());
    for (int k : {flow.key_delete, flow.key_list, flow.key_select}) aside.block(k);
    memo_step(app, flow, window);
  }
  scr.restore(saved);
  scr.show_cursor(cursor);
}

}  // namespace app

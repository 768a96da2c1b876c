/*
 * Describes the guest records as data and leaves the work to shared routines: forms, starting
 * values, list lines, messages and hooks are gathered in one RecordFlow, which the add, edit,
 * delete and list commands pass on. The flow is built at the first call of guest_flow and shared
 * from then on. Its callbacks read whatever guest record is current when they run, so the table
 * must be open and placed by then. GUESTS_CHE opens the table before it starts adding or editing.
 * The flow also ties in the details window and the hooks that keep a household's persons in step
 * with the guest's names.
 */
#include "guests/guests.h"

#include "core/app.h"
#include "data/fields.h"
#include "data/openers.h"
#include "data/tables.h"
#include "guests/details.h"
#include "guests/persons.h"
#include "db/value.h"
#include "input/form.h"
#include "term/keys.h"

namespace app {

// A mode other than "A" or "E" just opens the table. The cursor is turned on at the end whatever
// the add or edit screens left.
void GUESTS_CHE(App& app, const std::string& mode) {
  open_table(app, GUESTS);
  if (mode == "A") ADDGUEST(app);
  else if (mode == "E") ED_GUESTS(app);
  app.scr().show_cursor(true);
}

// Builds the frame that the add and edit forms have in common. Editing starts its head one line
// higher, at 20 instead of 21, and its legend has a third entry for selecting a record.
FormDesc name_form(bool edit, const std::string& title, const std::string& noun, std::vector<FormField> fields) {
  FormHead head;
  head.help_top = 19;
  head.help_bottom = 24;
  head.title_top = 0;
  head.title_left = 30;
  // The box grows with the title: the 19 characters of " ADD WEDDING GUESTS" end it at column 51.
  // A title over 23 characters would run into the F5 legend at column 56.
  head.title_right = 30 + static_cast<int>(title.size()) + 2;  // one blank after the title
  head.title = title;
  head.first_line = edit ? 20 : 21;
  head.edit = edit;
  FormDesc f;
  f.before = form_head(head);
  f.fields = std::move(fields);
  f.after = edit ? key_legend(0, 2, {"= DELETE " + noun, "= LIST " + noun, "= SELECT " + noun})
                 : key_legend(1, 2, {"= DELETE " + noun, "= LIST " + noun});
  // The box spans rows 3 to 18, around the fields on rows 4 to 17; a field on a further row needs
  // a larger box.
  f.after.push_back(Draw::double_box(3, 2, 18, 78, Draw::Comp));
  return f;
}

namespace {

// Meant for character fields: a value of another type leaves str empty, just as field_num gives 0
// for one that is not numeric.
std::string field_text(wp::db::Table& t, const char* name) { return t.get(name).str; }
double field_num(wp::db::Table& t, const char* name) { return t.get(name).num; }

// One digit for each place of the persons field.
std::string persons_picture() { return std::string(static_cast<size_t>(field_width(GUESTS, fld::G_NUMBER)), '9'); }

// The field block shared by both frames; labels, fields and the texts
// after them in the order they are drawn and visited.
std::vector<FormField> guest_fields() {
  // Each entry gives the label with its row and column, the field with its own, the picture, and a
  // text after the field with its place, 0, 0 when there is none. G_NUMBER has no label because
  // the text after G_ACCEPT ends with its prompt, at column 68, just before the field at column
  // 70; move them together.
  return {
      {"LAST NAME", 4, 18, fld::G_LNAME, 4, 28, "", "", 0, 0},
      {"FORMAL NAME(S)", 5, 13, fld::G_FNAME, 5, 28, "", "", 0, 0},
      {"INFORMAL NAME(S)", 6, 11, fld::G_INAME, 6, 28, "", "", 0, 0},
      {"STREET", 8, 7, fld::G_STREET, 8, 14, "", "", 0, 0},
      {"CITY", 8, 50, fld::G_CITY, 8, 55, "", "", 0, 0},
      {"STATE", 10, 7, fld::G_STATE, 10, 14, "", "", 0, 0},
      {"ZIP CODE", 10, 23, fld::G_ZIP, 10, 32, "", "", 0, 0},
      {"HOME PHONE #", 10, 49, fld::G_PHONE, 10, 62, "(999)999-9999", "", 0, 0},
      {"ALT. PHONE #", 11, 49, fld::GA_PHONE, 11, 62, "(999)999-9999", "", 0, 0},
      {"GUESTS AFFILIATION->", 13, 11, fld::G_AFFIL, 13, 32, "@! A", "(ENTER B FOR BRIDE, OR G FOR GROOM)",
       13, 33},
      {"RSVP RECEIVED->", 14, 7, fld::G_ACCEPT, 14, 22, "Y", "(ENTER Y, OR N)    NO. OF PERSONS ATTENDING->",
       14, 24},
      // A count of persons: digits only, no sign.
      {"", 0, 0, fld::G_NUMBER, 14, 70, persons_picture(), "", 0, 0},
      {"SHOWER GIFT", 16, 7, fld::G_S_GIFT, 16, 20, "Y", "(ENTER Y, OR N)", 16, 21},
      {"GIFT DESCRIPTION", 16, 38, fld::G_S_GDESC, 16, 55, "", "", 0, 0},
      {"WEDDING GIFT", 17, 7, fld::G_W_GIFT, 17, 20, "Y", "(ENTER Y, OR N)", 17, 21},
      {"GIFT DESCRIPTION", 17, 38, fld::G_W_GDESC, 17, 55, "", "", 0, 0},
  };
}

// Adding and editing show the same fields; only the title and the frame differ.
FormDesc guest_form(bool edit) {
  return name_form(edit, edit ? " EDIT WEDDING GUESTS" : " ADD WEDDING GUESTS", "GUESTS", guest_fields());
}


RecordFlow make_guest_flow() {
  RecordFlow f;
  f.table = GUESTS;
  f.noun = "GUESTS";
  f.add_form = guest_form(false);
  f.edit_form = guest_form(true);
  // Numbers and logicals are written out too, so that other dBASE readers
  // see 0 and F rather than blanks.
  f.new_values = {{fld::G_S_GDESC, wp::Value::C("NONE")},
                  {fld::G_W_GDESC, wp::Value::C("NONE")},
                  {fld::G_TBLID, wp::Value::C("NONE")},
                  {fld::G_PHONE, wp::Value::C("(000)000-0000")},
                  {fld::GA_PHONE, wp::Value::C("(000)000-0000")},
                  {fld::G_NUMBER, wp::Value::N(0)},
                  {fld::G_ACCEPT, wp::Value::L(false)},
                  {fld::G_S_GIFT, wp::Value::L(false)},
                  {fld::G_W_GIFT, wp::Value::L(false)},
                  {fld::G_DECLINED, wp::Value::L(false)}};
  // This and the callbacks below look the table up at each call and hold no reference, because the
  // flow outlives any one opening of the table.
  f.complete = [](App& app) { return names_complete(table_of(app, GUESTS)); };
  // The list is in last-name order: typing finds a guest by the last name.
  f.search_key = [](App& app) {
    // The last name leads to match the list's order; the formal name after it tells guests with
    // the same last name apart.
    auto& t = table_of(app, GUESTS);
    return field_text(t, fld::G_LNAME) + field_text(t, fld::G_FNAME);
  };
  f.selection_line = [](App& app) {
    auto& t = table_of(app, GUESTS);
    // The count takes two places: 7 shows as " 7" and 100 as "**". The gaps line the columns up
    // with selection.headings, so change both together.
    return field_text(t, fld::G_FNAME) + std::string(5, ' ') +
           wp::str_num(field_num(t, fld::G_NUMBER), 2, 0) + std::string(10, ' ') +
           affiliation_word(field_text(t, fld::G_AFFIL));
  };
  f.listing_line = [](App& app) {
    auto& t = table_of(app, GUESTS);
    // The width comes from the open table, so the column has room for what the field can hold.
    int width = t.fields()[static_cast<size_t>(t.field_index(fld::G_NUMBER))].width;
    return field_text(t, fld::G_FNAME) + " " + field_text(t, fld::G_TBLID) + "   " +
           wp::str_num(field_num(t, fld::G_NUMBER), width, 0) + std::string(9, ' ') +
           affiliation_word(field_text(t, fld::G_AFFIL));
  };
  f.incomplete_message = {Draw::double_box(11, 14, 14, 66),
                          Draw::text_at(12, 16, "YOU MUST ENTER AT LEAST A LAST NAME, AND A FORMAL"),
                          Draw::text_at(13, 16, "NAME TO ADD A RECORD. PRESS ENTER TO CONTINUE.")};
  f.selection.prompt = list_prompt(3, "GUEST");
  f.selection.headings = {"                                         NUMBER       GUESTS ",
                          "  GUESTS FORMAL NAME(S)                  OF GUESTS    AFFILIATION"};
  f.selection.count_before = "THERE ARE ";
  f.selection.count_after = " GUEST RECORDS";
  // Passed as a function, since the box depends on how many records there are to show.
  f.selection.geometry = guest_list_geometry;
  f.selection.chosen_for_deletion = "GUEST CHOSEN FOR DELETION-> ";
  f.selection.chosen_field = fld::G_FNAME;
  f.listing.headings = {
      Draw::text_at(2, 1, "GUESTS FORMAL NAME(S)                   TABLE         NUMBER OF  GUESTS", Draw::Help),
      Draw::text_at(3, 1, "                                        ASSIGNMENT    GUESTS     AFFILIATION", Draw::Help),
  };
  // The 18 lines fill rows 5 to 22, below the headings on rows 2 and 3.
  f.listing.first_row = 5;
  f.listing.lines_per_page = 18;
  // F5: the details window over either form, its key shown right of the
  // title box; the household's persons follow the guest's names after
  // each read and go with the guest.
  f.pass.details = GUEST_DETAILS;
  f.pass.details_key = wp::key::F5;
  f.pass.details_help = "GUEST DETAILS";
  // Column 56 is clear of the title box, which ends at column 52 on the longer edit title.
  f.pass.details_legend = {Draw::text_at(1, 59, "= GUEST DETAILS"), Draw::text_at(1, 56, "F5", Draw::Stand)};
  // GUEST_DETAILS calls this hook and the next one directly as well, settling first and noting
  // after, so a change to either also affects the details window.
  f.pass.after_edit_form = note_household;
  f.pass.after_read = settle_household;
  f.on_delete = delete_guest;
  return f;
}

}  // namespace

// Matches only the capital letters; a blank or anything else gives "NONE". The lists put the word
// last on the line, so its length shifts no column.
std::string affiliation_word(const std::string& affil) {
  if (affil == "B") return "BRIDE";
  if (affil == "G") return "GROOM";
  return "NONE";
}

// Places the list for n records: a box sized to fit up to 13, a fixed one with a scrollbar from 14
// on. The second argument is not used.
ListGeometry guest_list_geometry(int n, char) {
  ListGeometry g;
  g.box_left = 6;
  g.box_right = 74;
  // Rows 5 to 18 hold 14 lines, so with exactly 14 records all of them show and the scrollbar is
  // still there.
  if (n >= 14) {
    g.heading_top = 1;
    g.heading_bottom = 4;
    g.outer_top = 1;
    g.outer_bottom = 19;
    g.heading_at = {{2, 7}, {3, 7}};
    g.count_row = 19;
    g.count_col = 27;
    g.list_top = 5;
    g.list_left = 7;
    g.list_bottom = 18;
    g.list_right = 73;
    g.scrollbar = true;
  } else {
    // The box is centered and sized to the list: for n = 5, t is 7 and b is 16, the headings go on
    // rows 8 and 9, and the list gets rows 11 to 15, one for each record.
    int t = (19 - n) / 2;
    int b = t + n + 4;
    g.heading_top = t;
    g.heading_bottom = t + 3;
    g.outer_top = t;
    g.outer_bottom = b;
    g.heading_at = {{t + 1, 7}, {t + 2, 7}};
    // The record count is written on the bottom border, not on a row of its own.
    g.count_row = b;
    g.count_col = 27;
    g.list_top = t + 4;
    g.list_left = 7;
    g.list_bottom = b - 1;
    g.list_right = 73;
    g.scrollbar = false;
  }
  return g;
}

const RecordFlow& guest_flow() {
  // Built once, at the first call, and constant from then on; what make_guest_flow works out, such
  // as the persons picture, is not worked out again.
  static const RecordFlow flow = make_guest_flow();
  return flow;
}

void ADDGUEST(App& app) { add_flow(app, guest_flow()); }
// define_form takes the form separately because the flow holds two; this command and the next
// differ only in which one they pass.
void ADD_GUESTS(App& app) { define_form(app, guest_flow(), guest_flow().add_form); }
void EDIT_GUEST(App& app) { define_form(app, guest_flow(), guest_flow().edit_form); }
void ED_GUESTS(App& app) { edit_flow(app, guest_flow()); }
bool GUEST_LIST(App& app, bool popup, char mode, FlowLists& lists) {
  return selection_list(app, guest_flow(), popup, mode, lists);
}
void DEL_GUESTS(App& app, char mode, FlowLists& lists) { deletion_list(app, guest_flow(), mode, lists); }
void LIST_GUEST(App& app) { paged_listing(app, guest_flow()); }

}  // namespace app

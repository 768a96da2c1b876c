#include "wparty/wparty.h"

#include "core/app.h"
#include "data/openers.h"
#include "db/value.h"
#include "guests/guests.h"
#include "platform/text.h"
#include "term/keys.h"

namespace app {

void WPARTY_CHE(App& app, const std::string& mode) {
  open_table(app, WPARTY);
  if (mode == "A") ADDWPARTY(app);
  else if (mode == "E") ED_WPARTY(app);
  app.scr().show_cursor(true);
}

namespace {

// The fields a member shares with the member's guest copy.
const char* const kCopied[] = {"G_LNAME", "G_FNAME",  "G_INAME", "G_STREET", "G_CITY",
                               "G_STATE", "G_ZIP",    "G_PHONE", "GA_PHONE"};

std::string field_text(wp::db::Table& t, const char* name) { return t.get(name).str; }

// The member's shared fields, each cut to the width of the guest field it
// goes into.
std::vector<wp::Value> member_values(App& app) {
  auto& w = table_of(app, WPARTY);
  std::vector<wp::Value> out;
  for (const char* f : kCopied)
    out.push_back(wp::Value::C(field_text(w, f).substr(0, static_cast<size_t>(field_width(GUESTS, f)))));
  return out;
}

void write_copy(wp::db::Table& g, const std::vector<wp::Value>& values) {
  for (size_t i = 0; i < values.size(); ++i) g.put(kCopied[i], values[i]);
}

// Put the guest table (selected, in name order) on the first live guest
// named exactly so; false when there is none.
bool find_guest(wp::db::Table& g, const std::string& lname, const std::string& fname) {
  const std::string l = wp::trim_right(lname), f = wp::trim_right(fname);
  for (g.go_top(); !g.eof(); g.skip(1))
    if (wp::trim_right(field_text(g, "G_LNAME")) == l && wp::trim_right(field_text(g, "G_FNAME")) == f) return true;
  return false;
}

// After a new member's memo window: the member's guest copy.  A guest
// already named exactly as the member is taken as the copy and left as it is.
void make_guest_copy(App& app) {
  const std::vector<wp::Value> values = member_values(app);
  GUESTS_CHE(app, "O");
  auto& g = table_of(app, GUESTS);
  if (!find_guest(g, values[0].str, values[1].str)) {
    // One step, taken back whole when a write fails.
    std::vector<std::pair<std::string, wp::Value>> copy;
    for (size_t i = 0; i < values.size(); ++i) copy.emplace_back(kCopied[i], values[i]);
    for (const char* f : {"G_S_GDESC", "G_W_GDESC", "G_TBLID"}) copy.emplace_back(f, wp::Value::C("NONE"));
    copy.emplace_back("G_NUMBER", wp::Value::N(1));
    // Written out so that other dBASE readers see F rather than blanks.
    for (const char* f : {"G_ACCEPT", "G_S_GIFT", "G_W_GIFT"}) copy.emplace_back(f, wp::Value::L(false));
    g.append_record(copy);
  }
  WPARTY_CHE(app, "O");
}

FormDesc wparty_form(bool edit) {
  FormDesc f;
  if (edit)
    f.before = form_head({18, 24, 2, 27, 52, " EDIT THE WEDDING PARTY", 19, true, true});
  else
    f.before = form_head({18, 23, 2, 26, 53, " ADD TO THE WEDDING PARTY", 20, false, false});
  f.fields = {
      {"LAST NAME", 6, 18, "G_LNAME", 6, 28, "", "", 0, 0},
      {"FORMAL NAME(S)", 7, 13, "G_FNAME", 7, 28, "", "", 0, 0},
      {"INFORMAL NAME(S)", 8, 11, "G_INAME", 8, 28, "", "", 0, 0},
      {"STREET", 10, 7, "G_STREET", 10, 14, "", "", 0, 0},
      {"CITY", 10, 50, "G_CITY", 10, 55, "", "", 0, 0},
      {"STATE", 12, 7, "G_STATE", 12, 14, "", "", 0, 0},
      {"ZIP CODE", 12, 23, "G_ZIP", 12, 32, "", "", 0, 0},
      {"HOME PHONE #", 12, 49, "G_PHONE", 12, 62, "(999)999-9999", "", 0, 0},
      {"ALT. PHONE #", 14, 49, "GA_PHONE", 14, 62, "(999)999-9999", "", 0, 0},
      {"PERSONS FUNCTION IN THE WEDDING->", 16, 13, "G_FUNC", 16, 47, "", "", 0, 0},
  };
  // The legends say GUESTS although the keys work on the wedding party.
  if (edit)
    f.after = key_legend(2, 5, {"= DELETE GUESTS", "= LIST GUESTS", "= SELECT GUESTS"});
  else
    f.after = key_legend(3, 5, {"= DELETE GUESTS", "= LIST GUESTS"});
  f.after.push_back(Draw::double_box(5, 5, 17, 76, Draw::Comp));
  return f;
}

RecordFlow make_wparty_flow() {
  RecordFlow f;
  f.table = WPARTY;
  f.add_form = wparty_form(false);
  f.edit_form = wparty_form(true);
  f.new_values = {{"G_PHONE", wp::Value::C("(000)000-0000")}, {"GA_PHONE", wp::Value::C("(000)000-0000")}};
  f.complete = [](App& app) { return names_complete(table_of(app, WPARTY)); };
  f.selection_line = [](App& app) {
    auto& t = table_of(app, WPARTY);
    return field_text(t, "G_FNAME") + "   " + field_text(t, "G_FUNC");
  };
  f.listing_line = [](App& app) {
    auto& t = table_of(app, WPARTY);
    return field_text(t, "G_FNAME") + " " + field_text(t, "G_FUNC");
  };
  f.incomplete_message = {Draw::double_box(11, 14, 14, 66),
                          Draw::text_at(12, 16, "YOU MUST ENTER AT LEAST A LAST NAME, AND A FORMAL"),
                          Draw::text_at(13, 16, "NAME TO ADD A RECORD. PRESS ENTER TO CONTINUE.")};
  f.selection.prompt = list_prompt(4, "NAME");
  f.selection.headings = {"  GUESTS FORMAL NAME(S)               PERSONS FUNCTION IN THE WEDDING"};
  f.selection.count_before = "THERE ARE ";
  f.selection.count_after = " MEMBERS IN THE WEDDING PARTY";
  f.selection.geometry = [](int n, char) { return one_heading_geometry(n, 3, 76, 4, 75, {4}, 20); };
  f.selection.chosen_for_deletion = "GUEST CHOSEN FOR DELETION-> ";
  f.selection.chosen_field = "G_FNAME";
  f.listing.headings = {
      Draw::text_at(2, 0, "GUESTS FORMAL NAME(S)                    PERSONS FUNCTION IN THE WEDDING", Draw::Help)};
  f.listing.first_row = 4;
  f.key_delete = wp::key::F2;
  f.key_list = wp::key::F3;
  f.key_select = wp::key::F4;

  f.add_memo = memo_window("G_MEMO", false);
  f.after_add = make_guest_copy;
  f.edit_memo = memo_window("G_MEMO", true);
  f.save_moves_on = true;
  f.save_keys = {"G_LNAME", "G_FNAME"};
  f.on_save = [](App& app, const std::vector<wp::Value>& as_drawn) {
    UPDATE_GUE(app, as_drawn[0].str, as_drawn[1].str);
  };
  f.on_delete = [](App& app) { DELETE_GUE(app, table_of(app, WPARTY).recno()); };
  f.keys_after_first_list = true;
  return f;
}

}  // namespace

const RecordFlow& wparty_flow() {
  static const RecordFlow flow = make_wparty_flow();
  return flow;
}

void ADDWPARTY(App& app) { add_flow(app, wparty_flow()); }
void ADD_WPARTY(App& app) { define_form(app, wparty_flow(), wparty_flow().add_form); }
void EDIT_WPART(App& app) { define_form(app, wparty_flow(), wparty_flow().edit_form); }
void ED_WPARTY(App& app) { edit_flow(app, wparty_flow()); }
bool WPARTY_LIS(App& app, bool popup, char mode, FlowLists& lists) {
  return selection_list(app, wparty_flow(), popup, mode, lists);
}
void DEL_WPARTY(App& app, char mode, FlowLists& lists) { deletion_list(app, wparty_flow(), mode, lists); }
void LIST_WPART(App& app) { paged_listing(app, wparty_flow()); }

void UPDATE_GUE(App& app, const std::string& drawn_lname, const std::string& drawn_fname) {
  // A member without both names is left out: a blank last name would match
  // no one sensibly, and a copy without its formal name would be dropped
  // as incomplete by the next guest list.
  if (!names_complete(table_of(app, WPARTY))) return;
  const std::vector<wp::Value> values = member_values(app);
  GUESTS_CHE(app, "O");
  auto& g = table_of(app, GUESTS);
  bool found = (!wp::text_empty(drawn_lname) && !wp::text_empty(drawn_fname) &&
                find_guest(g, drawn_lname, drawn_fname)) ||
               find_guest(g, values[0].str, values[1].str);
  if (found) {
    write_copy(g, values);
    g.flush();
    g.pack();
  }
  WPARTY_CHE(app, "O");
}

void DELETE_GUE(App& app, uint32_t position) {
  auto& w = table_of(app, WPARTY);
  w.go_to(position);
  const std::string lname = field_text(w, "G_LNAME"), fname = field_text(w, "G_FNAME");
  GUESTS_CHE(app, "O");
  auto& g = table_of(app, GUESTS);
  if (find_guest(g, lname, fname)) {
    g.mark_deleted();
    g.pack();
  }
  WPARTY_CHE(app, "O");
  table_of(app, WPARTY).go_to(position);
  app.g.DELETE_WPA = 1;
}

}  // namespace app

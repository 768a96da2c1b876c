#include "wparty/wparty.h"

#include <cstdlib>
#include <optional>

#include "core/app.h"
#include "data/fields.h"
#include "data/openers.h"
#include "data/steps.h"
#include "db/value.h"
#include "guests/guests.h"
#include "guests/persons.h"
#include "platform/text.h"
#include "sys/alert.h"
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
const char* const kCopied[] = {fld::G_LNAME, fld::G_FNAME, fld::G_INAME, fld::G_STREET, fld::G_CITY,
                               fld::G_STATE, fld::G_ZIP,   fld::G_PHONE, fld::GA_PHONE};

std::string field_text(wp::db::Table& t, const char* name) { return t.get(name).str; }

// The member's shared fields, each cut to the width of the guest field it
// goes into.
std::vector<wp::Value> member_values(wp::db::Table& w) {
  std::vector<wp::Value> out;
  for (const char* f : kCopied)
    out.push_back(wp::Value::C(field_text(w, f).substr(0, static_cast<size_t>(field_width(GUESTS, f)))));
  return out;
}

// The copy (the guest table's current record) given the member's values,
// written and the guest table packed, as an edit of the member leaves it.
void rewrite_copy(wp::db::Table& g, const std::vector<wp::Value>& values) {
  for (size_t i = 0; i < values.size(); ++i) g.put(kCopied[i], values[i]);
  g.flush();
  g.pack();
}

// Put the guest table (selected, in name order) on the first live guest
// named exactly so; false when there is none.
bool find_guest(wp::db::Table& g, const std::string& lname, const std::string& fname) {
  const std::string l = wp::trim_right(lname), f = wp::trim_right(fname);
  for (g.go_top(); !g.eof(); g.skip(1))
    if (wp::trim_right(field_text(g, fld::G_LNAME)) == l && wp::trim_right(field_text(g, fld::G_FNAME)) == f)
      return true;
  return false;
}

// Put the guest table on an edited member's copy: the guest named as the
// member was when its form was drawn (when both names were there), else
// one named as the member is now; false when there is none.
bool find_copy(wp::db::Table& g, const std::string& drawn_lname, const std::string& drawn_fname,
               const std::vector<wp::Value>& values) {
  return (!wp::text_empty(drawn_lname) && !wp::text_empty(drawn_fname) && find_guest(g, drawn_lname, drawn_fname)) ||
         find_guest(g, values[0].str, values[1].str);
}

// A new member's guest copy, appended to the guest table (in name order,
// live guests only) unless a guest named exactly as the member is there
// already, which is taken as the copy and left as it is.
void ensure_guest_copy(wp::db::Table& g, const std::vector<wp::Value>& values) {
  if (find_guest(g, values[0].str, values[1].str)) return;
  // One step, taken back whole when a write fails.
  g.append_record(guest_copy_record(values));
}

// After a new member's memo window: the member's guest copy.  The add
// form's note (data/steps.h) stands until the next form: a death before the
// copy is written is finished at the next start.
void make_guest_copy(App& app) {
  const std::vector<wp::Value> values = member_values(table_of(app, WPARTY));
  GUESTS_CHE(app, "O");
  ensure_guest_copy(table_of(app, GUESTS), values);
  WPARTY_CHE(app, "O");
}

constexpr const char* kDeleteSlot = "DELETE WPARTY";

// The edit form's note: the member on the form, its bytes and names as
// drawn; while its guest copy is being written also the copy's record and
// the guest table's record count.
void note_edit(App& app, uint32_t member, const std::string& bytes, const std::string& lname,
               const std::string& fname, std::optional<std::pair<uint32_t, uint32_t>> copy = std::nullopt) {
  std::vector<std::string> fields = {"EDIT", std::to_string(member), bytes, lname, fname};
  if (copy) {
    fields.push_back(std::to_string(copy->first));
    fields.push_back(std::to_string(copy->second));
  }
  note_step(app, form_slot(WPARTY), fields);
}

void note_drawn_member(App& app) {
  auto& w = table_of(app, WPARTY);
  note_edit(app, w.recno(), w.record_bytes(), field_text(w, fld::G_LNAME), field_text(w, fld::G_FNAME));
}

FormDesc wparty_form(bool edit) {
  FormDesc f;
  if (edit)
    f.before = form_head({18, 24, 2, 27, 52, " EDIT THE WEDDING PARTY", 19, true, true});
  else
    f.before = form_head({18, 23, 2, 26, 53, " ADD TO THE WEDDING PARTY", 20, false, false});
  f.fields = {
      {"LAST NAME", 6, 18, fld::G_LNAME, 6, 28, "", "", 0, 0},
      {"FORMAL NAME(S)", 7, 13, fld::G_FNAME, 7, 28, "", "", 0, 0},
      {"INFORMAL NAME(S)", 8, 11, fld::G_INAME, 8, 28, "", "", 0, 0},
      {"STREET", 10, 7, fld::G_STREET, 10, 14, "", "", 0, 0},
      {"CITY", 10, 50, fld::G_CITY, 10, 55, "", "", 0, 0},
      {"STATE", 12, 7, fld::G_STATE, 12, 14, "", "", 0, 0},
      {"ZIP CODE", 12, 23, fld::G_ZIP, 12, 32, "", "", 0, 0},
      {"HOME PHONE #", 12, 49, fld::G_PHONE, 12, 62, "(999)999-9999", "", 0, 0},
      {"ALT. PHONE #", 14, 49, fld::GA_PHONE, 14, 62, "(999)999-9999", "", 0, 0},
      {"PERSONS FUNCTION IN THE WEDDING->", 16, 13, fld::G_FUNC, 16, 47, "", "", 0, 0},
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
  f.noun = "GUESTS";
  f.add_form = wparty_form(false);
  f.edit_form = wparty_form(true);
  f.new_values = {{fld::G_PHONE, wp::Value::C("(000)000-0000")},
                  {fld::GA_PHONE, wp::Value::C("(000)000-0000")}};
  f.complete = [](App& app) { return names_complete(table_of(app, WPARTY)); };
  // The list is in last-name order: typing finds a guest by the last name.
  f.search_key = [](App& app) {
    auto& t = table_of(app, WPARTY);
    return field_text(t, fld::G_LNAME) + field_text(t, fld::G_FNAME);
  };
  f.selection_line = [](App& app) {
    auto& t = table_of(app, WPARTY);
    return field_text(t, fld::G_FNAME) + "   " + field_text(t, fld::G_FUNC);
  };
  f.listing_line = [](App& app) {
    auto& t = table_of(app, WPARTY);
    return field_text(t, fld::G_FNAME) + " " + field_text(t, fld::G_FUNC);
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
  f.selection.chosen_field = fld::G_FNAME;
  f.listing.headings = {
      Draw::text_at(2, 0, "GUESTS FORMAL NAME(S)                    PERSONS FUNCTION IN THE WEDDING", Draw::Help)};
  f.listing.first_row = 4;

  f.add_memo = memo_window(fld::G_MEMO, false);
  f.after_add = make_guest_copy;
  f.edit_memo = memo_window(fld::G_MEMO, true);
  f.save_moves_on = true;
  f.save_keys = {fld::G_LNAME, fld::G_FNAME};
  f.on_save = [](App& app, const std::vector<wp::Value>& as_drawn) {
    UPDATE_GUE(app, as_drawn[0].str, as_drawn[1].str);
  };
  // The guest copy goes first; the deletion's note goes once the member
  // is marked too.
  f.on_delete = [](App& app, const std::function<void()>& mark) {
    DELETE_GUE(app, table_of(app, WPARTY).recno());
    mark();
    end_step(app, kDeleteSlot);
  };
  // Each edit form notes its member before anything is stored in it.
  f.pass.after_edit_form = note_drawn_member;
  f.keys_after_first_list = true;
  return f;
}

}  // namespace

const std::vector<const char*>& shared_fields() {
  static const std::vector<const char*> fields(std::begin(kCopied), std::end(kCopied));
  return fields;
}

std::vector<std::pair<std::string, wp::Value>> guest_copy_record(const std::vector<wp::Value>& shared) {
  std::vector<std::pair<std::string, wp::Value>> copy;
  for (size_t i = 0; i < shared.size() && i < std::size(kCopied); ++i) copy.emplace_back(kCopied[i], shared[i]);
  for (const char* f : {fld::G_S_GDESC, fld::G_W_GDESC, fld::G_TBLID})
    copy.emplace_back(f, wp::Value::C("NONE"));
  copy.emplace_back(fld::G_NUMBER, wp::Value::N(1));
  // Written out so that other dBASE readers see F rather than blanks.
  for (const char* f : {fld::G_ACCEPT, fld::G_S_GIFT, fld::G_W_GIFT, fld::G_DECLINED})
    copy.emplace_back(f, wp::Value::L(false));
  return copy;
}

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
  auto& w = table_of(app, WPARTY);
  const uint32_t member = w.recno();
  const std::string bytes = w.record_bytes();
  const std::vector<wp::Value> values = member_values(w);
  GUESTS_CHE(app, "O");
  auto& g = table_of(app, GUESTS);
  const bool found = find_copy(g, drawn_lname, drawn_fname, values);
  // The copy about to be written is noted with the guest table's record
  // count: while the count stands, no pack has renumbered it.
  note_edit(app, member, bytes, drawn_lname, drawn_fname,
            std::make_pair(found ? g.recno() : 0u, g.reccount()));
  if (found) {
    rewrite_copy(g, values);
    // The copy's household follows its new names, in the same step.
    PERSONS_CHE(app);
    follow_household(app, table_of(app, GUESTS), table_of(app, PERSONS), drawn_lname, drawn_fname, values[0].str,
                     values[1].str);
  }
  // Done: the member as it is now is in step with its copy.
  note_edit(app, member, bytes, values[0].str, values[1].str);
  WPARTY_CHE(app, "O");
}

void DELETE_GUE(App& app, uint32_t position) {
  auto& w = table_of(app, WPARTY);
  w.go_to(position);
  const std::string lname = field_text(w, fld::G_LNAME), fname = field_text(w, fld::G_FNAME);
  const std::string member_bytes = w.record_bytes();
  GUESTS_CHE(app, "O");
  auto& g = table_of(app, GUESTS);
  const bool found = find_guest(g, lname, fname);
  // Noted before the first write: the member, the copy, and the guest
  // table's record count (while it stands, no pack has renumbered the copy).
  note_step(app, kDeleteSlot,
            {std::to_string(position), member_bytes, std::to_string(found ? g.recno() : 0), found ? g.record_bytes() : "",
             std::to_string(g.reccount())});
  if (found) {
    g.mark_deleted();
    g.pack();
    // The copy's household goes with it, in the same step.
    PERSONS_CHE(app);
    follow_household(app, table_of(app, GUESTS), table_of(app, PERSONS), lname, fname, "", "");
  }
  WPARTY_CHE(app, "O");
  table_of(app, WPARTY).go_to(position);
  app.g.DELETE_WPA = 1;
}

}  // namespace app

namespace app {
namespace {

// A table of the data directory opened for the recovery alone: every
// record in sight, no index attached (each index is rebuilt at the run's
// first opening).
std::unique_ptr<wp::db::Table> open_plain(App& app, TableId id) {
  auto t = wp::db::Table::open(table_file(app, id));
  t->set_hide_deleted(false);
  return t;
}

// Is record r live and stored as `bytes` (its deletion flag aside)?
bool holds(wp::db::Table& t, uint32_t r, const std::string& bytes) {
  if (r == 0 || r > t.reccount()) return false;
  t.set_hide_deleted(false);
  t.go_to(r);
  return fields_of(t.record_bytes()) == fields_of(bytes);
}

void settle_delete(App& app, const std::vector<std::string>& note) {
  if (note.size() != 5) return;
  const uint32_t member = note_number(note[0]), copy = note_number(note[2]), count = note_number(note[4]);
  auto g = open_plain(app, GUESTS);
  // The copy is still where it was noted (no pack since): it goes, as the
  // finished step would have it; otherwise it went already.
  if (copy != 0 && g->reccount() == count && holds(*g, copy, note[3])) {
    if (!g->deleted()) g->mark_deleted();
    g->pack();
  }
  auto w = open_plain(app, WPARTY);
  if (copy != 0 && member >= 1 && member <= w->reccount()) {
    w->go_to(member);
    if (auto p = open_persons_plain(app))
      follow_household(app, *g, *p, field_text(*w, fld::G_LNAME), field_text(*w, fld::G_FNAME), "", "");
  }
  g->close();
  if (holds(*w, member, note[1]) && !w->deleted()) w->mark_deleted();
  w->close();
}

void settle_form(App& app, const std::vector<std::string>& note) {
  auto w = open_plain(app, WPARTY);
  auto g = open_plain(app, GUESTS);
  const uint32_t member = note.size() >= 2 ? note_number(note[1]) : 0;
  if (note[0] == "ADD") {
    std::optional<std::string> bytes;
    if (note.size() >= 3) bytes = note[2];
    // A member with both names gets the copy the finished step would have
    // made; a blank one goes.
    if (settle_added(*w, member, bytes) == AddOutcome::Kept && names_complete(*w)) {
      g->set_hide_deleted(true);
      ensure_guest_copy(*g, member_values(*w));
    }
  } else if (note[0] == "EDIT" && note.size() >= 5 && member >= 1 && member <= w->reccount()) {
    w->go_to(member);
    if (note.size() >= 7) {
      // Died while the copy was written: it is written again whole.
      const uint32_t copy = note_number(note[5]), count = note_number(note[6]);
      if (copy != 0 && g->reccount() == count) {
        g->go_to(copy);
        const std::vector<wp::Value> values = member_values(*w);
        rewrite_copy(*g, values);
        if (auto p = open_persons_plain(app)) follow_household(app, *g, *p, note[3], note[4], values[0].str, values[1].str);
      }
    } else if (!w->deleted() && fields_of(w->record_bytes()) != fields_of(note[2]) && names_complete(*w)) {
      // Died with changes stored in the member on the form: the copy is
      // brought up to date as its saving would have done.
      const std::vector<wp::Value> values = member_values(*w);
      g->set_hide_deleted(true);
      if (find_copy(*g, note[3], note[4], values)) {
        // Noted as the step itself notes it, so that a death in here
        // finds the copy again by its place.
        note_edit(app, member, note[2], note[3], note[4], std::make_pair(g->recno(), g->reccount()));
        rewrite_copy(*g, values);
        if (auto p = open_persons_plain(app)) follow_household(app, *g, *p, note[3], note[4], values[0].str, values[1].str);
      }
    }
  }
  g->close();
  w->close();
}

}  // namespace

void recover_steps(App& app) {
  recover_party_steps(app);
  recover_guest_steps(app);
  recover_add_forms(app);
  recover_households(app);
}

void recover_party_steps(App& app) {
  // The deletion first: it ran inside a form, whose note is older.
  std::vector<std::string> del = step_note(app, kDeleteSlot);
  if (!del.empty()) {
    wp::guarded(app.sys, [&] { settle_delete(app, del); });
    end_step(app, kDeleteSlot);
  }
  std::vector<std::string> form = step_note(app, form_slot(WPARTY));
  if (!form.empty()) {
    wp::guarded(app.sys, [&] { settle_form(app, form); });
    end_step(app, form_slot(WPARTY));
  }
}

}  // namespace app

/*
 * Keeps the person records of a household in step with the guest record they are filed under,
 * through renames, deletions and the details window's save. There is no key between the two
 * tables: the link is the pair of names, so the writes here find persons by comparing names record
 * by record. A change touching both tables is noted in the step journal first, then applied,
 * flushed and ended. The recovery functions read the same notes and run the same routines on
 * directly opened tables. That is why those routines take their tables as arguments and must
 * tolerate work that is partly or wholly done.
 */
#include "guests/persons.h"

#include "core/app.h"
#include "data/fields.h"
#include "data/openers.h"
#include "data/steps.h"
#include "platform/date.h"
#include "platform/files.h"
#include "platform/text.h"
#include "sys/alert.h"

namespace app {

void PERSONS_CHE(App& app) { open_table(app, PERSONS); }

// Built once on first use and shared from then on. The meal mask "@!" turns typed letters into
// capitals, and a new person starts as not a child.
const RecordFlow& person_flow() {
  static const RecordFlow flow = [] {
    RecordFlow f;
    f.table = PERSONS;
    f.add_form.fields = {{"", 0, 0, fld::P_MEAL, 0, 0, "@!", "", 0, 0}};
    f.new_values = {{fld::P_CHILD, wp::Value::L(false)}};
    // A row counts as complete only with both household names. Without either one
    // household_persons could never return it, since that function answers nothing for a blank
    // name.
    f.complete = [](App& app) {
      auto& t = table_of(app, PERSONS);
      return !wp::text_empty(t.get(fld::P_LNAME).str) && !wp::text_empty(t.get(fld::P_FNAME).str);
    };
    return f;
  }();
  return flow;
}

namespace {

constexpr const char* kHouseholdSlot = "HOUSEHOLD";
constexpr const char* kDeleteSlot = "DELETE GUESTS";
constexpr const char* kDetailsSlot = "DETAILS GUESTS";

std::string text_of(wp::db::Table& t, const char* name) { return wp::trim_right(t.get(name).str); }

// Both sides lose their trailing blanks, so a padded table field equals an unpadded string.
// Leading blanks and letter case still make a difference.
bool named(wp::db::Table& t, const char* lfield, const char* ffield, const std::string& lname,
           const std::string& fname) {
  return text_of(t, lfield) == wp::trim_right(lname) && text_of(t, ffield) == wp::trim_right(fname);
}

// Every record in sight for a moment, whatever the table hides; the
// table's setting and record come back with the object.
class AllRecords {
 public:
  // The hide setting and the record number are saved in the initialisers, before the body changes
  // the setting. Code using this object can therefore return from the middle of a loop and leave
  // the table as it was.
  explicit AllRecords(wp::db::Table& t) : t_(t), hide_(t.hide_deleted()), at_(t.recno()) { t.set_hide_deleted(false); }
  ~AllRecords() {
    t_.set_hide_deleted(hide_);
    t_.go_to(at_);
  }
  // A copy would restore the table a second time, at a moment nobody chose.
  AllRecords(const AllRecords&) = delete;
  AllRecords& operator=(const AllRecords&) = delete;

 private:
  wp::db::Table& t_;
  bool hide_;
  uint32_t at_;
};

// Opens the file itself instead of going through open_table. Deleted records stay visible, because
// recovery goes to noted record numbers and must be able to see that a guest is already marked.
std::unique_ptr<wp::db::Table> open_plain(App& app, TableId id) {
  auto t = wp::db::Table::open(table_file(app, id));
  t->set_hide_deleted(false);
  return t;
}

}  // namespace

std::unique_ptr<wp::db::Table> open_persons_plain(App& app) {
  if (!wp::fs::exists(app.sys.dir(), table_def(PERSONS).file)) return nullptr;
  return open_plain(app, PERSONS);
}

bool household_held(wp::db::Table& guests, const std::string& lname, const std::string& fname, uint32_t skip) {
  AllRecords all(guests);
  // Walks physical record numbers, which start at 1, so a skip of 0 leaves out nothing.
  for (uint32_t r = 1; r <= guests.reccount(); ++r) {
    if (r == skip) continue;
    guests.go_to(r);
    if (!guests.deleted() && named(guests, fld::G_LNAME, fld::G_FNAME, lname, fname)) return true;
  }
  return false;
}

std::vector<uint32_t> household_persons(wp::db::Table& persons, const std::string& lname, const std::string& fname) {
  std::vector<uint32_t> out;
  // A blank name is no household. Without this test, persons whose names are blank would match
  // each other and be moved or deleted together.
  if (wp::text_empty(lname) || wp::text_empty(fname)) return out;
  AllRecords all(persons);
  for (uint32_t r = 1; r <= persons.reccount(); ++r) {
    persons.go_to(r);
    if (!persons.deleted() && named(persons, fld::P_LNAME, fld::P_FNAME, lname, fname)) out.push_back(r);
  }
  return out;
}

int move_household(wp::db::Table& persons, const std::string& old_lname, const std::string& old_fname,
                   const std::string& new_lname, const std::string& new_fname) {
  // The record numbers are collected before the first write, since each write changes the very
  // names the search compares. When the move is repeated after an interruption, the search finds
  // only the persons still under the old names.
  const std::vector<uint32_t> records = household_persons(persons, old_lname, old_fname);
  {
    AllRecords all(persons);
    for (uint32_t r : records) {
      persons.go_to(r);
      persons.put(fld::P_LNAME, wp::Value::C(wp::trim_right(new_lname)));
      persons.put(fld::P_FNAME, wp::Value::C(wp::trim_right(new_fname)));
      wp::fs::crash_point("persons:moved");
    }
  }
  persons.flush();
  return static_cast<int>(records.size());
}

int drop_household(wp::db::Table& persons, const std::string& lname, const std::string& fname) {
  // Persons already marked deleted are not in this list, so a repeated call marks and counts only
  // those that are left.
  const std::vector<uint32_t> records = household_persons(persons, lname, fname);
  {
    AllRecords all(persons);
    for (uint32_t r : records) {
      persons.go_to(r);
      persons.mark_deleted();
    }
  }
  persons.flush();
  return static_cast<int>(records.size());
}

void follow_household(App& app, wp::db::Table& guests, wp::db::Table& persons, const std::string& lname,
                      const std::string& fname, const std::string& new_lname, const std::string& new_fname) {
  if (wp::text_empty(lname) || wp::text_empty(fname)) return;
  if (wp::trim_right(lname) == wp::trim_right(new_lname) && wp::trim_right(fname) == wp::trim_right(new_fname))
    return;
  // Two live guests may carry the same names and so share their persons. If one of them is renamed
  // or deleted, the persons stay with the other. The guest table must already hold the change, or
  // the changed guest itself would still count as a holder of the old names.
  if (household_held(guests, lname, fname)) return;
  // A household cannot be filed under half a name, so losing either name removes its persons just
  // as a deletion does. DELETE_PER is set only when at least one person was really marked.
  if (wp::text_empty(new_lname) || wp::text_empty(new_fname)) {
    if (drop_household(persons, lname, fname) > 0) app.g.DELETE_PER = 1;
  } else {
    move_household(persons, lname, fname, new_lname, new_fname);
  }
}

// --- the household note ---------------------------------------------------------

void note_household(App& app) {
  auto& g = table_of(app, GUESTS);
  // The note holds the record number, the record count and the two names as they stand before
  // editing. The count lets settle_household_on notice that record numbers have shifted.
  note_step(app, kHouseholdSlot,
            {std::to_string(g.recno()), std::to_string(g.reccount()), g.get(fld::G_LNAME).str, g.get(fld::G_FNAME).str});
}

namespace {

// The household note settled on these tables: the persons filed under the
// noted names follow the noted guest's names as they are now.
void settle_household_on(App& app, wp::db::Table& g, wp::db::Table& p, const std::vector<std::string>& note) {
  if (note.size() != 4) return;
  const uint32_t guest = note_number(note[0]), count = note_number(note[1]);
  // A pack renumbered the guests: the note names no record any more.
  if (guest == 0 || g.reccount() != count || guest > count) return;
  // These stay empty when the guest is marked deleted, and follow_household takes empty new names
  // as an order to drop the persons.
  std::string lname, fname;
  {
    AllRecords all(g);
    g.go_to(guest);
    if (!g.deleted()) {
      lname = g.get(fld::G_LNAME).str;
      fname = g.get(fld::G_FNAME).str;
    }
  }
  follow_household(app, g, p, note[2], note[3], lname, fname);
}

}  // namespace

void settle_household(App& app) {
  const std::vector<std::string> note = step_note(app, kHouseholdSlot);
  if (note.empty()) return;
  auto& g = table_of(app, GUESTS);
  // Opening the persons' table moves the selection to another work area, so the guest record is
  // remembered here and both are put back at the end.
  const uint32_t at = g.recno();
  PERSONS_CHE(app);
  settle_household_on(app, g, table_of(app, PERSONS), note);
  // Ended even when the note was rejected as out of date, so it cannot be applied later to some
  // other guest.
  end_step(app, kHouseholdSlot);
  app.db().select(table_def(GUESTS).area);
  g.go_to(at);
}

// --- deleting a guest ------------------------------------------------------------

void delete_guest(App& app, const std::function<void()>& mark) {
  auto& g = table_of(app, GUESTS);
  const uint32_t guest = g.recno();
  const std::string lname = g.get(fld::G_LNAME).str, fname = g.get(fld::G_FNAME).str;
  // Written before the mark. The record's bytes let recovery check that the numbered record still
  // holds this guest before marking it.
  note_step(app, kDeleteSlot, {std::to_string(guest), g.record_bytes(), std::to_string(g.reccount()), lname, fname});
  mark();
  // The guest's deletion is flushed before its persons are touched.
  table_of(app, GUESTS).flush();
  PERSONS_CHE(app);
  follow_household(app, table_of(app, GUESTS), table_of(app, PERSONS), lname, fname, "", "");
  end_step(app, kDeleteSlot);
  app.db().select(table_def(GUESTS).area);
  table_of(app, GUESTS).go_to(guest);
}

// --- the details window's save ------------------------------------------------

Reply reply_of(wp::db::Table& guests) {
  // Acceptance is tested first and wins if both flags are set. The declined field is looked up
  // before it is read, so a table without it gives Open.
  if (guests.get(fld::G_ACCEPT).truthy()) return Reply::Accepted;
  if (guests.field_index(fld::G_DECLINED) >= 0 && guests.get(fld::G_DECLINED).truthy()) return Reply::Declined;
  return Reply::Open;
}

namespace {

// The letter stored in the details note. apply_details compares it with "A" and "D", so "O" clears
// both flags and a declined reply gives accept false, declined true.
const char* reply_code(Reply r) {
  switch (r) {
    case Reply::Accepted: return "A";
    case Reply::Declined: return "D";
    case Reply::Open: break;
  }
  return "O";
}

// A note is 11 leading fields plus 5 for each person, so two persons make 21. apply_details
// rejects a note whose length does not fit this pattern, and save_details must push its fields in
// the same order.
constexpr size_t kDetailsHead = 11;  // fields before the persons
constexpr size_t kPersonFields = 5;

// The planned step applied to the tables, from its note; what is done
// already is left as it is.
void apply_details(App& app, wp::db::Table& g, wp::db::Table& p, const std::vector<std::string>& note) {
  if (note.size() < kDetailsHead || (note.size() - kDetailsHead) % kPersonFields != 0) return;
  const uint32_t guest = note_number(note[0]), count = note_number(note[1]);
  const std::string& lname = note[2];
  const std::string& fname = note[3];
  if (guest == 0 || guest > count || g.reccount() != count) return;
  {
    AllRecords all(g);
    g.go_to(guest);
    // The names must still match as well as the number, so the plan is never written over a
    // different guest.
    if (g.deleted() || !named(g, fld::G_LNAME, fld::G_FNAME, lname, fname)) return;
    g.put(fld::G_ACCEPT, wp::Value::L(note[4] == "A"));
    g.put(fld::G_DECLINED, wp::Value::L(note[4] == "D"));
    g.put(fld::G_EMAIL, wp::Value::C(note[5]));
    g.put(fld::G_THANKS_S, wp::Value::D(wp::date::stod(note[6])));
    g.put(fld::G_THANKS_W, wp::Value::D(wp::date::stod(note[7])));
    // An empty field stands for a plan number of -1 and leaves the stored number alone.
    if (!note[8].empty()) g.put(fld::G_NUMBER, wp::Value::N(std::atoi(note[8].c_str())));
  }
  g.flush();
  wp::fs::crash_point("details:guest");
  const uint32_t before = note_number(note[9]);
  if (p.reccount() < before) return;
  // The note holds the person count from before the save, so any growth is new persons already
  // appended. With 40 noted and 42 found, the first two named new rows are skipped below and the
  // third is added.
  uint32_t added_already = p.reccount() - before;
  {
    AllRecords all(p);
    for (size_t i = kDetailsHead; i < note.size(); i += kPersonFields) {
      const uint32_t r = note_number(note[i]);
      const std::string& name = note[i + 1];
      const std::vector<std::pair<std::string, wp::Value>> values = {
          {fld::P_NAME, wp::Value::C(name)},
          {fld::P_MEAL, wp::Value::C(note[i + 2])},
          {fld::P_DIET, wp::Value::C(note[i + 3])},
          {fld::P_CHILD, wp::Value::L(note[i + 4] == "T")}};
      if (r != 0) {
        if (r > before) continue;
        p.go_to(r);
        // A person removed by an earlier run is found deleted here and passed over. One since
        // filed under other names is left alone too.
        if (p.deleted() || !named(p, fld::P_LNAME, fld::P_FNAME, lname, fname)) continue;
        if (wp::text_empty(name)) {
          p.mark_deleted();
          app.g.DELETE_PER = 1;
        } else {
          for (const auto& [k, v] : values) p.put(k, v);
        }
        wp::fs::crash_point("details:person");
      } else if (!wp::text_empty(name)) {
        if (added_already > 0) {
          --added_already;
          continue;
        }
        std::vector<std::pair<std::string, wp::Value>> record = values;
        // The household's names are added to the new record, since they are what later ties the
        // person to the guest.
        record.emplace_back(fld::P_LNAME, wp::Value::C(wp::trim_right(lname)));
        record.emplace_back(fld::P_FNAME, wp::Value::C(wp::trim_right(fname)));
        p.append_record(record);
      }
    }
  }
  p.flush();
}

}  // namespace

void save_details(App& app, const DetailsPlan& plan) {
  auto& g = table_of(app, GUESTS);
  g.go_to(plan.guest);
  const std::string lname = g.get(fld::G_LNAME).str, fname = g.get(fld::G_FNAME).str;
  PERSONS_CHE(app);
  auto& p = table_of(app, PERSONS);
  std::vector<std::string> note = {std::to_string(plan.guest),
                                   std::to_string(g.reccount()),
                                   lname,
                                   fname,
                                   reply_code(plan.reply),
                                   wp::trim_right(plan.email),
                                   plan.thanks_s ? wp::date::dtos(plan.thanks_s) : "",
                                   plan.thanks_w ? wp::date::dtos(plan.thanks_w) : "",
                                   plan.number >= 0 ? std::to_string(plan.number) : "",
                                   std::to_string(p.reccount()),
                                   ""};
  for (const PersonRow& row : plan.persons) {
    note.push_back(std::to_string(row.recno));
    note.push_back(wp::trim_right(row.name));
    note.push_back(wp::trim_right(row.meal));
    note.push_back(wp::trim_right(row.diet));
    note.push_back(row.child ? "T" : "F");
  }
  // The save applies the note it has just written, not the plan, so a normal save and a recovery
  // follow the same path.
  note_step(app, kDetailsSlot, note);
  apply_details(app, table_of(app, GUESTS), p, note);
  end_step(app, kDetailsSlot);
  app.db().select(table_def(GUESTS).area);
  table_of(app, GUESTS).go_to(plan.guest);
}

// --- after a death ---------------------------------------------------------------

void recover_guest_steps(App& app) {
  std::vector<std::string> details = step_note(app, kDetailsSlot);
  if (!details.empty()) {
    wp::guarded(app.sys, [&] {
      auto g = open_plain(app, GUESTS);
      auto p = open_persons_plain(app);
      if (p) apply_details(app, *g, *p, details);
    });
    // Outside the guarded block, so the note is retired even if its work returned early or there
    // was no persons' table.
    end_step(app, kDetailsSlot);
  }
  std::vector<std::string> del = step_note(app, kDeleteSlot);
  if (!del.empty()) {
    wp::guarded(app.sys, [&] {
      if (del.size() != 5) return;
      auto g = open_plain(app, GUESTS);
      const uint32_t guest = note_number(del[0]), count = note_number(del[2]);
      if (guest != 0 && guest <= g->reccount() && g->reccount() == count) {
        g->go_to(guest);
        // Marks the guest only if its fields still equal the noted ones and it is not marked yet.
        if (fields_of(g->record_bytes()) == fields_of(del[1]) && !g->deleted()) g->mark_deleted();
      }
      auto p = open_persons_plain(app);
      // Called whether or not the guest was marked just now. If a live guest still has these
      // names, follow_household leaves the persons where they are.
      if (p) follow_household(app, *g, *p, del[3], del[4], "", "");
    });
    end_step(app, kDeleteSlot);
  }
}

void recover_households(App& app) {
  std::vector<std::string> note = step_note(app, kHouseholdSlot);
  if (note.empty()) return;
  wp::guarded(app.sys, [&] {
    auto g = open_plain(app, GUESTS);
    auto p = open_persons_plain(app);
    if (p) settle_household_on(app, *g, *p, note);
  });
  end_step(app, kHouseholdSlot);
}

}  // namespace app

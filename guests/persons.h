// The persons of the guests' households (persons.dbf, work area 6): each
// person is filed under its household's guest by that guest's last and
// formal name (P_LNAME, P_FNAME equal to G_LNAME, G_FNAME, trailing blanks
// aside, case counting), and follows the guest: renamed with it, removed
// with it.  Every step that writes a guest and its persons is noted in the
// step journal (data/steps.h) before its first write and finished after a
// death by recover_guest_steps.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/recflow.h"
#include "db/table.h"

namespace app {
class App;

// Open the persons' table in its area (index persons in control).
void PERSONS_CHE(App& app);
// The persons' table opened for a recovery alone (every record in sight,
// no index); nothing when the folder has none yet.
std::unique_ptr<wp::db::Table> open_persons_plain(App& app);

// The persons' table as the import takes its rows: the values a new
// person gets, and the masks of the details window's fields.
const RecordFlow& person_flow();

// Is there a live guest named exactly so, other than record `skip`?
bool household_held(wp::db::Table& guests, const std::string& lname, const std::string& fname, uint32_t skip = 0);
// The live persons filed under the household, in the table's order.
std::vector<uint32_t> household_persons(wp::db::Table& persons, const std::string& lname, const std::string& fname);
// The household's persons filed under the new names; the number moved.
int move_household(wp::db::Table& persons, const std::string& old_lname, const std::string& old_fname,
                   const std::string& new_lname, const std::string& new_fname);
// The household's persons marked deleted; the number removed.
int drop_household(wp::db::Table& persons, const std::string& lname, const std::string& fname);

// After a guest named lname, fname was renamed (to new_lname, new_fname)
// or removed (new names empty): unless another live guest still carries
// the old names, the household's persons follow, each step idempotent so
// that doing it again after a death finishes it.  The guest table is left
// selected on the record it was on.
void follow_household(App& app, wp::db::Table& guests, wp::db::Table& persons, const std::string& lname,
                      const std::string& fname, const std::string& new_lname, const std::string& new_fname);

// The guest form's household note: the record on the form and the names
// its persons are filed under (noted when the edit form is drawn and when
// the details window files persons).
void note_household(App& app);
// After a read of the guest form: the persons follow the record's names
// as they are now (a rename), or go when the record is deleted or lost a
// name; the note is done.
void settle_household(App& app);

// A guest deleted with its persons: the guest flow's deletion (mark marks
// the guest record), noted as one step.
void delete_guest(App& app, const std::function<void()>& mark);

// What the details window saves: the guest's reply, e-mail and thank-you
// dates (and its number of persons when brought in line), and its
// household's persons as they are to be.
enum class Reply { Open, Accepted, Declined };
Reply reply_of(wp::db::Table& guests);
struct PersonRow {
  uint32_t recno = 0;  // 0: a new person
  std::string name, meal, diet;
  bool child = false;
};
struct DetailsPlan {
  uint32_t guest = 0;  // the guest's record
  Reply reply = Reply::Open;
  std::string email;
  int32_t thanks_s = 0, thanks_w = 0;
  int number = -1;  // G_NUMBER to store; -1 leaves it
  // Listed persons (recno set) with a blank name are removed; new ones
  // with a blank name are not added.
  std::vector<PersonRow> persons;
};
// The plan written as one noted step: the guest record, then the persons
// changed or removed, then the new ones; a death at any write is finished
// at the next start.
void save_details(App& app, const DetailsPlan& plan);

// The guest steps a death interrupted: the details window's save, a guest
// deletion, then (after the add forms are settled) the household note.
void recover_guest_steps(App& app);
void recover_households(App& app);

}  // namespace app

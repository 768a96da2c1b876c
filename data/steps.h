// Steps under way: a user step that writes more than one thing (a record
// and what it brings along, a form's record that is appended before
// anything is typed) notes what it is doing before its first write, in the
// file STEPS.JNL of the data directory, and drops the note when it is done.
// After a death, the next start finds the notes and finishes or undoes
// each step (recover_add_forms here, the wedding party's own in wparty/).
//
// File: the line "WPSTEPS 1", then one line per step under way: its slot
// name, then its fields, each written in hexadecimal, separated by blanks.
// The file is replaced whole (write_atomic) on every change.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/tables.h"

namespace app {
class App;

constexpr const char* kStepsFile = "STEPS.JNL";

// The fields noted for a slot (empty when the slot holds no step).
std::vector<std::string> step_note(App& app, const std::string& slot);
// Note the step of a slot (replacing what the slot held), durably.
void note_step(App& app, const std::string& slot, const std::vector<std::string>& fields);
// A record number or count kept in a note's field (0 for a field that
// holds none).
uint32_t note_number(const std::string& field);
// The step of a slot is done.
void end_step(App& app, const std::string& slot);

// The slot of a table's add or edit form.
std::string form_slot(TableId id);

// The add form of a table: before its record is appended (the record
// number it will have) and once it is, with the record's bytes as appended.
void note_add(App& app, TableId id, uint32_t recno, const std::optional<std::string>& bytes);

// Would the add form of the table keep its current record (what the form
// requires is there: both names, a cost's item, a date)?
bool form_keeps(TableId id, wp::db::Table& t);

// The record an add form had appended, after a death: removed when nothing
// was stored in it, or when what was stored lacks what the form requires
// (form_keeps); kept when it holds what the form keeps.  `bytes` is what
// was noted (none: the death came before the form was shown).
enum class AddOutcome { Gone, Removed, Kept };
AddOutcome settle_added(wp::db::Table& t, uint32_t recno, const std::optional<std::string>& bytes);

// At start-up, before anything else is written: the add forms that a death
// left open (other than the wedding party's, which wparty/ settles first).
void recover_add_forms(App& app);

// Before anything reads or writes the tables: every table's bytes past the
// records its header counts settled (wp::db::settle_uncounted).  Returns
// what is to be said of them, one line each ("3 records of GUESTS.DBF past
// the count of its header are kept in guests.extra.dbf"): nothing for the
// end of an interrupted append, which is only cut off.
std::vector<std::string> settle_uncounted_records(const std::string& dir);

// The path of a table of the data directory.
std::string table_file(App& app, TableId id);

// Record bytes without the deletion flag.
std::string fields_of(const std::string& record_bytes);

// wedding import prepares its tables in a folder of the data directory
// and, once every staged file is whole, notes in that folder (file MOVES:
// the line "WPIMPORT 1", then one line per file, its staged name and the
// name it takes in the data directory, separated by a tab) the files that
// take the tables' places.  Until the note is there the tables are as
// before; from then on the import is done, whatever dies, because
// settle_import moves in whatever the note names that is still staged.
constexpr const char* kImportStaging = ".import-staging";
constexpr const char* kImportMoves = "MOVES";

// A staged file and the name it takes in the data directory (bare names).
// An empty staged name removes the target (a restore's state lacks it).
struct ImportMove {
  std::string staged, target;
};

// The import's last step: the note written (durably), then settled.  The
// staged files must be on the disk (fsynced) already.
void commit_import(const std::string& dir, const std::vector<ImportMove>& moves);

// Before anything reads or writes the tables (at start-up, and before an
// import): an import a death interrupted after its note is finished, and
// the staging folder is removed, whatever it holds.  Only that entry of
// the data directory, by its exact name: a link of that name is removed
// itself, never followed.  A damaged note leaves everything as it is and
// throws FileError naming it.  True when there was anything to settle.
bool settle_import(const std::string& dir);
// Is there an import whose note is written and whose moves may not all be
// done (what settle_import would finish)?
bool import_cut_short(const std::string& dir);

}  // namespace app

// What the table openers share.  Each table's module has its opener
// (GUESTS_CHE in guests/, WPARTY_CHE in wparty/, COSTS_CHEC in costs/,
// DATES_CHEC in dates/): it opens its table in its fixed work area
// (exclusively; whatever was open there is closed first), rebuilds the
// table's index files on the first opening of the run, leaves the
// controlling index in control, shows the cursor, and with mode "A" or "E"
// runs the table's adding or editing flow.  Any other mode ("O") only opens.
#pragma once
#include <string>
#include <vector>

#include "data/tables.h"

namespace app {
class App;

// The open table of one of the four (by its alias), in whatever work area
// is selected.
wp::db::Table& table_of(App& app, TableId id);

// The rule of the records kept by name (guests, wedding party, custom
// list): both the last name and the formal name filled in, a name
// beginning with a blank counting as empty.
bool names_complete(wp::db::Table& t);

// What the first opening's alert says of the stored dates and numbers of
// the live records that are no value ("Not a number in C_COST of record 3
// (and 2 more)"); "" when there is none.  Moves the record pointer.
std::string damaged_values_text(wp::db::Table& t);

// The common steps of the four openers (without the flows): the table
// opened in its fixed area, upgraded (upgrade_fields), its fields checked,
// its indexes rebuilt on the first opening of the run or attached.
void open_table(App& app, TableId id);
// A table file that lacks only fields its definition appends after the
// table's own (TableDef::appended) gets them, blank, at its first write:
// its files are kept as its backup (.bkf, .bkt) and it is written anew,
// every record at its number with its memo texts; until then they read as
// blank (Table::add_fields_at_first_write).  False when nothing was
// missing, or when the file differs in more than those fields (the field
// check then says how).
bool upgrade_fields(const TableDef& def, wp::db::Table& t);
// The tables added after the folders were first made
// (TableDef::made_when_missing) that the folder `dir` lacks, written empty;
// returns their file names.
std::vector<std::string> create_missing_tables(const std::string& dir);
// Base path of an index file in the data directory.
std::string index_path(App& app, const std::string& base);
// The first-open counter of a table (INDEX_GUES ...).
int& first_open_counter(App& app, TableId id);

}  // namespace app

// The tables of the program: their files, work areas, aliases, fields
// (with the widths chosen for this program, written here and nowhere else)
// and index keys.  The shipped empty tables are generated from these
// definitions (tools/mkdata.cpp, `make data`).
#pragma once
#include <string>
#include <vector>

#include "db/table.h"

namespace app {

struct IndexDef {
  std::string file;  // base name, the table layer adds its extension
  std::string key;   // key text, passed to the table layer exactly as written
};

struct TableDef {
  int area;                    // fixed work area
  std::string alias;           // GUESTS, WPARTY, COSTS, DATES, CUSTOM, RTABLES
  std::string file;            // guests.dbf ...
  std::string memo;            // wparty.dbt ... ("" when no memo)
  std::vector<wp::db::FieldDef> fields;
  std::vector<IndexDef> indexes;  // rebuilt on the first open, in this order
  size_t attached;                // how many of them stay attached after opening
  // How many of `fields`, at their end, were added after the table's own:
  // a file that lacks only some of these gets them at its first opening
  // by a writer (open_table); readers read them as blank.
  size_t appended = 0;
  // A table added after the folders were first made: the program writes it,
  // empty, at start when the folder lacks its file (prepare_run).
  bool made_when_missing = false;
};

enum TableId { GUESTS = 0, WPARTY = 1, COSTS = 2, DATES = 3, CUSTOM = 4, PERSONS = 5, RTABLES = 6 };

const TableDef& table_def(TableId id);
const std::vector<TableDef>& all_tables();

// The one rule of who is seated, for the screens, the chart, the reports
// and `wedding seat`: a G_TBLID that is not blank (first character) and
// does not begin with "NONE".  The same rule tells a table id from none.
bool is_seated(const std::string& tblid);

// Width of a field of a table definition (0 when the table has no such field).
int field_width(TableId id, const std::string& field);

// What keeps a table file's fields from being the definition's, as the
// error alert says it ("" when they match): the first field of the
// definition that the file lacks, or holds with another type, width or
// number of decimals.  The screens, list lines and copies between tables
// are laid out for these widths, so a wider field is as wrong as a
// narrower one.  Fields the definition does not name are no concern, nor
// are the order of the fields or the code page of the texts.
// With Appended::MayLack, the appended fields (TableDef::appended) the file
// lacks are no concern either: the file can be read, and upgraded.
enum class Appended { Required, MayLack };
std::string field_mismatch(const TableDef& def, const std::vector<wp::db::FieldDef>& fields,
                           Appended appended = Appended::Required);
// The appended fields of the definition that a file with these fields
// lacks, in the definition's order.
std::vector<wp::db::FieldDef> missing_appended(const TableDef& def, const std::vector<wp::db::FieldDef>& fields);

}  // namespace app

// What export and import share: the tables by the names the commands take,
// and the text form of each field type in a CSV file.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"

#include "data/steps.h"
#include "data/tables.h"
#include "db/value.h"

namespace cli {

// wedding export TABLE [-o FILE] [--bom] (export.cpp).
int export_command(const std::vector<std::string>& args, Io& io);
// wedding import TABLE FILE [--ignore-unknown] [--allow-duplicates] (import.cpp).
int import_command(const std::vector<std::string>& args, Io& io);

// wedding report NAME [-o FILE] (report.cpp).
int report_command(const std::vector<std::string>& args, Io& io);

// wedding seat [--dry-run] [--keep-apart FILE] (seat.cpp).
int seat_command(const std::vector<std::string>& args, Io& io);

// wedding backup [-o FILE] (backup.cpp).
int backup_command(const std::vector<std::string>& args, Io& io);
// wedding restore SOURCE | --list (restore.cpp).
int restore_command(const std::vector<std::string>& args, Io& io);

// What the commands that write tables share (import.cpp).  What a death
// left behind settled before the tables are read: a cut-short import, an
// interrupted table replacement, the program's noted steps; Refused (after
// a message naming `command`) when it cannot be done.
int settle_leftovers(Io& io, const char* command);
// A table's files copied into the staging folder, and the moves that put
// them (fsynced) in the data folder's places, for one commit_import.
void stage_table(const std::string& dir, const std::string& stage, app::TableId id);
void add_moves(const std::string& dir, const std::string& stage, app::TableId id,
               std::vector<app::ImportMove>& moves);

// guests, party, costs, dates, custom, tables, persons (ignoring case); nothing for another word.
std::optional<app::TableId> table_by_name(const std::string& word);
// "guests, party, costs, dates, custom, tables", for messages.
std::string table_names();
// The table a command's word names, or nothing after a message naming the
// tables there are (the command then returns Refused).
std::optional<app::TableId> table_argument(Io& io, const char* command, const std::string& word);
// The name of a table on the command line.
const char* table_name(app::TableId id);

// The CSV text of a field's value (UTF-8): character fields without their
// trailing blanks, dates YYYY-MM-DD (empty when blank), logicals Y or N,
// numbers with the field's decimals, memos as their text with their own
// line ends.
// Text cells (character and memo fields) that a spreadsheet would run as
// a formula (beginning with =, +, -, @, a tab or a CR) are guarded by a
// leading apostrophe; control characters of a one-line text are blanks.
std::string csv_text(const wp::db::FieldDef& f, const wp::Value& v);

// The formula guard: an apostrophe before a text that begins with =, +, -,
// @, a tab or a CR after any apostrophes of its own; unguarded() takes
// exactly that apostrophe away again, so that every text comes back as
// it went out.
std::string guarded(std::string text);
std::string unguarded(std::string cell);
// unguarded() as a view of the cell.
std::string_view unguarded_view(std::string_view cell);

}  // namespace cli

// What export and import share: the tables by the names the commands take,
// and the text form of each field type in a CSV file.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"

#include "data/tables.h"
#include "db/value.h"

namespace cli {

// wedding export TABLE [-o FILE] [--bom] (export.cpp).
int export_command(const std::vector<std::string>& args, Io& io);
// wedding import TABLE FILE [--ignore-unknown] [--allow-duplicates] (import.cpp).
int import_command(const std::vector<std::string>& args, Io& io);

// wedding report NAME [-o FILE] (report.cpp).
int report_command(const std::vector<std::string>& args, Io& io);

// guests, party, costs, dates, custom (ignoring case); nothing for another word.
std::optional<app::TableId> table_by_name(const std::string& word);
// "guests, party, costs, dates, custom", for messages.
std::string table_names();
// The table a command's word names, or nothing after a message naming the
// tables there are (the command then returns Refused).
std::optional<app::TableId> table_argument(Io& io, const char* command, const std::string& word);
// The name of a table on the command line.
const char* table_name(app::TableId id);

// The CSV text of a field's value (UTF-8): character fields without their
// trailing blanks, dates YYYY-MM-DD (empty when blank), logicals Y or N,
// numbers with the field's decimals, memos as their text.
std::string csv_text(const wp::db::FieldDef& f, const wp::Value& v);

}  // namespace cli

// wedding export TABLE [-o FILE] [--bom]: the live records of a table as
// CSV, in the order of the table's main index.
#include <algorithm>
#include <ostream>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/csv.h"
#include "cli/interchange.h"
#include "db/table.h"
#include "platform/date.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace cli {
namespace {

constexpr const char* kUsage =
    "usage: wedding export TABLE [-o FILE] [--bom]\n"
    "Writes the live records of TABLE (guests, party, costs, dates, custom or\n"
    "persons) as CSV: UTF-8, CR LF line ends, a header row of the field names,\n"
    "one row per record in the table's main order.  Standard output unless -o FILE is given.\n"
    "  -o, --output FILE  write FILE (whole or not at all)\n"
    "  --bom              start with a byte-order mark, as some spreadsheets want\n";

// The sort text of an index key's value: dates as YYYYMMDD (blank first).
std::string order_text(const wp::Value& v) {
  if (v.is_date()) return wp::date::dtos(v.date);
  return v.str;
}

std::string export_csv(const std::string& dir, app::TableId id, bool bom) {
  const app::TableDef& def = app::table_def(id);
  auto t = wp::db::Table::open(wp::fs::resolve(dir, def.file), false);
  t->set_hide_deleted(true);
  const auto& fields = t->fields();
  std::vector<std::string> names;
  for (const auto& f : fields) names.push_back(f.name);

  // The main index's order, worked out here: an export writes nothing,
  // not even an index file.
  const std::string& key = def.indexes.front().key;
  std::vector<std::pair<std::string, uint32_t>> order;
  for (t->go_top(); !t->eof(); t->skip(1)) order.emplace_back(order_text(t->eval(key)), t->recno());
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  std::string out = bom ? "\xEF\xBB\xBF" : "";
  out += csv::record(names);
  for (const auto& [k, recno] : order) {
    t->go_to(recno);
    std::vector<std::string> row;
    for (size_t i = 0; i < fields.size(); ++i) row.push_back(csv_text(fields[i], t->get(static_cast<int>(i))));
    out += csv::record(row);
  }
  t->close();
  return out;
}

}  // namespace

int export_command(const std::vector<std::string>& words, Io& io) {
  int status;
  auto a = read_command_line(
      io, {"export", kUsage, {{"--output", "-o", true}, {"--bom", "", false}}, 1, "name one table"}, words, &status);
  if (!a) return status;
  auto id = table_argument(io, "export", a->positional[0]);
  if (!id) return Refused;
  auto lock = lock_folder(io, "export", wp::fs::FolderLock::Mode::Shared);
  if (!lock) return Refused;
  std::string text;
  try {
    text = export_csv(io.dir, *id, a->has("--bom"));
    if (a->has("--output") && a->get("--output") != "-") {
      wp::fs::write_atomic(a->get("--output"), text);
    } else {
      io.out << text;
      io.out.flush();
    }
  } catch (const wp::FileError& e) {
    io.err << "wedding export: " << e.what() << "\n";
    return BadData;
  }
  return Done;
}

}  // namespace cli

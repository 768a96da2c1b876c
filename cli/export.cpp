// wedding export TABLE [-o FILE] [--bom]: the live records of a table as
// CSV, in the order of the table's main index.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>

#include "cli/args.h"
#include "cli/cmdfiles.h"
#include "cli/commands.h"
#include "cli/csv.h"
#include "cli/interchange.h"
#include "data/snapshots.h"
#include "db/table.h"
#include "platform/cp437.h"
#include "platform/date.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"

namespace cli {
namespace {

constexpr const char* kUsage =
    "usage: wedding export TABLE [-o FILE] [--bom]\n"
    "       wedding export all -o DIR [--bom]\n"
    "Writes the live records of TABLE (guests, party, costs, dates, custom,\n"
    "tables or persons) as CSV: UTF-8, CR LF line ends, a header row of the field\n"
    "names, one row per record in the table's main order.  Standard output unless\n"
    "-o FILE is given.  `all` writes every table as DIR/TABLE.csv and copies the\n"
    "settings files there, for `wedding import all DIR`.\n"
    "  -o, --output FILE  write FILE (whole or not at all)\n"
    "  --bom              start with a byte-order mark, as some spreadsheets want\n";

// The sort text of an index key's value: dates as YYYYMMDD (blank first).
std::string order_text(const wp::Value& v) {
  if (v.is_date()) return wp::date::dtos(v.date);
  return v.str;
}

// Records are written out in blocks of about this many bytes: memory holds
// a block, never the file.
constexpr size_t kBlock = 1 << 20;

// The CSV text of the table, handed to `put` a block at a time; the values
// the table stores damaged ("record 3, C_COST: 12x.5#"), in record order.
std::vector<std::string> export_csv(const std::string& dir, app::TableId id, bool bom,
                                    const std::function<void(std::string_view)>& put) {
  const app::TableDef& def = app::table_def(id);
  // Only read: a read-only folder or table is enough, and nothing of the
  // folder changes, not even an index file.
  auto t = wp::db::Table::open_to_read(wp::fs::resolve(dir, def.file));
  t->set_hide_deleted(true);
  const auto& fields = t->fields();
  std::vector<std::string> names;
  for (const auto& f : fields) names.push_back(f.name);

  // The main index's order, worked out here: the keys side by side in one
  // text, the records sorted by them (ties in record order).
  const std::string& key = def.indexes.front().key;
  std::string keys;
  std::vector<size_t> key_end;
  std::vector<uint32_t> order, recnos;
  for (t->go_top(); !t->eof(); t->skip(1)) {
    keys += order_text(t->eval(key));
    key_end.push_back(keys.size());
    order.push_back(static_cast<uint32_t>(recnos.size()));
    recnos.push_back(t->recno());
  }
  auto key_of = [&](uint32_t i) {
    const size_t from = i == 0 ? 0 : key_end[i - 1];
    return std::string_view(keys).substr(from, key_end[i] - from);
  };
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const int c = key_of(a).compare(key_of(b));
    return c != 0 ? c < 0 : a < b;
  });
  std::string().swap(keys);
  std::vector<size_t>().swap(key_end);
  for (auto& i : order) i = recnos[i];
  std::vector<uint32_t>().swap(recnos);

  std::string block = bom ? "\xEF\xBB\xBF" : "";
  block += csv::record(names);
  std::vector<std::pair<uint32_t, std::string>> damaged;
  std::vector<std::string> row;
  for (const uint32_t recno : order) {
    t->go_to(recno);
    row.clear();
    for (size_t i = 0; i < fields.size(); ++i) {
      const int fi = static_cast<int>(i);
      auto name_damage = [&](const std::string& what) {
        damaged.emplace_back(recno, "record " + std::to_string(recno) + ", " + fields[i].name + ": " + what);
      };
      if (t->value_damaged(fi)) {
        // Written as stored, so that nothing is lost on the way out.
        std::string stored = wp::cp437::to_utf8(wp::trim_both(t->stored_text(fi)));
        name_damage(stored);
        row.push_back(stored);
        continue;
      }
      try {
        row.push_back(csv_text(fields[i], t->get(fi)));
      } catch (const wp::FileError& e) {
        // A memo that cannot be read: its cell stays empty.
        name_damage(std::string("the memo cannot be read (") + e.description() + ")");
        row.emplace_back();
      }
    }
    block += csv::record(row);
    if (block.size() >= kBlock) {
      put(block);
      block.clear();
    }
  }
  if (!block.empty()) put(block);
  std::stable_sort(damaged.begin(), damaged.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (auto& d : damaged) out.push_back(std::move(d.second));
  t->close();
  return out;
}

// Values the table stores damaged went out as they are stored; each is
// named, for mending in the planner or in the file.
bool name_damaged(Io& io, app::TableId id, const std::vector<std::string>& damaged) {
  for (const auto& d : damaged)
    io.err << "wedding export: " << app::table_def(id).file << ", " << d
           << ": not a value of its field; written as stored\n";
  return !damaged.empty();
}

// wedding export all -o DIR: every table as DIR/TABLE.csv (named as the
// command names it) and the settings files copied as they are, under one
// lock, for `wedding import all DIR`.
int export_all(Io& io, const Args& a) {
  const std::string out = a.get("--output");
  if (out.empty() || out == "-") {
    io.err << "wedding export: export all writes a folder: name it with -o DIR\n" << kUsage;
    return Refused;
  }
  if (folder_name(out) == folder_name(io.dir)) {
    io.err << "wedding export: " << out << " is the data folder itself; name another folder\n";
    return Refused;
  }
  auto lock = lock_folder(io, "export", wp::fs::FolderLock::Mode::Shared);
  if (!lock) return Refused;
  bool damaged = false;
  try {
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) throw wp::FileError("Create error", out, wp::dos::PathNotFound);
    for (size_t i = 0; i < app::all_tables().size(); ++i) {
      const auto id = static_cast<app::TableId>(i);
      OutputFile file(out + "/" + table_name(id) + ".csv");
      const auto named = export_csv(io.dir, id, a.has("--bom"), [&](std::string_view b) { file.write(b); });
      file.finish();
      damaged = name_damaged(io, id, named) || damaged;
    }
    for (const auto& name : app::data_files(io.dir))
      if (app::data_kind(name) == app::DataKind::Setting)
        wp::fs::copy_atomic(wp::fs::resolve(io.dir, name), out + "/" + name);
  } catch (const wp::FileError& e) {
    io.err << "wedding export: " << plain_words(e) << "\n";
    return BadData;
  }
  return damaged ? BadData : Done;
}

}  // namespace

int export_command(const std::vector<std::string>& words, Io& io) {
  int status;
  auto a = read_command_line(
      io, {"export", kUsage, {{"--output", "-o", true}, {"--bom", "", false}}, 1, "name one table"}, words, &status);
  if (!a) return status;
  if (a->positional[0] == "all") return export_all(io, *a);
  auto id = table_argument(io, "export", a->positional[0]);
  if (!id) return Refused;
  const std::string output = a->get("--output", "-");
  if (output.empty()) {
    io.err << "wedding export: empty output file name\n";
    return Refused;
  }
  if (output != "-" && is_data_file_name(output)) {
    io.err << "wedding export: " << data_file_refusal(output) << "\n";
    return Refused;
  }
  auto lock = lock_folder(io, "export", wp::fs::FolderLock::Mode::Shared);
  if (!lock) return Refused;
  std::vector<std::string> damaged;
  try {
    if (output != "-") {
      OutputFile out(output);
      damaged = export_csv(io.dir, *id, a->has("--bom"), [&](std::string_view b) { out.write(b); });
      out.finish();
    } else {
      damaged = export_csv(io.dir, *id, a->has("--bom"), [&](std::string_view b) { io.out << b; });
      io.out.flush();
    }
  } catch (const wp::FileError& e) {
    io.err << "wedding export: " << plain_words(e) << "\n";
    return BadData;
  }
  return name_damaged(io, *id, damaged) ? BadData : Done;
}

}  // namespace cli

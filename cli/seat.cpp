// wedding seat [--dry-run] [--keep-apart FILE]: every household not yet
// seated placed at a reception table with room (seating/autoseat.h), the
// tables and their seats taken from rtables.dbf.  Households already
// seated stay where they are.  The plan is written to the guest table in
// one staged step, as an import is (data/steps.h), or with --dry-run only
// printed.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/csv.h"
#include "cli/interchange.h"
#include "core/app.h"
#include "data/fields.h"
#include "data/openers.h"
#include "data/steps.h"
#include "data/tables.h"
#include "db/table.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"
#include "seating/autoseat.h"
#include "term/headless.h"

namespace fld = app::fld;

namespace cli {
namespace {

constexpr const char* kUsage =
    "usage: wedding seat [--dry-run] [--keep-apart FILE]\n"
    "Seats every household of the guest list not yet seated (with persons to\n"
    "seat) at a reception table with room: whole households, never over a\n"
    "table's seats (rtables.dbf), the bride's and the groom's sides together\n"
    "where it can, households of one last name at one table where they fit.\n"
    "Households already seated stay where they are.\n"
    "  --dry-run          print the plan, change nothing\n"
    "  --keep-apart FILE  pairs of formal names (two a line, CSV) seated at\n"
    "                     different tables\n";

struct Guest {
  uint32_t recno = 0;
  std::string fname;  // formal name, code page 437, trimmed
};

// The folder's guests and tables, read and checked against the definitions.
struct Folder {
  // Index i here and index i in guests are the same guest record, because read_folder appends to
  // both in one pass. The household numbers in the plan and in the keep-apart pairs are these
  // indexes.
  std::vector<app::seating::Household> households;
  std::vector<Guest> guests;  // beside the households
  std::vector<app::seating::SeatTable> tables;
};

// Checks the field layout right after opening, so the caller reads by field name only from a table
// that fits its definition. A mismatch is thrown as a FileError, which seat_command reports as
// BadData. Records marked deleted are hidden from the walk that follows.
std::unique_ptr<wp::db::Table> open_checked(const std::string& dir, app::TableId id) {
  const app::TableDef& def = app::table_def(id);
  auto t = wp::db::Table::open(wp::fs::resolve(dir, def.file), false);
  if (std::string wrong = app::field_mismatch(def, t->fields()); !wrong.empty())
    throw wp::FileError(wrong, t->path(), wp::dos::InvalidData, false);
  t->set_hide_deleted(true);
  return t;
}

// The form in which table ids and formal names are compared: outer blanks and letter case do not
// count, so " a1" and "A1 " give the same key. Stored and printed texts are not taken from it.
std::string key_of(const std::string& cp437) { return wp::cp437::upper(wp::trim_both(cp437)); }

Folder read_folder(const std::string& dir) {
  Folder f;
  // Lets a guest's table id be turned into a position in f.tables. It has to be filled before the
  // guests are read, since their seated households are looked up in it.
  std::map<std::string, int> table_at;  // id (upper, trimmed) -> index
  // A folder the program has not opened since the reception tables came
  // has none yet.
  if (wp::fs::exists(dir, app::table_def(app::RTABLES).file)) {
    auto t = open_checked(dir, app::RTABLES);
    for (t->go_top(); !t->eof(); t->skip(1)) {
      const std::string id = t->get(fld::T_ID).str;
      const int seats = static_cast<int>(t->get(fld::T_SEATS).num);
      // A record without a usable id or without seats is no table to plan with. Of records with
      // the same key the first counts: after "A1" with 10 seats, an "a1" with 8 is skipped.
      if (!app::is_seated(id) || seats <= 0 || table_at.count(key_of(id))) continue;
      // The size before the push is the index the new table is about to get, so these two lines
      // must stay in this order.
      table_at[key_of(id)] = static_cast<int>(f.tables.size());
      // Only trailing blanks are cut, as this text is what write_plan puts in the guest record.
      f.tables.push_back({wp::trim_right(id), seats});
    }
  }
  auto t = open_checked(dir, app::GUESTS);
  for (t->go_top(); !t->eof(); t->skip(1)) {
    const std::string id = t->get(fld::G_TBLID).str;
    app::seating::Household h;
    h.last_name = t->get(fld::G_LNAME).str;
    const std::string affil = wp::upper_ascii(t->get(fld::G_AFFIL).str);
    // A blank side stands for no affiliation; the test also keeps affil[0] from being read on an
    // empty text.
    h.side = affil.empty() ? ' ' : affil[0];
    const double n = t->get(fld::G_NUMBER).num;
    // Zero and negative numbers count as no persons, and a fraction is cut off: 2.7 becomes 2.
    h.persons = n > 0 ? static_cast<int>(n) : 0;
    if (app::is_seated(id)) {
      auto at = table_at.find(key_of(id));
      // Seated at a table without seats given: it stays, and takes none.
      if (at == table_at.end())
        h.persons = 0;
      else
        h.table = at->second;
    }
    f.households.push_back(h);
    // The record number is kept so that write_plan can go straight to this record. It is taken for
    // every record, seated or not, to keep guests in step with households.
    f.guests.push_back({t->recno(), wp::trim_right(t->get(fld::G_FNAME).str)});
  }
  return f;
}

// The keep-apart pairs, by formal name (each must name one guest).
std::vector<std::pair<int, int>> read_apart(const std::string& file, const Folder& f, Io& io, bool& ok) {
  // A bad line clears ok and the loop goes on, so one run reports every bad line of the file. The
  // function never sets ok to true; the caller does so beforehand and drops the pairs if it comes
  // back false.
  std::vector<std::pair<int, int>> pairs;
  // Keeps all indexes of a name rather than one, so that a name shared by two guests can be told
  // from a unique one and refused.
  std::map<std::string, std::vector<int>> by_name;
  for (size_t i = 0; i < f.guests.size(); ++i)
    by_name[key_of(f.guests[i].fname)].push_back(static_cast<int>(i));
  std::vector<csv::Row> rows = csv::parse(wp::fs::read_all(wp::fs::resolve(io.dir, file)));
  for (const auto& row : rows) {
    std::vector<std::string> names;
    for (const auto& cell : row.fields)
      if (!wp::trim_both(cell).empty()) names.push_back(wp::trim_both(cell));
    // Blank cells have been dropped by now, so "Smith,,Jones" still gives two names, while an
    // empty or three-name row is reported.
    if (names.size() != 2) {
      io.err << "wedding seat: " << file << ": line " << row.line << ": two formal names are needed\n";
      ok = false;
      continue;
    }
    int found[2] = {-1, -1};
    for (int k = 0; k < 2; ++k) {
      // The CSV cell is read as UTF-8 but the guest names are in code page 437, so the name is
      // converted before the lookup. Bytes that do not decode are stepped over and characters
      // without a near equivalent are left out; the messages below show the name as typed.
      std::string cp;
      size_t i = 0;
      while (i < names[static_cast<size_t>(k)].size()) {
        auto u = wp::cp437::next_utf8(names[static_cast<size_t>(k)], i);
        if (!u) {
          ++i;
          continue;
        }
        if (auto b = wp::cp437::from_unicode_or_nearest(*u)) cp.push_back(static_cast<char>(*b));
      }
      auto at = by_name.find(key_of(cp));
      if (at == by_name.end()) {
        io.err << "wedding seat: " << file << ": line " << row.line << ": no guest has the formal name "
               << names[static_cast<size_t>(k)] << "\n";
        ok = false;
      } else if (at->second.size() > 1) {
        io.err << "wedding seat: " << file << ": line " << row.line
               << ": more than one guest has the formal name " << names[static_cast<size_t>(k)] << "\n";
        ok = false;
      } else {
        found[k] = at->second.front();
      }
    }
    // A -1 left in either place means that name was already reported, so no half pair reaches the
    // planner.
    if (found[0] >= 0 && found[1] >= 0) pairs.emplace_back(found[0], found[1]);
  }
  return pairs;
}

// The plan written: the staged guest table takes the new ids, then one
// commit puts it in place.
void write_plan(const std::string& dir, const Folder& f, const app::seating::SeatPlan& plan) {
  namespace fsys = std::filesystem;
  const std::string stage = (fsys::path(dir) / app::kImportStaging).string();
  fsys::create_directory(stage);
  stage_table(dir, stage, app::GUESTS);
  {
    // The program is opened on the staging folder, not on dir, so the new ids go into the staged
    // table. The headless backend gives it a screen and keyboard without a terminal, and its clock
    // is set to the system's date.
    wp::HeadlessBackend be(false);
    be.fake_clock().set(wp::SystemClock().today());
    app::App program(be, stage);
    program.db().set_hide_deleted(true);
    app::open_table(program, app::GUESTS);
    auto& t = app::table_of(program, app::GUESTS);
    for (int h : plan.placed) {
      // The number was read from the folder's own table, so this relies on the staged table having
      // the same records in the same places.
      t.go_to(f.guests[static_cast<size_t>(h)].recno);
      // Two steps of lookup: household h gives a table index in plan.table, and that index gives
      // the id. With plan.table[4] = 2, guest 4 gets the id of f.tables[2].
      t.put(fld::G_TBLID, wp::Value::C(f.tables[static_cast<size_t>(plan.table[static_cast<size_t>(h)])].id));
    }
    // The staged file must be closed before commit_import moves it into place.
    program.db().close_all();
  }
  wp::fs::crash_point("seat:staged");
  std::vector<app::ImportMove> moves;
  add_moves(dir, stage, app::GUESTS, moves);
  app::commit_import(dir, moves);
}

std::string utf8(const std::string& cp437) { return wp::cp437::to_utf8(cp437); }

}  // namespace

int seat_command(const std::vector<std::string>& words, Io& io) {
  int status;
  auto a = read_command_line(
      io, {"seat", kUsage, {{"--dry-run", "", false}, {"--keep-apart", "", true}}, 0, ""}, words, &status);
  if (!a) return status;
  const bool dry = a->has("--dry-run");
  // A dry run only reads, so it can share the folder with other readers; a real run needs it
  // alone. The lock is held until the command returns, which keeps the record numbers read below
  // valid until they are written.
  auto lock =
      lock_folder(io, "seat", dry ? wp::fs::FolderLock::Mode::Shared : wp::fs::FolderLock::Mode::Exclusive);
  if (!lock) return Refused;
  // Comes before read_folder, because finishing an interrupted import can change the tables about
  // to be read. A dry run skips it, since it must change nothing.
  if (!dry)
    if (int st = settle_leftovers(io, "seat"); st != Done) return st;
  const std::string dir = io.dir.empty() ? "." : io.dir;

  Folder f;
  std::vector<std::pair<int, int>> apart;
  try {
    f = read_folder(dir);
    if (a->has("--keep-apart")) {
      bool ok = true;
      apart = read_apart(a->get("--keep-apart"), f, io, ok);
      if (!ok) return BadData;
    }
  } catch (const wp::FileError& e) {
    io.err << "wedding seat: " << e.what() << "\n";
    return BadData;
  } catch (const csv::CsvError& e) {
    io.err << "wedding seat: " << a->get("--keep-apart") << ": " << e.what() << "\n";
    return BadData;
  }
  // Reached both when the table file is absent and when no record in it has an id and seats.
  if (f.tables.empty()) {
    io.err << "wedding seat: no reception table has seats (rtables.dbf): give them with the SEATING menu or "
              "wedding import tables\n";
    return BadData;
  }
  // Keep-apart pairs already at one table are the user's own doing: said,
  // and left as they are.
  for (const auto& [x, y] : apart) {
    const int tx = f.households[static_cast<size_t>(x)].table,
              ty = f.households[static_cast<size_t>(y)].table;
    // The test for tx >= 0 comes first because two households without a table would otherwise
    // compare as equal.
    if (tx >= 0 && tx == ty)
      io.err << "wedding seat: " << utf8(f.guests[static_cast<size_t>(x)].fname) << " and "
             << utf8(f.guests[static_cast<size_t>(y)].fname) << " already sit at "
             << utf8(f.tables[static_cast<size_t>(tx)].id) << "\n";
  }

  const app::seating::SeatPlan plan = app::seating::plan_seating(f.households, f.tables, apart);
  if (dry) {
    for (int h : plan.placed)
      io.out << utf8(f.tables[static_cast<size_t>(plan.table[static_cast<size_t>(h)])].id) << "\t"
             << utf8(f.guests[static_cast<size_t>(h)].fname) << "\t"
             << f.households[static_cast<size_t>(h)].persons << "\n";
  } else if (!plan.placed.empty()) {
    try {
      write_plan(dir, f, plan);
    } catch (const std::exception& e) {
      // The list of moves decides what a failure means. If it exists, the commit had begun and
      // will be finished later, so the plan must not be reported as lost; if not, the staging is
      // cleared away.
      if (wp::fs::exists(dir + "/" + app::kImportStaging, app::kImportMoves)) {
        io.err << "wedding seat: " << e.what()
               << "; the plan goes in at the next start of the wedding planner or the next import\n";
        return BadData;
      }
      try {
        // A second failure here is swallowed, so that the user sees the error that stopped the
        // plan.
        app::settle_import(dir);
      } catch (const std::exception&) {
      }
      io.err << "wedding seat: " << e.what() << "; nothing was changed\n";
      return BadData;
    }
  }
  // A set, so a table shared by several households counts once: entries 0, 0, 2 and -1 make two
  // tables used.
  std::set<int> used;
  for (int t : plan.table)
    if (t >= 0) used.insert(t);
  io.out << (dry ? "would place " : "placed ") << plan.placed.size()
         << (plan.placed.size() == 1 ? " household, " : " households, ") << plan.persons_placed
         << (plan.persons_placed == 1 ? " person" : " persons") << "; " << used.size() << " of "
         << f.tables.size() << " tables used\n";
  // Households that fit nowhere are listed but are no error; the command still ends with Done.
  for (int h : plan.nowhere)
    io.out << "fits nowhere: " << utf8(f.guests[static_cast<size_t>(h)].fname) << " ("
           << f.households[static_cast<size_t>(h)].persons << ")\n";
  return Done;
}

}  // namespace cli

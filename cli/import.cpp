// wedding import TABLE FILE [--ignore-unknown] [--allow-duplicates]: the
// rows of a CSV file appended to a table, all of them or none.
//
// Every row is checked first.  The records are then added the way the
// forms add them, each with its form's new-record values (and a wedding
// party member with its guest copy), to copies of the tables in a
// staging folder.  Once they are whole on the disk a note in that folder
// names the files that take the tables' places, and they are moved in.  A
// death before the note leaves the tables as they were; after it, the next
// start of the program or the next import moves in what is still staged,
// so that the two tables of a party import change together (data/steps).
// Either removes the staging folder.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/csv.h"
#include "cli/interchange.h"
#include "core/app.h"
#include "costs/costs.h"
#include "data/fields.h"
#include "data/openers.h"
#include "data/payments.h"
#include "data/steps.h"
#include "dates/dates.h"
#include "db/index.h"
#include "db/table.h"
#include "guests/guests.h"
#include "input/field_editor.h"
#include "labels/custom.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/date.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"
#include "term/headless.h"
#include "wparty/wparty.h"

namespace fld = app::fld;

namespace cli {
namespace {

constexpr const char* kUsage =
    "usage: wedding import TABLE FILE [--ignore-unknown] [--allow-duplicates]\n"
    "Appends the rows of the CSV file FILE (\"-\" for standard input) to TABLE\n"
    "(guests, party, costs, dates or custom).  The header row names the fields, in\n"
    "any order and ignoring case; fields it leaves out get the values a new record\n"
    "gets on the form.  Nothing is written when any row is bad.\n"
    "  --ignore-unknown    ignore columns that are not fields of the table\n"
    "  --allow-duplicates  add a guest or party member already in the table\n";

const app::RecordFlow& flow_of(app::TableId id) {
  switch (id) {
    case app::GUESTS: return app::guest_flow();
    case app::WPARTY: return app::wparty_flow();
    case app::COSTS: return app::costs_flow();
    case app::DATES: return app::date_flow();
    default: return app::custom_flow();
  }
}

bool by_names(app::TableId id) { return id == app::GUESTS || id == app::WPARTY; }

// --- values ------------------------------------------------------------------

struct Bad {
  std::string reason;
};

// UTF-8 text as code page 437 letters, the ones it lacks as their nearest
// letter.  Line breaks are kept (as CR LF) only when `lines` is set.
std::string to_cp437(const std::string& s, bool lines) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\r' || c == '\n') {
      if (!lines) throw Bad{"a line break in a one-line field"};
      if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      out += "\r\n";
      ++i;
      continue;
    }
    if (c == '\t') {
      out += lines ? '\t' : ' ';
      ++i;
      continue;
    }
    auto next = wp::cp437::next_utf8(s, i);
    if (!next) throw Bad{"not UTF-8 text"};
    const char32_t u = *next;
    if (u < 0x20 || u == 0x7F) throw Bad{"a control character"};
    auto b = wp::cp437::from_unicode_or_nearest(u);
    if (!b) {
      std::string ch;
      wp::cp437::append_utf8(ch, u);
      throw Bad{"the character " + ch + " has no letter in the program's code page"};
    }
    out += static_cast<char>(*b);
  }
  return out;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int32_t parse_date(const std::string& s) {
  int y = 0, m = 0, d = 0;
  auto num = [](std::string_view p) { return std::atoi(std::string(p).c_str()); };
  if (s.size() == 10 && s[4] == '-' && s[7] == '-' && all_digits(s.substr(0, 4)) &&
      all_digits(s.substr(5, 2)) && all_digits(s.substr(8, 2))) {
    y = num(s.substr(0, 4)), m = num(s.substr(5, 2)), d = num(s.substr(8, 2));
  } else {
    auto a = s.find('/'), b = s.rfind('/');
    if (a == std::string::npos || a == b) throw Bad{"not a date (YYYY-MM-DD or mm/dd/yyyy): " + s};
    std::string_view sm(s.data(), a), sd(s.data() + a + 1, b - a - 1), sy(s.data() + b + 1, s.size() - b - 1);
    if (!all_digits(sm) || !all_digits(sd) || sy.size() != 4 || !all_digits(sy) || sm.size() > 2 || sd.size() > 2)
      throw Bad{"not a date (YYYY-MM-DD or mm/dd/yyyy): " + s};
    m = num(sm), d = num(sd), y = num(sy);
  }
  int32_t jd = wp::date::valid(y, m, d) ? wp::date::from_ymd(y, m, d) : 0;
  if (jd == 0) throw Bad{"not a date: " + s};
  return jd;
}

bool parse_logical(const std::string& s) {
  std::string w = wp::upper_ascii(s);
  for (const char* t : {"Y", "T", "YES", "TRUE", "1"})
    if (w == t) return true;
  for (const char* f : {"N", "F", "NO", "FALSE", "0"})
    if (w == f) return false;
  throw Bad{"not a logical (Y/N, T/F, yes/no, true/false, 1/0): " + s};
}

double parse_number(std::string s, const wp::db::FieldDef& f, char decimal_comma) {
  if (decimal_comma && s.find('.') == std::string::npos)
    for (char& c : s)
      if (c == ',') c = '.';
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  size_t int_start = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  size_t int_digits = i - int_start, frac_digits = 0;
  if (i < s.size() && s[i] == '.') {
    size_t start = ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    frac_digits = i - start;
    // "2.0" fits a whole-number field: only the digits that count.
    while (frac_digits > 0 && s[start + frac_digits - 1] == '0') --frac_digits;
  }
  if (i != s.size() || int_digits + frac_digits == 0) throw Bad{"not a number: " + s};
  if (static_cast<int>(frac_digits) > f.decimals)
    throw Bad{"more decimals than the field's " + std::to_string(f.decimals) + ": " + s};
  double v = std::strtod(s.c_str(), nullptr);
  if (wp::str_num(v, f.width, f.decimals).find('*') != std::string::npos)
    throw Bad{"too large for the field (" + std::to_string(f.width) + " wide): " + s};
  return v;
}

// The template of a form picture (what follows the "@..." function part).
std::string template_of(const std::string& picture) {
  if (picture.empty() || picture[0] != '@') return picture;
  auto blank = picture.find(' ');
  return blank == std::string::npos ? "" : picture.substr(blank + 1);
}

// A number against the form's mask ("$99999.99"): the digits before and
// after the decimal point, a minus sign taking one of the former.
void check_number_mask(double v, const std::string& cell, const std::string& picture) {
  std::string t = template_of(picture);
  if (t.empty()) return;
  size_t dot = t.find('.');
  auto positions = [&](size_t from, size_t to) {
    int n = 0;
    for (size_t i = from; i < to && i < t.size(); ++i)
      if (t[i] == '9' || t[i] == '#') ++n;
    return n;
  };
  int before = positions(0, dot == std::string::npos ? t.size() : dot);
  std::string whole = wp::int_text(static_cast<long long>(std::fabs(v)));
  int need = static_cast<int>(whole == "0" ? 1 : whole.size()) + (v < 0 ? 1 : 0);
  if (need > before) throw Bad{"does not fit the form's mask " + picture + ": " + cell};
}

// A text typed into the form's field, character by character, the way the
// form's field editor takes it: the mask's own characters (and blanks) in
// the value may stand where the mask has them or be left out; any other
// character the mask refuses makes the value bad.  "6175551234" and
// "(617)555-1234" both give "(617)555-1234".
std::string fit_text_mask(const std::string& text, const wp::db::FieldDef& f, const std::string& picture) {
  wi::Field field;
  field.picture = picture;
  field.type = 'C';
  field.width = f.width;
  field.get = [] { return wp::Value::C(""); };
  field.set = [](const wp::Value&) {};
  wi::FieldEditor ed(field, true);
  ed.focus();
  std::string t = template_of(picture);
  for (char c : text) {
    auto r = ed.type_char(static_cast<uint8_t>(c), false);
    if (r == wi::FieldEditor::Result::Refused) {
      if (c == ' ' || (!t.empty() && t.find(c) != std::string::npos && std::string("9#ANX!LY").find(c) == std::string::npos))
        continue;
      throw Bad{"does not fit the form's mask " + picture + ": " + wp::cp437::to_utf8(text)};
    }
  }
  return ed.value().str;
}

wp::Value parse_value(const std::string& cell, const wp::db::FieldDef& f, char decimal_comma,
                      const std::string& picture) {
  std::string s = f.type == 'M' ? cell : wp::trim_both(cell);
  switch (f.type) {
    case 'D': return wp::Value::D(s.empty() ? 0 : parse_date(s));
    case 'L': return wp::Value::L(s.empty() ? false : parse_logical(s));
    case 'N': {
      if (s.empty()) return wp::Value::N(0);
      double v = parse_number(s, f, decimal_comma);
      check_number_mask(v, s, picture);
      return wp::Value::N(v);
    }
    case 'M': return wp::Value::C(to_cp437(s, true));
    default: {
      std::string t = wp::trim_right(to_cp437(cell, false));
      if (!picture.empty() && !wp::trim_both(t).empty()) t = wp::trim_right(fit_text_mask(wp::trim_both(t), f, picture));
      if (static_cast<int>(t.size()) > f.width)
        throw Bad{"wider than the field (" + std::to_string(t.size()) + " characters, the field holds " +
                  std::to_string(f.width) + ")"};
      return wp::Value::C(t);
    }
  }
}

// --- the import ----------------------------------------------------------------

using Values = std::vector<std::pair<std::string, wp::Value>>;

struct Plan {
  std::vector<Values> records;  // rows to add, each the fields it gives
  int skipped = 0;
};

std::string read_input(const std::string& file) {
  if (file == "-") {
    std::ostringstream s;
    s << std::cin.rdbuf();
    return s.str();
  }
  return wp::fs::read_all(file);
}

void fsync_path(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw wp::FileError("Open error", path, 2);
  int rc = ::fsync(fd);
  ::close(fd);
  if (rc != 0) throw wp::FileError("Write error", path, 29);
}

// The table's files (and index files) copied into the staging folder.
void stage_table(const std::string& dir, const std::string& stage, app::TableId id) {
  namespace fsys = std::filesystem;
  const app::TableDef& def = app::table_def(id);
  wp::db::recover_replace(wp::fs::resolve(dir, def.file));
  fsys::copy_file(wp::fs::resolve(dir, def.file), stage + "/" + def.file);
  if (!def.memo.empty() && wp::fs::exists(dir, def.memo))
    fsys::copy_file(wp::fs::resolve(dir, def.memo), stage + "/" + def.memo);
}

// The moves that put a staged table's files in the places of the data
// folder's (its memo before the table, then the backup of a table saved in
// another code page and the index files), each staged file on the disk.
void add_moves(const std::string& dir, const std::string& stage, app::TableId id,
               std::vector<app::ImportMove>& moves) {
  const app::TableDef& def = app::table_def(id);
  auto name_of = [](const std::string& path) { return std::filesystem::path(path).filename().string(); };
  auto move = [&](const std::string& staged, const std::string& target) {
    std::string path = wp::fs::resolve(stage, staged);
    fsync_path(path);
    moves.push_back({name_of(path), name_of(target)});
  };
  const std::string target = wp::fs::resolve(dir, def.file);
  if (!def.memo.empty() && wp::fs::exists(stage, def.memo)) move(def.memo, wp::db::memo_path_for(target));
  // A table saved in another code page was stored anew in code page 437
  // by its first write, and a table without the fields added to its
  // definition since got them; its original files, kept as its backup, go
  // along.
  for (const char* ext : {".bkf", ".bkt"}) {
    std::string name = def.file.substr(0, def.file.size() - 4) + ext;
    if (wp::fs::exists(stage, name)) move(name, wp::fs::resolve(dir, name));
  }
  move(def.file, target);
  // The index files built beside the staged table hold every record: they
  // take the place of the old ones (the program rebuilds them at its next
  // start in any case).
  for (const auto& ix : def.indexes) {
    std::string name = ix.file + wp::db::idx::kExtension;
    if (wp::fs::exists(stage, name)) move(name, wp::fs::resolve(dir, name));
  }
}

// What a death left behind is settled before the tables are read, as the
// program's start settles it: an import's staging folder (finished when
// its note was written, else removed), an interrupted table replacement,
// and the steps of the program noted in its journal, whose checks count on
// nothing else having changed the tables.  Refused when it cannot be done.
int settle_leftovers(Io& io) {
  const std::string dir = io.dir.empty() ? "." : io.dir;
  try {
    app::settle_import(dir);
    wp::db::clean_stale_files(dir);
  } catch (const wp::FileError& e) {
    io.err << "wedding import: " << e.what() << "\n";
    return Refused;
  }
  if (!wp::fs::exists(dir, app::kStepsFile)) return Done;
  try {
    wp::HeadlessBackend be(false);
    be.fake_clock().set(wp::SystemClock().today());
    app::App program(be, dir);
    program.db().set_hide_deleted(true);
    app::recover_steps(program);
    program.db().close_all();
  } catch (...) {
    // A damaged journal or a failing file: the program's start shows it.
  }
  if (wp::fs::exists(dir, app::kStepsFile)) {
    io.err << "wedding import: a step the wedding planner was taking when it was stopped could not be "
              "finished ("
           << app::kStepsFile << "); start the wedding planner on " << dir << " once, then import again\n";
    return Refused;
  }
  return Done;
}

void add_records(const std::string& stage, app::TableId id, const Plan& plan) {
  wp::HeadlessBackend be(false);
  be.fake_clock().set(wp::SystemClock().today());
  app::App program(be, stage);
  program.db().set_hide_deleted(true);
  const app::RecordFlow& flow = flow_of(id);
  app::open_table(program, id);
  for (const Values& given : plan.records) {
    // The form's new-record values, then the file's.
    std::map<std::string, wp::Value> merged;
    for (const auto& [k, v] : flow.new_values) merged[k] = v;
    if (flow.pass.fresh_values)
      for (const auto& [k, v] : flow.pass.fresh_values(program)) merged[k] = v;
    for (const auto& [k, v] : given) merged[k] = v;
    Values values(merged.begin(), merged.end());
    // The staged copy is thrown away whole when anything fails, so the
    // records need not reach the disk one by one: the copy is flushed
    // once, when it is closed.
    wp::db::Table& t = app::table_of(program, id);
    t.append_blank();
    for (const auto& [name, v] : values) t.put(name, v);
    // A member's guest copy, as the party's add form makes it.
    if (flow.after_add) flow.after_add(program);
  }
  program.db().close_all();
}

// The names the table already holds, for the duplicate check.
std::set<std::pair<std::string, std::string>> names_in(wp::db::Table& t) {
  std::set<std::pair<std::string, std::string>> out;
  t.set_hide_deleted(true);
  for (t.go_top(); !t.eof(); t.skip(1))
    out.emplace(wp::trim_right(t.get(fld::G_LNAME).str), wp::trim_right(t.get(fld::G_FNAME).str));
  return out;
}

}  // namespace

int import_command(const std::vector<std::string>& words, Io& io) {
  int status;
  auto a = read_command_line(io,
                             {"import", kUsage,
                              {{"--ignore-unknown", "", false}, {"--allow-duplicates", "", false}},
                              2, "name a table and a file"},
                             words, &status);
  if (!a) return status;
  auto id = table_argument(io, "import", a->positional[0]);
  if (!id) return Refused;
  const std::string& file = a->positional[1];
  auto lock = lock_folder(io, "import", wp::fs::FolderLock::Mode::Exclusive);
  if (!lock) return Refused;
  if (int st = settle_leftovers(io); st != Done) return st;
  const app::TableDef& def = app::table_def(*id);
  const char* tname = table_name(*id);

  std::vector<csv::Row> rows;
  char sep = ',';
  try {
    std::string text = read_input(file);
    sep = csv::separator_of(text);
    rows = csv::parse(text);
  } catch (const wp::FileError& e) {
    io.err << "wedding import: " << e.what() << "\n";
    return BadData;
  } catch (const csv::CsvError& e) {
    io.err << "wedding import: " << file << ": " << e.what() << "\n";
    return BadData;
  }
  if (rows.empty()) {
    io.err << "wedding import: " << file << ": no header row\n";
    return BadData;
  }

  Plan plan;
  int bad_rows = 0;
  try {
    std::vector<wp::db::FieldDef> fields;
    std::set<std::pair<std::string, std::string>> names;
    {
      auto t = wp::db::Table::open(wp::fs::resolve(io.dir, def.file), false);
      fields = t->fields();
      if (by_names(*id)) names = names_in(*t);
      t->close();
    }
    if (std::string wrong = app::field_mismatch(def, fields, app::Appended::MayLack); !wrong.empty()) {
      io.err << "wedding import: " << def.file << ": " << wrong << "; nothing was added to the " << tname
             << " table\n";
      return BadData;
    }
    // A table without the fields added to its definition since gets them
    // when its staged copy is opened (open_table): its columns are taken.
    for (const auto& f : app::missing_appended(def, fields)) fields.push_back(f);
    // Columns: the field each one fills, or -1 for an ignored one.
    std::vector<int> column_field;
    std::vector<std::string> unknown;
    std::set<int> seen;
    for (size_t col = 0; col < rows[0].fields.size(); ++col) {
      const std::string& h = rows[0].fields[col];
      std::string name = wp::upper_ascii(wp::trim_both(h));
      if (name.empty()) {
        // A column without a name and without values (the separator a
        // spreadsheet leaves at the end of its lines) is no column.
        bool empty = true;
        for (size_t r = 1; r < rows.size() && empty; ++r)
          empty = col >= rows[r].fields.size() || wp::trim_both(rows[r].fields[col]).empty();
        if (!empty) unknown.push_back("(column " + std::to_string(col + 1) + ", without a name)");
        column_field.push_back(-1);
        continue;
      }
      int found = -1;
      for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name) found = static_cast<int>(i);
      if (found < 0) unknown.push_back(h);
      else if (!seen.insert(found).second) {
        io.err << "wedding import: " << file << ": line " << rows[0].line << ": the column " << h
               << " is named twice\n";
        return BadData;
      }
      column_field.push_back(found);
    }
    if (!unknown.empty() && !a->has("--ignore-unknown")) {
      io.err << "wedding import: " << file << ": line " << rows[0].line << ": no such field in the " << tname
             << " table:";
      for (const auto& u : unknown) io.err << " " << u;
      io.err << " (--ignore-unknown leaves them out)\n";
      return BadData;
    }
    const char decimal_comma = sep == ';' ? ',' : 0;
    // The masks of the form's fields: a value is taken only as the form
    // would take it.
    std::map<std::string, std::string> pictures;
    for (const auto& ff : flow_of(*id).add_form.fields)
      if (!ff.picture.empty()) pictures[ff.field] = ff.picture;
    if (*id == app::COSTS) pictures.insert(app::payment_pictures().begin(), app::payment_pictures().end());
    for (size_t r = 1; r < rows.size(); ++r) {
      const csv::Row& row = rows[r];
      bool ok = true;
      auto bad = [&](const std::string& column, const std::string& why) {
        io.err << "wedding import: " << file << ": line " << row.line << (column.empty() ? "" : ", column ")
               << column << ": " << why << "\n";
        ok = false;
      };
      if (row.fields.size() > column_field.size()) bad("", "more values than the header row has columns");
      Values values;
      for (size_t c = 0; c < row.fields.size() && c < column_field.size(); ++c) {
        if (column_field[c] < 0) continue;
        const auto& f = fields[static_cast<size_t>(column_field[c])];
        try {
          values.emplace_back(f.name, parse_value(row.fields[c], f, decimal_comma, pictures[f.name]));
        } catch (const Bad& b) {
          bad(f.name, b.reason);
        }
      }
      auto given = [&](const char* name) -> std::string {
        for (const auto& [k, v] : values)
          if (k == name) return v.str;
        return "";
      };
      if (ok && def.indexes.front().key.find("g_lname") != std::string::npos &&
          (wp::text_empty(given(fld::G_LNAME)) || wp::text_empty(given(fld::G_FNAME))))
        bad("", "a last name and a formal name are needed (G_LNAME, G_FNAME)");
      if (ok && *id == app::COSTS && wp::text_empty(given(fld::C_ITEM)))
        bad("", "an item is needed (C_ITEM)");
      if (ok && *id == app::DATES)
        for (const auto& [k, v] : values)
          if (k == fld::D_DATE && v.date == 0) bad(fld::D_DATE, "a date is needed");
      if (!ok) {
        ++bad_rows;
        continue;
      }
      if (by_names(*id) && !a->has("--allow-duplicates")) {
        std::pair<std::string, std::string> key{given(fld::G_LNAME), given(fld::G_FNAME)};
        if (!names.insert(key).second) {
          io.err << "wedding import: " << file << ": line " << row.line << ": skipped, already in the " << tname
                 << " table: " << wp::cp437::to_utf8(key.first) << ", " << wp::cp437::to_utf8(key.second)
                 << "\n";
          ++plan.skipped;
          continue;
        }
      }
      plan.records.push_back(std::move(values));
    }
  } catch (const wp::FileError& e) {
    io.err << "wedding import: " << e.what() << "\n";
    return BadData;
  }
  if (bad_rows) {
    io.err << "wedding import: " << bad_rows << (bad_rows == 1 ? " bad row" : " bad rows")
           << ": nothing was added to the " << tname << " table\n";
    return BadData;
  }

  if (!plan.records.empty()) {
    namespace fsys = std::filesystem;
    const std::string dir = io.dir.empty() ? "." : io.dir;
    const std::string stage = (fsys::path(dir) / app::kImportStaging).string();
    try {
      fsys::create_directory(stage);
      // The party's guest copies go to the guest list: it is staged too,
      // and both tables take their new files in one step.
      std::vector<app::TableId> staged = {*id};
      if (*id == app::WPARTY) staged.insert(staged.begin(), app::GUESTS);
      for (auto t : staged) stage_table(dir, stage, t);
      add_records(stage, *id, plan);
      wp::fs::crash_point("import:added");
      std::vector<app::ImportMove> moves;
      for (auto t : staged) add_moves(dir, stage, t, moves);
      app::commit_import(dir, moves);
    } catch (const std::exception& e) {
      if (wp::fs::exists(stage, app::kImportMoves)) {
        // The import is noted whole: what is still staged goes in at the
        // next start of the program or the next import.
        io.err << "wedding import: " << e.what() << "; the " << tname
               << " table gets the records at the next start of the wedding planner or the next import\n";
        return BadData;
      }
      try {
        app::settle_import(dir);
      } catch (const std::exception&) {
      }
      io.err << "wedding import: " << e.what() << "; nothing was added to the " << tname << " table\n";
      return BadData;
    }
  }
  io.out << plan.records.size() << (plan.records.size() == 1 ? " record" : " records") << " added, "
         << plan.skipped << " skipped, table " << tname << "\n";
  return Done;
}

}  // namespace cli

// wedding import TABLE FILE [--ignore-unknown] [--allow-duplicates]: the
// rows of a CSV file appended to a table, all of them or none.
//
// Every row is checked first, each by itself (check_row): its cells read
// as the forms would take them.  The records are then added the way the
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

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <ostream>
#include <set>

#include "cli/args.h"
#include "cli/cmdfiles.h"
#include "cli/columns.h"
#include "cli/commands.h"
#include "cli/csv.h"
#include "cli/interchange.h"
#include "core/app.h"
#include "data/fields.h"
#include "data/openers.h"
#include "data/snapshots.h"
#include "data/steps.h"
#include "seating/rtables.h"
#include "db/index.h"
#include "db/table.h"
#include "input/field_editor.h"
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
    "       wedding import TABLE --columns\n"
    "       wedding import all DIR\n"
    "Appends the rows of the CSV file FILE (\"-\" for standard input; UTF-8, as a\n"
    "spreadsheet saves \"CSV UTF-8\", commas or semicolons) to TABLE (guests, party,\n"
    "costs, dates, custom, tables or persons).  The header row names the columns,\n"
    "in any order, by the labels the forms show (LAST NAME, FORMAL NAME(S), HOME\n"
    "PHONE #, ...) or by the field names (G_LNAME, ...), ignoring case, blanks and\n"
    "punctuation; fields it leaves out get the values a new record gets on the\n"
    "form.  Values are taken as the forms take them.  Nothing is written when any\n"
    "row is bad.  `all` reads\n"
    "what `wedding export all -o DIR` wrote into a folder whose tables are empty.\n"
    "A table id already among the tables is skipped.\n"
    "  --columns           list the headers each field is taken under, what it\n"
    "                      holds and an example\n"
    "  --ignore-unknown    ignore columns that are not fields of the table\n"
    "  --allow-duplicates  add a guest or party member already in the table\n";

bool by_names(app::TableId id) { return id == app::GUESTS || id == app::WPARTY; }

// --- values ------------------------------------------------------------------

struct Bad {
  std::string reason;
};

// A cell's text for a message: control characters (which could drive the
// terminal) and bytes that are no UTF-8 shown as \xNN, and long texts cut.
std::string shown(std::string_view cell) {
  std::string out;
  for (size_t i = 0; i < cell.size() && out.size() < 60;) {
    size_t at = i;
    auto u = wp::cp437::next_utf8(cell, i);
    if (!u || *u < 0x20 || *u == 0x7F || (*u >= 0x80 && *u < 0xA0)) {
      static const char* hex = "0123456789ABCDEF";
      unsigned char c = static_cast<unsigned char>(cell[at]);
      out += std::string("\\x") + hex[c >> 4] + hex[c & 15];
      i = at + 1;
      continue;
    }
    out.append(cell.substr(at, i - at));
  }
  if (out.size() >= 60) out += "...";
  return out;
}

// UTF-8 text as code page 437 letters: composed first, so that a letter
// the code page has keeps its marks, then each character it lacks as its
// nearest text (ễ as ê, ạ as a, ’ as ', … as ...), marks left over
// dropped.  A memo keeps its line breaks as the file writes them and its
// tabs; a one-line field takes a tab as a blank and refuses line breaks.
std::string to_cp437(const std::string& s, bool lines) {
  auto points = wp::cp437::composed_utf8(s);
  if (!points) throw Bad{"not UTF-8 text: " + shown(s)};
  std::string out;
  for (char32_t u : *points) {
    if (u == '\r' || u == '\n') {
      if (!lines) throw Bad{"a line break in a one-line field"};
      out += static_cast<char>(u);
      continue;
    }
    if (u == '\t') {
      out += lines ? '\t' : ' ';
      continue;
    }
    if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
      throw Bad{"a control character (code " + std::to_string(static_cast<unsigned>(u)) + ")"};
    if (wp::cp437::is_mark(u)) continue;
    std::string t = wp::cp437::nearest_text(u);
    if (t.empty()) {
      std::string ch;
      wp::cp437::append_utf8(ch, u);
      throw Bad{"the character " + ch + " has no letter in the program's code page"};
    }
    out += t;
  }
  return out;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// YYYY-MM-DD, or as the form takes a date: mm/dd/yyyy, a two-digit year
// being 20yy.
int32_t parse_date(const std::string& s) {
  int y = 0, m = 0, d = 0;
  auto num = [](std::string_view p) { return std::atoi(std::string(p).c_str()); };
  const std::string form = "not a date (YYYY-MM-DD, mm/dd/yyyy or mm/dd/yy): " + shown(s);
  if (s.size() == 10 && s[4] == '-' && s[7] == '-' && all_digits(s.substr(0, 4)) &&
      all_digits(s.substr(5, 2)) && all_digits(s.substr(8, 2))) {
    y = num(s.substr(0, 4)), m = num(s.substr(5, 2)), d = num(s.substr(8, 2));
  } else {
    auto a = s.find('/'), b = s.rfind('/');
    if (a == std::string::npos || a == b) throw Bad{form};
    std::string_view sm(s.data(), a), sd(s.data() + a + 1, b - a - 1), sy(s.data() + b + 1, s.size() - b - 1);
    if (!all_digits(sm) || !all_digits(sd) || !all_digits(sy) || (sy.size() != 4 && sy.size() != 2) ||
        sm.size() > 2 || sd.size() > 2)
      throw Bad{form};
    m = num(sm), d = num(sd), y = num(sy);
    if (sy.size() == 2) y += 2000;
  }
  int32_t jd = wp::date::valid(y, m, d) ? wp::date::from_ymd(y, m, d) : 0;
  if (jd == 0) throw Bad{"not a date: " + shown(s)};
  return jd;
}

bool parse_logical(const std::string& s) {
  std::string w = wp::upper_ascii(s);
  for (const char* t : {"Y", "T", "YES", "TRUE", "1"})
    if (w == t) return true;
  for (const char* f : {"N", "F", "NO", "FALSE", "0"})
    if (w == f) return false;
  throw Bad{"not a logical (Y/N, T/F, yes/no, true/false, 1/0): " + shown(s)};
}

// Digits grouped by thousands marks ("1.250.000"): the digits, or nothing
// when the groups are not of three.
std::optional<std::string> ungrouped(std::string_view whole, char mark) {
  std::string out;
  size_t group = 0;
  bool first = true;
  for (char c : whole) {
    if (c == mark) {
      if ((first && (group == 0 || group > 3)) || (!first && group != 3)) return std::nullopt;
      first = false;
      group = 0;
      continue;
    }
    out += c;
    ++group;
  }
  if (!first && group != 3) return std::nullopt;
  return out;
}

// A number as a spreadsheet writes it.  In a comma file the decimal mark
// is a point and commas may group thousands ("1,250.00"); in a semicolon
// file (a locale whose decimal mark is a comma) the decimal mark is a
// comma and points may group thousands ("1.250,00").  There a point
// followed by exactly three digits ("1.250") could be either: refused.
double parse_number(const std::string& cell, const wp::db::FieldDef& f, char separator) {
  std::string s = cell;
  const char decimal = separator == ';' && s.find(',') != std::string::npos ? ',' : '.';
  const char thousands = decimal == ',' ? '.' : ',';
  if (separator == ';' && decimal == '.') {
    size_t dot = s.find('.');
    if (dot != std::string::npos && s.find('.', dot + 1) == std::string::npos && s.size() - dot - 1 == 3 &&
        all_digits(s.substr(dot + 1)))
      throw Bad{shown(cell) + " is ambiguous in a semicolon file (a thousands point or a decimal point?): "
                "write it without the point, or with a decimal comma"};
    // Several points can only group thousands.
    if (dot != std::string::npos && s.find('.', dot + 1) != std::string::npos) {
      size_t sign = s[0] == '-' || s[0] == '+' ? 1 : 0;
      auto digits = ungrouped(std::string_view(s).substr(sign), '.');
      if (!digits) throw Bad{"not a number: " + shown(cell)};
      s = s.substr(0, sign) + *digits;
    }
  } else {
    size_t sign = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
    size_t point = s.find(decimal);
    std::string whole = s.substr(sign, point == std::string::npos ? std::string::npos : point - sign);
    if (whole.find(thousands) != std::string::npos) {
      auto digits = ungrouped(whole, thousands);
      if (!digits) throw Bad{"not a number: " + shown(cell)};
      whole = *digits;
    }
    std::string frac = point == std::string::npos ? "" : "." + s.substr(point + 1);
    s = s.substr(0, sign) + whole + frac;
  }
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
  if (i != s.size() || int_digits + frac_digits == 0) throw Bad{"not a number: " + shown(cell)};
  if (static_cast<int>(frac_digits) > f.decimals)
    throw Bad{"more decimals than the field's " + std::to_string(f.decimals) + ": " + shown(cell)};
  double v = std::strtod(s.c_str(), nullptr);
  if (wp::str_num(v, f.width, f.decimals).find('*') != std::string::npos)
    throw Bad{"too large for the field (" + std::to_string(f.width) + " wide): " + shown(cell)};
  return v;
}

// The template of a form picture (what follows the "@..." function part).
std::string template_of(const std::string& picture) {
  if (picture.empty() || picture[0] != '@') return picture;
  auto blank = picture.find(' ');
  return blank == std::string::npos ? "" : picture.substr(blank + 1);
}

// A number against the form's mask ("$99999.99"): the digits before the
// decimal point, and a sign only where the mask takes one (a '#').
void check_number_mask(double v, const std::string& cell, const std::string& picture) {
  std::string t = template_of(picture);
  if (t.empty()) return;
  if (v < 0 && t.find('#') == std::string::npos)
    throw Bad{"the form's mask " + picture + " takes no sign: " + shown(cell)};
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
  if (need > before) throw Bad{"does not fit the form's mask " + picture + ": " + shown(cell)};
}

// A text typed into the form's field, character by character, the way the
// form's field editor takes it: the mask's own characters (and blanks) in
// the value may stand where the mask has them or be left out; any other
// character the mask refuses makes the value bad.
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
      throw Bad{"does not fit the form's mask " + picture + ": " + shown(wp::cp437::to_utf8(text))};
    }
  }
  return ed.value().str;
}

constexpr const char* kPhoneMask = "(999)999-9999";

// A North American phone number as people write it (6175551234,
// 617-555-1234, 617.555.1234, 617 555 1234, (617) 555-1234,
// +1 617 555 1234, 1-617-555-1234): its ten digits.
std::string phone_digits(const std::string& s) {
  std::string digits;
  for (char c : s) {
    if (c >= '0' && c <= '9') digits += c;
    else if (std::string_view(" .-()/+").find(c) == std::string_view::npos)
      throw Bad{"does not fit the form's mask " + std::string(kPhoneMask) + ": " + shown(s)};
  }
  const bool plus = !s.empty() && s[0] == '+';
  if ((plus || digits.size() == 11) && !digits.empty() && digits[0] == '1') digits.erase(0, 1);
  else if (plus)
    throw Bad{"the field holds ten-digit North American numbers; " + shown(s) + " is another country's"};
  if (digits.size() < 10) throw Bad{"a phone needs ten digits: " + shown(s)};
  if (digits.size() > 10) throw Bad{"the field holds ten-digit North American numbers: " + shown(s)};
  return digits;
}

// B or G, and the words for them.
std::string affiliation(const std::string& s) {
  std::string w = header_key(s);
  if (w == "B" || w == "BRIDE" || w == "BRIDES" || w == "BRIDESSIDE") return "B";
  if (w == "G" || w == "GROOM" || w == "GROOMS" || w == "GROOMSSIDE") return "G";
  throw Bad{"B for the bride's side or G for the groom's: " + shown(s)};
}

// How the cells of one file are read.
struct Reading {
  char separator = ',';
};

wp::Value parse_value(const std::string& raw, const wp::db::FieldDef& f, const Reading& how,
                      const std::string& picture) {
  // A text that export guarded against formulas comes back without the
  // guard's apostrophe.
  const std::string cell = f.type == 'C' || f.type == 'M' ? unguarded(raw) : raw;
  std::string s = f.type == 'M' ? cell : wp::trim_both(cell);
  switch (f.type) {
    case 'D': return wp::Value::D(s.empty() ? 0 : parse_date(s));
    case 'L': return wp::Value::L(s.empty() ? false : parse_logical(s));
    case 'N': {
      if (s.empty()) return wp::Value::N(0);
      double v = parse_number(s, f, how.separator);
      check_number_mask(v, s, picture);
      return wp::Value::N(v);
    }
    case 'M': return wp::Value::C(to_cp437(s, true));
    default: {
      std::string t = wp::trim_right(to_cp437(cell, false));
      if (!wp::trim_both(t).empty()) {
        if (f.name == fld::G_AFFIL) t = affiliation(t);
        else if (picture == kPhoneMask) t = fit_text_mask(phone_digits(wp::trim_both(t)), f, picture);
        else if (!picture.empty()) t = wp::trim_right(fit_text_mask(wp::trim_both(t), f, picture));
      }
      if (static_cast<int>(t.size()) > f.width)
        throw Bad{"wider than the field (" + std::to_string(t.size()) + " characters, the field holds " +
                  std::to_string(f.width) + ")"};
      return wp::Value::C(t);
    }
  }
}

// --- the file ------------------------------------------------------------------

// A file that is no CSV text in UTF-8, named for what it is, in one line
// ("" for one that is).
std::string not_csv_utf8(std::string_view text) {
  const std::string save = "save it from the spreadsheet as \"CSV UTF-8\" and import that file";
  if (text.substr(0, 4) == std::string_view("PK\x03\x04", 4)) {
    if (text.find("mimetypeapplication/vnd.oasis.opendocument.spreadsheet") != std::string_view::npos)
      return "an OpenDocument spreadsheet (.ods), not CSV text: " + save;
    if (text.find("xl/") != std::string_view::npos) return "an Excel workbook (.xlsx), not CSV text: " + save;
    return "a zip archive, not CSV text: " + save;
  }
  if (text.substr(0, 4) == std::string_view("\xD0\xCF\x11\xE0", 4))
    return "an Excel 97-2003 workbook (.xls), not CSV text: " + save;
  if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF" ||
      (text.size() >= 2 && (text[0] == '\0' || text[1] == '\0')))
    return "UTF-16 text (\"Unicode text\"), not UTF-8: " + save;
  std::string_view body = text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
  int line = 1;
  for (size_t i = 0; i < body.size();) {
    unsigned char c = static_cast<unsigned char>(body[i]);
    if (c == '\n') ++line;
    if (c == 0) return "not text (it holds NUL bytes, line " + std::to_string(line) + "): " + save;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (!wp::cp437::next_utf8(body, i))
      return "not UTF-8 text (line " + std::to_string(line) +
             " holds a byte of another code page, such as Windows-1252): " + save;
  }
  // Tabs between the values and no comma or semicolon: tab-separated text.
  std::string_view first = body.substr(0, body.find('\n'));
  if (first.find('\t') != std::string_view::npos && first.find(',') == std::string_view::npos &&
      first.find(';') == std::string_view::npos)
    return "tab-separated text, not CSV: " + save + " (commas between the values)";
  return "";
}

bool row_empty(const csv::Row& row) {
  for (const auto& f : row.fields)
    if (!wp::trim_both(f).empty()) return false;
  return true;
}

// --- the import ----------------------------------------------------------------

using Values = std::vector<std::pair<std::string, wp::Value>>;

struct Plan {
  std::vector<Values> records;  // rows to add, each the fields it gives
  int skipped = 0;
};

void fsync_path(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw wp::FileError("Open error", path, 2);
  int rc = ::fsync(fd);
  ::close(fd);
  if (rc != 0) throw wp::FileError("Write error", path, 29);
}

}  // namespace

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
  // by its first write (its original files, guests.orig.dbf, go along),
  // and a table without the fields added to its definition since got them
  // (its original files, kept as its backup, go along).
  const std::string orig = def.file.substr(0, def.file.size() - 4) + ".orig";
  for (const auto& e : std::filesystem::directory_iterator(stage)) {
    std::string name = e.path().filename().string();
    if (wp::iequal_ascii(name.substr(0, orig.size()), orig)) move(name, wp::fs::resolve(dir, name));
  }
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
int settle_leftovers(Io& io, const char* command) {
  const std::string dir = io.dir.empty() ? "." : io.dir;
  try {
    app::settle_import(dir);
    wp::db::clean_stale_files(dir);
    for (const auto& line : app::settle_uncounted_records(dir)) io.err << "wedding " << command << ": " << line << "\n";
  } catch (const wp::FileError& e) {
    io.err << "wedding " << command << ": " << plain_words(e) << "\n";
    return Refused;
  }
  if (!wp::fs::exists(dir, app::kStepsFile)) return Done;
  if (std::string kind = wp::fs::not_regular(wp::fs::resolve(dir, app::kStepsFile)); !kind.empty()) {
    io.err << "wedding " << command << ": " << wp::fs::resolve(dir, app::kStepsFile) << " is " << kind
           << ", not the step journal the wedding planner writes; remove it, then try again\n";
    return Refused;
  }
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
    io.err << "wedding " << command
           << ": a step the wedding planner was taking when it was stopped could not be "
              "finished ("
           << app::kStepsFile << "); start the wedding planner on " << dir << " once, then " << command
           << " again\n";
    return Refused;
  }
  return Done;
}

namespace {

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


// --- the rows --------------------------------------------------------------------

// What every row of one file is checked against.
struct Layout {
  app::TableId id;
  std::vector<wp::db::FieldDef> fields;
  std::vector<ColumnWords> words;   // one per field
  std::vector<int> column_field;    // per column: the field it fills, -1 for none
  Reading how;
  // The persons' table: the households (a guest's last and formal name) a
  // person may be filed under.
  std::set<std::pair<std::string, std::string>> households;
};

struct Problem {
  std::string column;  // a field name, or "" for the row
  std::string why;
};

struct RowCheck {
  Values values;
  std::vector<Problem> problems;
};

// A row that repeats the header (a second table pasted below the first, or
// the header row twice): each of its values is a header of its own column.
bool is_header_row(const Layout& lay, const csv::Row& row) {
  int headers = 0;
  for (size_t c = 0; c < row.fields.size(); ++c) {
    const std::string v = wp::trim_both(row.fields[c]);
    if (v.empty()) continue;
    if (c >= lay.column_field.size() || lay.column_field[c] < 0) return false;
    if (field_of_header(lay.words, v) != lay.column_field[c]) return false;
    ++headers;
  }
  return headers >= 2 || (headers == 1 && lay.column_field.size() == 1);
}

// One row's values, each read as its form takes it, and what is wrong.
RowCheck check_row(const Layout& lay, const csv::Row& row) {
  RowCheck out;
  auto bad = [&](const std::string& column, const std::string& why) { out.problems.push_back({column, why}); };
  if (is_header_row(lay, row)) {
    bad("", "a second header row (the file holds its header twice, or two tables one below the other)");
    return out;
  }
  if (row.fields.size() > lay.column_field.size()) bad("", "more values than the header row has columns");
  for (size_t c = 0; c < row.fields.size() && c < lay.column_field.size(); ++c) {
    if (lay.column_field[c] < 0) continue;
    const auto& f = lay.fields[static_cast<size_t>(lay.column_field[c])];
    try {
      out.values.emplace_back(
          f.name, parse_value(row.fields[c], f, lay.how, lay.words[static_cast<size_t>(lay.column_field[c])].picture));
    } catch (const Bad& b) {
      bad(f.name, b.reason);
    }
  }
  if (!out.problems.empty()) return out;
  auto given = [&](const char* name) -> std::string {
    for (const auto& [k, v] : out.values)
      if (k == name) return v.str;
    return "";
  };
  const app::TableDef& def = app::table_def(lay.id);
  if (def.indexes.front().key.find("g_lname") != std::string::npos &&
      (wp::text_empty(given(fld::G_LNAME)) || wp::text_empty(given(fld::G_FNAME))))
    bad("", "a last name and a formal name are needed (G_LNAME, G_FNAME)");
  if (lay.id == app::COSTS && wp::text_empty(given(fld::C_ITEM))) bad("", "an item is needed (C_ITEM)");
  auto yes = [&](const char* name) {
    for (const auto& [k, v] : out.values)
      if (k == name) return v.truthy();
    return false;
  };
  if (lay.id == app::GUESTS && yes(fld::G_ACCEPT) && yes(fld::G_DECLINED))
    bad("", "a reply both accepted and declined (G_ACCEPT, G_DECLINED)");
  if (lay.id == app::PERSONS &&
      !lay.households.count({wp::trim_right(given(fld::P_LNAME)), wp::trim_right(given(fld::P_FNAME))}))
    bad("", "no guest " + wp::cp437::to_utf8(wp::trim_right(given(fld::P_LNAME))) + ", " +
                wp::cp437::to_utf8(wp::trim_right(given(fld::P_FNAME))) +
                " for the person's household (P_LNAME, P_FNAME)");
  if (lay.id == app::RTABLES && !app::is_seated(given(fld::T_ID)))
    bad("", "a table id is needed (T_ID, not blank and not NONE)");
  if (lay.id == app::DATES)
    for (const auto& [k, v] : out.values)
      if (k == fld::D_DATE && v.date == 0) bad(fld::D_DATE, "a date is needed");
  return out;
}

// The columns of the header row, each the field it fills.  Nothing after
// the problems were written to io.err.
std::optional<std::vector<int>> header_columns(Io& io, const std::string& file, const Layout& lay,
                                               const std::vector<csv::Row>& rows, size_t header, bool ignore_unknown,
                                               const char* tname) {
  std::vector<int> column_field;
  std::vector<std::string> unknown;
  std::map<int, std::string> seen;
  const csv::Row& head = rows[header];
  for (size_t col = 0; col < head.fields.size(); ++col) {
    const std::string h = wp::trim_both(head.fields[col]);
    if (header_key(h).empty()) {
      // A column without a name and without values (the separator a
      // spreadsheet leaves at the end of its lines) is no column.
      bool empty = true;
      for (size_t r = header + 1; r < rows.size() && empty; ++r)
        empty = col >= rows[r].fields.size() || wp::trim_both(rows[r].fields[col]).empty();
      if (!empty) unknown.push_back("(column " + std::to_string(col + 1) + ", without a name)");
      column_field.push_back(-1);
      continue;
    }
    int found = field_of_header(lay.words, h);
    if (found < 0) {
      unknown.push_back("\"" + shown(h) + "\" (the nearest is \"" + nearest_header(lay.words, h) + "\")");
    } else if (auto [at, added] = seen.emplace(found, h); !added) {
      io.err << "wedding import: " << file << ": line " << head.line << ": the column "
             << lay.fields[static_cast<size_t>(found)].name << " is named twice (\"" << shown(at->second)
             << "\" and \"" << shown(h) << "\")\n";
      return std::nullopt;
    }
    column_field.push_back(found);
  }
  if (!unknown.empty() && !ignore_unknown) {
    io.err << "wedding import: " << file << ": line " << head.line << ": no such column in the " << tname
           << " table:";
    for (const auto& u : unknown) io.err << " " << u;
    io.err << " (wedding import " << tname << " --columns lists the headers; --ignore-unknown leaves them out)\n";
    return std::nullopt;
  }
  return column_field;
}

// A stored value the planner's first opening would report as damaged, or a
// memo that cannot be read: the alert's words ("Not a number in C_COST of
// record 3"), with the file; "" when there is none.
std::string damage_in(const std::string& dir, app::TableId id) {
  const app::TableDef& def = app::table_def(id);
  auto t = wp::db::Table::open_to_read(wp::fs::resolve(dir, def.file));
  t->set_hide_deleted(true);
  std::string words = app::damaged_values_text(*t);
  if (!words.empty()) return t->path() + ": " + words;
  for (t->go_top(); !t->eof(); t->skip(1))
    for (size_t i = 0; i < t->fields().size(); ++i) {
      if (t->fields()[i].type != 'M') continue;
      try {
        t->get(static_cast<int>(i));
      } catch (const wp::FileError& e) {
        return e.file() + ": " + e.description() + " of record " + std::to_string(t->recno());
      }
    }
  return "";
}
// The rows of a CSV file checked for a table, each value as the table's
// form takes it: the records to add, or BadData after naming each bad row.
// A person's household is a guest of the guest list, or one of `guests`
// (the guest rows of the same import) when given.
int plan_rows(Io& io, std::optional<app::TableId> id, const std::string& file, const Args* a, Plan& plan,
              const Plan* guests = nullptr);
// The records of the plans added to copies of their tables (a party
// member with its guest copy), the settings files of the folder
// `settings` ("" for none) along, all moved in by one note.  `what` names
// what gets them in messages ("the guests table").
int commit_plans(Io& io, const std::vector<std::pair<app::TableId, const Plan*>>& plans,
                 const std::string& settings, const std::string& what);
// wedding import all DIR.
int import_all(Io& io, const std::string& from);
// The settings files of the folder `from` copied into the staging folder,
// with the moves that put them in the data folder.
void add_settings(const std::string& dir, const std::string& from, const std::string& stage,
                  std::vector<app::ImportMove>& moves);

}  // namespace

int import_command(const std::vector<std::string>& words, Io& io) {
  // With --columns the command takes only the table.
  bool columns = false;
  for (const auto& w : words) {
    if (w == "--") break;
    columns = columns || w == "--columns";
  }
  int status;
  auto a = read_command_line(io,
                             {"import", kUsage,
                              {{"--ignore-unknown", "", false}, {"--allow-duplicates", "", false}, {"--columns", "", false}},
                              columns ? 1u : 2u, columns ? "name a table" : "name a table and a file"},
                             words, &status);
  if (!a) return status;
  if (a->positional[0] == "all") return import_all(io, a->positional[1]);
  auto id = table_argument(io, "import", a->positional[0]);
  if (!id) return Refused;
  const app::TableDef& def = app::table_def(*id);
  const char* tname = table_name(*id);
  if (columns) {
    io.out << columns_listing(tname, column_words(*id, def.fields));
    return Done;
  }
  const std::string& file = a->positional[1];
  auto lock = lock_folder(io, "import", wp::fs::FolderLock::Mode::Exclusive);
  if (!lock) return Refused;
  if (int st = settle_leftovers(io, "import"); st != Done) return st;
  Plan plan;
  if (int st = plan_rows(io, id, file, &*a, plan); st != Done) return st;
  if (int st = commit_plans(io, {{*id, &plan}}, "", std::string("the ") + tname + " table"); st != Done) return st;
  io.out << plan.records.size() << (plan.records.size() == 1 ? " record" : " records") << " added, "
         << plan.skipped << " skipped, table " << tname << "\n";
  return Done;
}

namespace {

int plan_rows(Io& io, std::optional<app::TableId> id, const std::string& file, const Args* a, Plan& plan,
              const Plan* guests) {
  const app::TableDef& def = app::table_def(*id);
  const char* tname = table_name(*id);

  Layout lay;
  lay.id = *id;
  std::vector<csv::Row> rows;
  try {
    std::string text = read_input(file);
    if (std::string what = not_csv_utf8(text); !what.empty()) {
      io.err << "wedding import: " << file << " is " << what << "; nothing was added to the " << tname
             << " table\n";
      return BadData;
    }
    lay.how.separator = csv::separator_of(text);
    rows = csv::parse(text);
  } catch (const wp::FileError& e) {
    io.err << "wedding import: " << plain_words(e) << "\n";
    return BadData;
  } catch (const csv::CsvError& e) {
    io.err << "wedding import: " << file << ": " << e.what() << "\n";
    return BadData;
  }
  // Rows of empty cells (what a spreadsheet writes for a cleared row) are
  // no rows, before the header as after it.
  size_t header = 0;
  while (header < rows.size() && row_empty(rows[header])) ++header;
  if (header >= rows.size()) {
    io.err << "wedding import: " << file << ": no header row\n";
    return BadData;
  }

  int bad_rows = 0;
  try {
    std::set<std::pair<std::string, std::string>> names;
    {
      auto t = wp::db::Table::open_to_read(wp::fs::resolve(io.dir, def.file));
      lay.fields = t->fields();
      if (std::string wrong = app::field_mismatch(def, lay.fields, app::Appended::MayLack); !wrong.empty()) {
        io.err << "wedding import: " << def.file << ": " << wrong << "; nothing was added to the " << tname
               << " table\n";
        return BadData;
      }
      // A table without the fields added to its definition since gets them
      // when its staged copy is opened (open_table): its columns are taken.
      for (const auto& f : app::missing_appended(def, lay.fields)) lay.fields.push_back(f);
      if (by_names(*id)) names = names_in(*t);
      // The reception tables, by their ids: one row for each table.
      if (*id == app::RTABLES) {
        t->set_hide_deleted(true);
        for (t->go_top(); !t->eof(); t->skip(1))
          names.emplace(wp::upper_ascii(wp::trim_right(t->get(fld::T_ID).str)), "");
      }
      t->close();
    }
    // A person's household: a guest already in the guest list, or one the
    // same import adds.
    if (*id == app::PERSONS) {
      auto g = wp::db::Table::open_to_read(wp::fs::resolve(io.dir, app::table_def(app::GUESTS).file));
      lay.households = names_in(*g);
      if (guests)
        for (const Values& v : guests->records) {
          std::pair<std::string, std::string> key;
          for (const auto& [k, val] : v) {
            if (k == fld::G_LNAME) key.first = wp::trim_right(val.str);
            if (k == fld::G_FNAME) key.second = wp::trim_right(val.str);
          }
          lay.households.insert(key);
        }
    }
    // A table the planner would report damaged is mended there first: the
    // import does not add to it.
    std::vector<app::TableId> touched = {*id};
    if (*id == app::WPARTY) touched.push_back(app::GUESTS);
    for (auto t : touched)
      if (std::string damage = damage_in(io.dir, t); !damage.empty()) {
        io.err << "wedding import: " << damage << "; mend it in the wedding planner, then import again; nothing "
               << "was added to the " << tname << " table\n";
        return BadData;
      }
    lay.words = column_words(*id, lay.fields);
    auto cols = header_columns(io, file, lay, rows, header, a->has("--ignore-unknown"), tname);
    if (!cols) return BadData;
    lay.column_field = std::move(*cols);
    for (size_t r = header + 1; r < rows.size(); ++r) {
      const csv::Row& row = rows[r];
      if (row_empty(row)) continue;
      RowCheck checked = check_row(lay, row);
      if (!checked.problems.empty()) {
        for (const auto& p : checked.problems)
          io.err << "wedding import: " << file << ": line " << row.line << (p.column.empty() ? "" : ", column ")
                 << p.column << ": " << p.why << "\n";
        ++bad_rows;
        continue;
      }
      if (by_names(*id) && !a->has("--allow-duplicates")) {
        auto given = [&](const char* name) -> std::string {
          for (const auto& [k, v] : checked.values)
            if (k == name) return v.str;
          return "";
        };
        std::pair<std::string, std::string> key{given(fld::G_LNAME), given(fld::G_FNAME)};
        if (!names.insert(key).second) {
          io.err << "wedding import: " << file << ": line " << row.line << ": skipped, already in the " << tname
                 << " table: " << wp::cp437::to_utf8(key.first) << ", " << wp::cp437::to_utf8(key.second)
                 << "\n";
          ++plan.skipped;
          continue;
        }
      }
      if (*id == app::RTABLES) {
        std::string tid;
        for (const auto& [k, v] : checked.values)
          if (k == fld::T_ID) tid = wp::upper_ascii(wp::trim_right(v.str));
        if (!names.emplace(tid, "").second) {
          io.err << "wedding import: " << file << ": line " << row.line << ": skipped, already in the " << tname
                 << " table: " << wp::cp437::to_utf8(tid) << "\n";
          ++plan.skipped;
          continue;
        }
      }
      plan.records.push_back(std::move(checked.values));
    }
  } catch (const wp::FileError& e) {
    io.err << "wedding import: " << plain_words(e) << "\n";
    return BadData;
  }
  if (bad_rows) {
    io.err << "wedding import: " << bad_rows << (bad_rows == 1 ? " bad row" : " bad rows")
           << ": nothing was added to the " << tname << " table\n";
    return BadData;
  }

  return Done;
}

int commit_plans(Io& io, const std::vector<std::pair<app::TableId, const Plan*>>& plans,
                 const std::string& settings, const std::string& what) {
  bool any = !settings.empty();
  for (const auto& [id, plan] : plans) any = any || !plan->records.empty();
  if (any) {
    namespace fsys = std::filesystem;
    const std::string dir = io.dir.empty() ? "." : io.dir;
    const std::string stage = (fsys::path(dir) / app::kImportStaging).string();
    try {
      // The folder as it was, kept among the snapshots first.
      app::keep_snapshot(dir);
      fsys::create_directory(stage);
      // The party's guest copies go to the guest list: it is staged too,
      // and the tables take their new files in one step.
      std::vector<app::TableId> staged;
      auto stage_once = [&](app::TableId t) {
        if (std::find(staged.begin(), staged.end(), t) == staged.end()) staged.push_back(t);
      };
      for (const auto& [id, plan] : plans) {
        if (id == app::WPARTY) stage_once(app::GUESTS);
        stage_once(id);
      }
      for (auto t : staged) stage_table(dir, stage, t);
      for (const auto& [id, plan] : plans)
        if (!plan->records.empty()) add_records(stage, id, *plan);
      wp::fs::crash_point("import:added");
      std::vector<app::ImportMove> moves;
      for (auto t : staged) add_moves(dir, stage, t, moves);
      add_settings(dir, settings, stage, moves);
      app::commit_import(dir, moves);
    } catch (const std::exception& e) {
      if (wp::fs::exists(stage, app::kImportMoves)) {
        // The import is noted whole: what is still staged goes in at the
        // next start of the program or the next import.
        io.err << "wedding import: " << plain_words(e) << "; " << what
               << " gets the records at the next start of the wedding planner or the next import\n";
        return BadData;
      }
      try {
        app::settle_import(dir);
      } catch (const std::exception&) {
      }
      io.err << "wedding import: " << plain_words(e) << "; nothing was added to " << what << "\n";
      return BadData;
    }
  }
  return Done;
}

// --- import all ----------------------------------------------------------------

void add_settings(const std::string& dir, const std::string& from, const std::string& stage,
                  std::vector<app::ImportMove>& moves) {
  if (from.empty()) return;
  for (const auto& name : app::data_files(from)) {
    if (app::data_kind(name) != app::DataKind::Setting) continue;
    wp::fs::copy_atomic(from + "/" + name, stage + "/" + name);
    fsync_path(stage + "/" + name);
    moves.push_back({name, std::filesystem::path(wp::fs::resolve(dir, name)).filename().string()});
  }
}

// What `wedding export all` wrote (one CSV file per table, named as the
// command names the table, and the settings files) read into a folder whose
// tables are empty.  Every table is read and checked first; then all are
// staged together, the guest list before the party, so that each member
// finds its own guest row (with its seat, reply and gifts) as its copy,
// and one note moves them in with the settings.  Every row goes in: the
// rows come from one folder, duplicates and all.
int import_all(Io& io, const std::string& from) {
  auto lock = lock_folder(io, "import", wp::fs::FolderLock::Mode::Exclusive);
  if (!lock) return Refused;
  if (int st = settle_leftovers(io, "import"); st != Done) return st;
  for (const app::TableDef& def : app::all_tables()) {
    if (!wp::fs::exists(io.dir, def.file)) continue;
    try {
      auto t = wp::db::Table::open(wp::fs::resolve(io.dir, def.file), false);
      t->set_hide_deleted(true);
      t->go_top();
      if (!t->eof()) {
        io.err << "wedding import: the " << table_name(static_cast<app::TableId>(&def - app::all_tables().data()))
               << " table of " << folder_name(io.dir)
               << " holds records; import all fills a folder whose tables are empty (wedding-newdata DIR makes one)\n";
        return Refused;
      }
    } catch (const wp::FileError& e) {
      io.err << "wedding import: " << e.what() << "\n";
      return BadData;
    }
  }
  Args all;
  all.options["--allow-duplicates"] = "";
  std::vector<Plan> plans(app::all_tables().size());
  std::vector<std::pair<app::TableId, const Plan*>> given;
  // all_tables() lists the guest list first: the guests are planned and
  // staged before the party and the persons, whose households they are.
  static_assert(app::GUESTS == 0);
  for (size_t i = 0; i < app::all_tables().size(); ++i) {
    const auto id = static_cast<app::TableId>(i);
    const std::string file = from + "/" + table_name(id) + ".csv";
    if (!wp::fs::size_of(file)) continue;
    if (int st = plan_rows(io, id, file, &all, plans[i], &plans[app::GUESTS]); st != Done) return st;
    given.emplace_back(id, &plans[i]);
  }
  if (given.empty()) {
    io.err << "wedding import: " << from << " holds none of the files wedding export all writes ("
           << table_names() << ", each .csv)\n";
    return BadData;
  }
  if (int st = commit_plans(io, given, from, "the folder"); st != Done) return st;
  for (const auto& [id, plan] : given)
    io.out << plan->records.size() << (plan->records.size() == 1 ? " record" : " records") << " added, table "
           << table_name(id) << "\n";
  return Done;
}

}  // namespace

}  // namespace cli

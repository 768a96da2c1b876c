// wedding import TABLE FILE [--ignore-unknown] [--allow-duplicates]: the
// rows of a CSV file appended to a table, all of them or none.
//
// The file is read once, a block at a time, and every row is checked by
// itself (check_row): its cells read as the forms would take them, its
// names against the table's and the file's earlier rows.  Each good row's
// record is made as its form would make it, with the form's new-record
// values (and a wedding party member's guest copy), and kept in an
// unnamed file beside the tables; memory holds the names, never the rows
// or the records.  When every row is good the records are appended where
// the tables are, behind a note of how far each table reached
// (data/steps): a death before the note is dropped leaves the tables to be
// cut back to it by the next start or import, so that the two tables of a
// party import change together.  A table saved in another code page,
// which its first write stores anew, gets its records in a copy in a
// staging folder instead, moved in whole after a note there.  `import
// all` fills a folder whose tables are empty from what `export all` wrote:
// every file checked first the same way, then every table's records
// appended to staged copies, moved in with the settings by one note.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "cli/args.h"
#include "cli/checked.h"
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
  // Printable ASCII is the same letters in the code page.
  if (std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) return s;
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
  // Plain digits have no marks to read.
  if (all_digits(s)) {
  } else if (separator == ';' && decimal == '.') {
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
// character the mask refuses makes the value bad.  The editor is made once
// for the field; each value is typed into a fresh copy of it.
class MaskTyping {
 public:
  MaskTyping(const wp::db::FieldDef& f, const std::string& picture) : picture_(picture), tmpl_(template_of(picture)) {
    wi::Field field;
    field.picture = picture;
    field.type = 'C';
    field.width = f.width;
    field.get = [] { return wp::Value::C(""); };
    field.set = [](const wp::Value&) {};
    fresh_ = wi::FieldEditor(field, true);
    fresh_.focus();
  }
  std::string fit(const std::string& text) const {
    ed_ = fresh_;
    for (char c : text) {
      auto r = ed_.type_char(static_cast<uint8_t>(c), false);
      if (r == wi::FieldEditor::Result::Refused) {
        if (c == ' ' || (!tmpl_.empty() && tmpl_.find(c) != std::string::npos &&
                         std::string_view("9#ANX!LY").find(c) == std::string_view::npos))
          continue;
        throw Bad{"does not fit the form's mask " + picture_ + ": " + shown(wp::cp437::to_utf8(text))};
      }
    }
    return ed_.value().str;
  }

 private:
  std::string picture_, tmpl_;
  wi::FieldEditor fresh_;       // as the form focuses it, before a key
  mutable wi::FieldEditor ed_;  // the value being typed
};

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

// How the cells of one field are read: its form's mask, made once.
struct FieldReading {
  const wp::db::FieldDef* def = nullptr;
  std::string picture;
  bool affiliation = false;  // G_AFFIL: B or G
  bool phone = false;        // a phone number's mask
  std::unique_ptr<MaskTyping> typing;  // a text field's mask
};

FieldReading field_reading(const wp::db::FieldDef& f, const std::string& picture) {
  FieldReading out;
  out.def = &f;
  out.picture = picture;
  out.affiliation = f.name == fld::G_AFFIL;
  out.phone = picture == kPhoneMask;
  if (!picture.empty() && !out.affiliation && std::string_view("DLNM").find(f.type) == std::string_view::npos)
    out.typing = std::make_unique<MaskTyping>(f, picture);
  return out;
}

// Only printable ASCII: the same letters in the code page (to_cp437 gives
// such a text back as it is).
bool printable_ascii(std::string_view s) {
  for (char c : s)
    if (c < 0x20 || c >= 0x7F) return false;
  return true;
}

// A cell read as its field's form takes it, into `out` (whose text's
// memory is reused from row to row).
void parse_value(std::string_view raw, const FieldReading& r, const Reading& how, wp::Value& out) {
  const wp::db::FieldDef& f = *r.def;
  // A text that export guarded against formulas comes back without the
  // guard's apostrophe.
  const std::string_view cell = f.type == 'C' || f.type == 'M' ? unguarded_view(raw) : raw;
  switch (f.type) {
    case 'D': {
      const std::string s(wp::trim_view(cell));
      out = wp::Value::D(s.empty() ? 0 : parse_date(s));
      return;
    }
    case 'L': {
      const std::string s(wp::trim_view(cell));
      out = wp::Value::L(s.empty() ? false : parse_logical(s));
      return;
    }
    case 'N': {
      const std::string s(wp::trim_view(cell));
      if (s.empty()) {
        out = wp::Value::N(0);
        return;
      }
      double v = parse_number(s, f, how.separator);
      check_number_mask(v, s, r.picture);
      out = wp::Value::N(v);
      return;
    }
    case 'M': out = wp::Value::C(to_cp437(std::string(cell), true)); return;
    default: {
      std::string& t = out.str;
      if (printable_ascii(cell)) t.assign(cell);
      else t = to_cp437(std::string(cell), false);
      while (!t.empty() && t.back() == ' ') t.pop_back();
      if (!wp::trim_view(t).empty()) {
        if (r.affiliation) t = affiliation(t);
        else if (r.phone) t = r.typing->fit(phone_digits(std::string(wp::trim_view(t))));
        else if (r.typing) t = wp::trim_right(r.typing->fit(std::string(wp::trim_view(t))));
      }
      if (static_cast<int>(t.size()) > f.width)
        throw Bad{"wider than the field (" + std::to_string(t.size()) + " characters, the field holds " +
                  std::to_string(f.width) + ")"};
      out.type = wp::Value::Type::Char;
      out.num = 0;
      out.date = 0;
      out.log = false;
      return;
    }
  }
}

// --- the file ------------------------------------------------------------------

// Whether a file is CSV text in UTF-8, looked at a line at a time as the
// file is read: verdict() names what it is otherwise, in one line ("" for
// one that is).
class TextCheck {
 public:
  void line(std::string_view l) {
    ++line_;
    if (head_.size() < 4) head_.append(l.substr(0, 4 - head_.size()));
    if (line_ == 1) {
      std::string_view first = l.substr(0, l.find('\n'));
      tabs_only_ = first.find('\t') != std::string_view::npos && first.find(',') == std::string_view::npos &&
                   first.find(';') == std::string_view::npos;
    }
    if (head_.size() < 4 || zip()) {
      ods_ = ods_ || l.find("mimetypeapplication/vnd.oasis.opendocument.spreadsheet") != std::string_view::npos;
      xl_ = xl_ || l.find("xl/") != std::string_view::npos;
    }
    if (!problem_.empty()) return;
    for (size_t i = 0; i < l.size();) {
      // Eight bytes at a time while none is a NUL or past ASCII.
      constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
      uint64_t w;
      if (l.size() - i >= 8 && (std::memcpy(&w, l.data() + i, 8), ((w - kOnes) | w) & kHigh) == 0) {
        i += 8;
        continue;
      }
      unsigned char c = static_cast<unsigned char>(l[i]);
      if (c == 0) {
        problem_ = "not text (it holds NUL bytes, line " + std::to_string(line_) + "): ";
        return;
      }
      if (c < 0x80) {
        ++i;
        continue;
      }
      if (!wp::cp437::next_utf8(l, i)) {
        problem_ = "not UTF-8 text (line " + std::to_string(line_) +
                   " holds a byte of another code page, such as Windows-1252): ";
        return;
      }
    }
  }
  // Nothing further can change the verdict: reading may stop.
  bool settled() const {
    if (head_.size() < 4) return false;
    if (zip()) return false;
    return kind() != Kind::Text;
  }
  std::string verdict() const {
    const std::string save = "save it from the spreadsheet as \"CSV UTF-8\" and import that file";
    switch (kind()) {
      case Kind::Ods: return "an OpenDocument spreadsheet (.ods), not CSV text: " + save;
      case Kind::Xlsx: return "an Excel workbook (.xlsx), not CSV text: " + save;
      case Kind::Zip: return "a zip archive, not CSV text: " + save;
      case Kind::Xls: return "an Excel 97-2003 workbook (.xls), not CSV text: " + save;
      case Kind::Utf16: return "UTF-16 text (\"Unicode text\"), not UTF-8: " + save;
      case Kind::Problem: return problem_ + save;
      case Kind::Tabs: return "tab-separated text, not CSV: " + save + " (commas between the values)";
      case Kind::Text: break;
    }
    return "";
  }

 private:
  // What the file is, as far as read.
  enum class Kind { Text, Ods, Xlsx, Zip, Xls, Utf16, Problem, Tabs };
  Kind kind() const {
    std::string_view h = head_;
    if (zip()) return ods_ ? Kind::Ods : xl_ ? Kind::Xlsx : Kind::Zip;
    if (h.substr(0, 4) == std::string_view("\xD0\xCF\x11\xE0", 4)) return Kind::Xls;
    if (h.substr(0, 2) == "\xFF\xFE" || h.substr(0, 2) == "\xFE\xFF" ||
        (h.size() >= 2 && (h[0] == '\0' || h[1] == '\0')))
      return Kind::Utf16;
    if (!problem_.empty()) return Kind::Problem;
    // Tabs between the values and no comma or semicolon: tab-separated text.
    if (tabs_only_) return Kind::Tabs;
    return Kind::Text;
  }
  bool zip() const { return std::string_view(head_).substr(0, 4) == std::string_view("PK\x03\x04", 4); }
  std::string head_;  // the first four bytes
  int line_ = 0;
  bool tabs_only_ = false, ods_ = false, xl_ = false;
  std::string problem_;
};

bool row_empty(const csv::Row& row) {
  for (const auto& f : row.fields)
    if (!wp::trim_view(f).empty()) return false;
  return true;
}

// An input file, read from its start as often as needed.
class Input {
 public:
  Input(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~Input() { ::close(fd_); }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  // Its bytes from the start.
  csv::Source source() const {
    return [this, at = uint64_t{0}](char* buf, size_t n) mutable -> size_t {
      for (;;) {
        ssize_t r = ::pread(fd_, buf, n, static_cast<off_t>(at));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw wp::FileError("Read error", name_, wp::dos::ReadFault);
        at += static_cast<uint64_t>(r);
        return static_cast<size_t>(r);
      }
    };
  }
  // Up to n bytes of its start.
  std::string head(size_t n) const {
    std::string out(n, '\0');
    auto src = source();
    size_t got = 0;
    while (got < n) {
      size_t k = src(out.data() + got, n - got);
      if (k == 0) break;
      got += k;
    }
    out.resize(got);
    return out;
  }

 private:
  int fd_;
  std::string name_;
};

// Messages kept in a temporary file until the run knows whether they are
// the ones to show (a damaged line further on would be said instead).
class Spool {
 public:
  Spool() {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = tmp && *tmp ? tmp : "/tmp";
    fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      std::string name = dir + "/wedding-import-XXXXXX";
      fd_ = ::mkstemp(name.data());
      if (fd_ >= 0) ::unlink(name.c_str());
    }
  }
  ~Spool() {
    if (fd_ >= 0) ::close(fd_);
  }
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;
  std::ostream& out() {
    if (buf_.tellp() > (1 << 20)) keep();
    return buf_;
  }
  void drop() {
    buf_.str("");
    size_ = 0;
  }
  void copy_to(std::ostream& os) {
    keep();
    std::vector<char> b(1 << 16);
    for (uint64_t at = 0; at < size_;) {
      ssize_t r = ::pread(fd_, b.data(), b.size(), static_cast<off_t>(at));
      if (r <= 0) break;
      os.write(b.data(), r);
      at += static_cast<uint64_t>(r);
    }
    drop();
  }

 private:
  // What the buffer holds moved to the file (kept in memory when there is
  // no file).
  void keep() {
    std::string s = buf_.str();
    if (s.empty() || fd_ < 0) return;
    wp::fs::pwrite_all(fd_, s.data(), s.size(), size_, "a temporary file");
    size_ += s.size();
    buf_.str("");
  }
  int fd_ = -1;
  uint64_t size_ = 0;
  std::ostringstream buf_;
};

// --- the import ----------------------------------------------------------------

using Values = std::vector<std::pair<std::string, wp::Value>>;

void fsync_path(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw wp::FileError("Open error", path, 2);
  int rc = ::fsync(fd);
  ::close(fd);
  if (rc != 0) throw wp::FileError("Write error", path, 29);
}

}  // namespace

// The table's files copied into the staging folder.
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
  // Index files built beside a staged table take the place of the old ones
  // (the program rebuilds them at its next start in any case).
  for (const auto& ix : def.indexes) {
    std::string name = ix.file + wp::db::idx::kExtension;
    if (wp::fs::exists(stage, name)) move(name, wp::fs::resolve(dir, name));
  }
}

// What a death left behind is settled before the tables are read, as the
// program's start settles it: an import's append or staging folder (taken
// back, finished when its note was written, else removed), an interrupted
// table replacement, records past a table's header count, and the steps of
// the program noted in its journal, whose checks count on nothing else
// having changed the tables.  Refused when it cannot be done.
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

// Pairs of names (last, formal), held compactly: the duplicate check and
// the party's guest copies keep every name of a table, never its records.
// The pairs lie end to end in blocks of memory.  A table of slots, each a
// pair's hash and where the pair lies, is looked through from the hash's
// top bits (the next free slot after a taken one), so that a pair is
// compared only with the pairs whose hash it shares, and twice the slots
// are filled in one pass, in order.
class NameSet {
 public:
  // False when the pair was there already.
  bool insert(std::string_view last, std::string_view formal) {
    const std::string& key = make_key(last, formal);
    const uint64_t h = std::hash<std::string_view>{}(key);
    Slot& at = find(key, h);
    if (at.ref != kEmpty) return false;
    at = {h, store(key)};
    if (++count_ * 10 > slots_.size() * 7) grow();
    return true;
  }
  bool contains(std::string_view last, std::string_view formal) {
    const std::string& key = make_key(last, formal);
    return find(key, std::hash<std::string_view>{}(key)).ref != kEmpty;
  }

 private:
  struct Slot {
    uint64_t hash = 0;
    uint64_t ref = kEmpty;  // block and place of the key
  };
  static constexpr size_t kChunk = 1 << 20;
  static constexpr int kOffsetBits = 20;  // a place in a block, below kChunk
  static constexpr uint64_t kEmpty = ~uint64_t{0};
  static constexpr int kFirstBits = 10;

  const std::string& make_key(std::string_view last, std::string_view formal) {
    key_.clear();
    key_ += static_cast<char>(last.size() & 0xFF);
    key_ += static_cast<char>(last.size() >> 8);
    key_.append(last);
    key_.append(formal);
    return key_;
  }
  size_t home(uint64_t h) const { return static_cast<size_t>(h >> (64 - bits_)); }
  // The slot that holds the key, or the free one where it would go.
  Slot& find(std::string_view key, uint64_t h) {
    if (slots_.empty()) slots_.assign(size_t{1} << bits_, Slot{});
    const size_t mask = slots_.size() - 1;
    for (size_t i = home(h);; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.ref == kEmpty || (s.hash == h && stored(s.ref) == key)) return s;
    }
  }
  // A stored key: its length (four bytes), then its bytes.
  std::string_view stored(uint64_t ref) const {
    const char* at = chunks_[ref >> kOffsetBits].get() + (ref & (kChunk - 1));
    uint32_t n = 0;
    std::memcpy(&n, at, 4);
    return {at + 4, n};
  }
  uint64_t store(std::string_view key) {
    const size_t need = 4 + key.size();
    if (chunks_.empty() || used_ + need > kChunk) {
      chunks_.push_back(std::make_unique<char[]>(std::max(kChunk, need)));
      used_ = 0;
    }
    const uint64_t ref = (uint64_t{chunks_.size() - 1} << kOffsetBits) | used_;
    char* at = chunks_.back().get() + used_;
    const auto n = static_cast<uint32_t>(key.size());
    std::memcpy(at, &n, 4);
    std::memcpy(at + 4, key.data(), key.size());
    used_ += need;
    return ref;
  }
  // Twice the slots.  The taken slots, read in order, go to places in
  // order too (a slot's home is its hash's top bits).
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    ++bits_;
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.ref == kEmpty) continue;
      size_t i = home(s.hash);
      while (slots_[i].ref != kEmpty) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }
  std::string key_;  // the pair being looked up
  std::vector<std::unique_ptr<char[]>> chunks_;
  size_t used_ = 0;  // bytes used in the last block
  std::vector<Slot> slots_;
  int bits_ = kFirstBits;  // slots_ holds 2^bits_ slots
  size_t count_ = 0;
};

// The names (last, formal) of a table's live records and of the rows an
// import adds to it, for the duplicate check and the party's guest copies:
// the table's as the hashes of its check (CheckedTable: sorted, with record
// numbers, read from the check file or made from the table; the names
// themselves compared on the table when a hash matches), the added ones
// whole.  Memory holds at most twelve bytes a record, never the records.
class Names {
 public:
  // The names of `t`'s live records, as `checked` holds them; `t` stays
  // open for the comparisons.
  void use(wp::db::Table& t, std::shared_ptr<const CheckedTable> checked) {
    t_ = &t;
    l_ = t.field_index(fld::G_LNAME);
    f_ = t.field_index(fld::G_FNAME);
    checked_ = std::move(checked);
  }
  // False when the pair is in the table or was added already.
  bool insert(const std::string& last, const std::string& formal) {
    if (in_table(last, formal)) return false;
    return added_.insert(last, formal);
  }
  // Is the pair in the table (while it is held) or among the added ones?
  bool has(const std::string& last, const std::string& formal) {
    return in_table(last, formal) || added_.contains(last, formal);
  }
  // The table is let go; no more names are added.
  void release() {
    t_ = nullptr;
    checked_.reset();
  }

 private:
  bool in_table(const std::string& last, const std::string& formal) {
    if (!t_ || !checked_ || l_ < 0 || f_ < 0) return false;
    for (uint32_t r : checked_->with_hash(name_hash(last, formal))) {
      t_->go_to(r);
      if (t_->deleted()) continue;
      if (wp::trim_right(t_->get(l_).str) == last && wp::trim_right(t_->get(f_).str) == formal) return true;
    }
    return false;
  }
  wp::db::Table* t_ = nullptr;
  int l_ = -1, f_ = -1;
  std::shared_ptr<const CheckedTable> checked_;
  NameSet added_;
};

// --- the rows --------------------------------------------------------------------

// What every row of one file is checked against.
struct Layout {
  app::TableId id;
  std::vector<wp::db::FieldDef> fields;
  std::vector<ColumnWords> words;   // one per field
  std::vector<int> column_field;    // per column: the field it fills, -1 for none
  std::unordered_map<std::string, int> header_field;  // header_key of a header -> its field
  Reading how;
  // The persons' table: is this (a guest's last and formal name) a
  // household a person may be filed under?
  std::function<bool(const std::string&, const std::string&)> household;

  // Made once from the above (read_fields()), for every row:
  std::vector<FieldReading> reading;            // per field
  std::vector<std::vector<std::string>> keys;  // per field: the header keys that name it
  bool needs_names = false;  // a last and a formal name in every row
  // Fields the row checks name (-1: not in the table).
  int lname = -1, fname = -1, item = -1, accept = -1, declined = -1, plname = -1, pfname = -1, tid = -1,
      ddate = -1;

  int field(const char* name) const {
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i].name == name) return static_cast<int>(i);
    return -1;
  }
  void read_fields() {
    reading.clear();
    for (size_t i = 0; i < fields.size(); ++i) reading.push_back(field_reading(fields[i], words[i].picture));
    keys.assign(fields.size(), {});
    for (const auto& [key, f] : header_field) keys[static_cast<size_t>(f)].push_back(key);
    const auto& indexes = app::table_def(id).indexes;
    needs_names = !indexes.empty() && indexes.front().key.find("g_lname") != std::string::npos;
    lname = field(fld::G_LNAME), fname = field(fld::G_FNAME), item = field(fld::C_ITEM);
    accept = field(fld::G_ACCEPT), declined = field(fld::G_DECLINED);
    plname = field(fld::P_LNAME), pfname = field(fld::P_FNAME), tid = field(fld::T_ID), ddate = field(fld::D_DATE);
  }
};

// The field each header names, as field_of_header finds it (the first
// field that takes it), looked up at once.
std::unordered_map<std::string, int> header_fields(const std::vector<ColumnWords>& words) {
  std::unordered_map<std::string, int> out;
  for (size_t i = 0; i < words.size(); ++i)
    for (const auto& h : words[i].headers) out.emplace(header_key(h), static_cast<int>(i));
  return out;
}

struct Problem {
  std::string column;  // a field name, or "" for the row
  std::string why;
};

// One row's values, by field, and what is wrong with it.  Kept from row to
// row, so that the values' texts reuse their memory.
struct RowCheck {
  std::vector<wp::Value> value;  // per field of the layout: the row's, where `given`
  std::vector<char> given;       // per field: the row gives it
  std::vector<int> fields;       // the fields given, in the order of their columns
  std::vector<Problem> problems;

  // The text of a field's value; "" for a field not given.
  const std::string& text(int field) const {
    static const std::string none;
    return field >= 0 && given[static_cast<size_t>(field)] ? value[static_cast<size_t>(field)].str : none;
  }
  bool yes(int field) const { return field >= 0 && given[static_cast<size_t>(field)] && value[static_cast<size_t>(field)].truthy(); }
  void clear(size_t field_count) {
    if (value.size() != field_count) {
      value.assign(field_count, wp::Value{});
      given.assign(field_count, 0);
    }
    for (int f : fields) given[static_cast<size_t>(f)] = 0;
    fields.clear();
    problems.clear();
  }
};

// A row that repeats the header (a second table pasted below the first, or
// the header row twice): each of its values is a header of its own column.
bool is_header_row(const Layout& lay, const csv::Row& row, std::string& key) {
  int headers = 0;
  for (size_t c = 0; c < row.fields.size(); ++c) {
    const std::string_view v = wp::trim_view(row.fields[c]);
    if (v.empty()) continue;
    if (c >= lay.column_field.size() || lay.column_field[c] < 0) return false;
    header_key(v, key);
    const auto& own = lay.keys[static_cast<size_t>(lay.column_field[c])];
    if (std::find(own.begin(), own.end(), key) == own.end()) return false;
    ++headers;
  }
  return headers >= 2 || (headers == 1 && lay.column_field.size() == 1);
}

// One row's values, each read as its form takes it, and what is wrong.
void check_row(const Layout& lay, const csv::Row& row, RowCheck& out, std::string& scratch) {
  out.clear(lay.fields.size());
  auto bad = [&](const std::string& column, const std::string& why) { out.problems.push_back({column, why}); };
  if (is_header_row(lay, row, scratch)) {
    bad("", "a second header row (the file holds its header twice, or two tables one below the other)");
    return;
  }
  if (row.fields.size() > lay.column_field.size()) bad("", "more values than the header row has columns");
  for (size_t c = 0; c < row.fields.size() && c < lay.column_field.size(); ++c) {
    const int fi = lay.column_field[c];
    if (fi < 0) continue;
    const auto i = static_cast<size_t>(fi);
    try {
      parse_value(row.fields[c], lay.reading[i], lay.how, out.value[i]);
      out.given[i] = 1;
      out.fields.push_back(fi);
    } catch (const Bad& b) {
      bad(lay.fields[i].name, b.reason);
    }
  }
  if (!out.problems.empty()) return;
  if (lay.needs_names && (wp::text_empty(out.text(lay.lname)) || wp::text_empty(out.text(lay.fname))))
    bad("", "a last name and a formal name are needed (G_LNAME, G_FNAME)");
  if (lay.id == app::COSTS && wp::text_empty(out.text(lay.item))) bad("", "an item is needed (C_ITEM)");
  if (lay.id == app::GUESTS && out.yes(lay.accept) && out.yes(lay.declined))
    bad("", "a reply both accepted and declined (G_ACCEPT, G_DECLINED)");
  if (lay.id == app::PERSONS && lay.household &&
      !lay.household(wp::trim_right(out.text(lay.plname)), wp::trim_right(out.text(lay.pfname))))
    bad("", "no guest " + wp::cp437::to_utf8(wp::trim_right(out.text(lay.plname))) + ", " +
                wp::cp437::to_utf8(wp::trim_right(out.text(lay.pfname))) +
                " for the person's household (P_LNAME, P_FNAME)");
  if (lay.id == app::RTABLES && !app::is_seated(out.text(lay.tid)))
    bad("", "a table id is needed (T_ID, not blank and not NONE)");
  if (lay.id == app::DATES && lay.ddate >= 0 && out.given[static_cast<size_t>(lay.ddate)] &&
      out.value[static_cast<size_t>(lay.ddate)].date == 0)
    bad(fld::D_DATE, "a date is needed");
}

std::string given(const Values& values, const char* name) {
  for (const auto& [k, v] : values)
    if (k == name) return v.str;
  return "";
}

// The columns of the header row, each the field it fills, and the names of
// the columns that are not fields; nothing (after the message) for a column
// named twice.  A column without a name is no column, unless a row holds a
// value in it (which only the whole file shows: `unnamed` lists them).
struct Header {
  std::vector<int> column_field;
  std::vector<std::pair<size_t, std::string>> unknown;  // column, as the message names it
  std::vector<size_t> unnamed;                          // columns without a name
};

std::optional<Header> header_columns(std::ostream& err, const std::string& file, const Layout& lay,
                                     const csv::Row& head) {
  Header out;
  std::map<int, std::string> seen;
  for (size_t col = 0; col < head.fields.size(); ++col) {
    const std::string h = wp::trim_both(head.fields[col]);
    if (header_key(h).empty()) {
      out.unnamed.push_back(col);
      out.column_field.push_back(-1);
      continue;
    }
    int found = field_of_header(lay.words, h);
    if (found < 0) {
      out.unknown.emplace_back(col, "\"" + shown(h) + "\" (the nearest is \"" + nearest_header(lay.words, h) + "\")");
    } else if (auto [at, added] = seen.emplace(found, h); !added) {
      err << "wedding import: " << file << ": line " << head.line << ": the column "
             << lay.fields[static_cast<size_t>(found)].name << " is named twice (\"" << shown(at->second)
             << "\" and \"" << shown(h) << "\")\n";
      return std::nullopt;
    }
    out.column_field.push_back(found);
  }
  return out;
}

// A stored value the planner's first opening would report as damaged, or a
// memo that cannot be read: the alert's words ("Not a number in C_COST of
// record 3"), with the file; "" when there is none.
std::string damage_in(wp::db::Table& table) {
  wp::db::Table* t = &table;
  t->set_hide_deleted(true);
  std::string words = app::damaged_values_text(*t);
  if (!words.empty()) return t->path() + ": " + words;
  std::vector<int> memos;
  for (size_t i = 0; i < t->fields().size(); ++i)
    if (t->fields()[i].type == 'M') memos.push_back(static_cast<int>(i));
  if (!memos.empty())
    for (t->go_top(); !t->eof(); t->skip(1))
      for (int i : memos) {
        try {
          t->get(i);
        } catch (const wp::FileError& e) {
          return e.file() + ": " + e.description() + " of record " + std::to_string(t->recno());
        }
      }
  return "";
}

// The first pass over the file: every row checked, nothing kept but the
// names and the rows to leave out.
struct Checked {
  std::string not_csv;   // what the file is when it is no CSV text in UTF-8
  std::string csv_error;  // the CSV reader's words
  bool header_found = false;
  int header_line = 0;
  size_t rows = 0;                // rows to add
  std::vector<uint32_t> skipped;  // data rows (counted from 1) already in the table
  int bad_rows = 0;
};

// Records appended in blocks of this many: memory holds a block, never
// the file.
constexpr size_t kBlockRows = 4096;

// The records the first pass made for one table, as they will be stored,
// kept in an unnamed file beside the tables until the second pass appends
// them: each record as the bytes where it differs from the record before
// (the first from blanks), then the number of its memo texts, then each
// text's field, length and bytes.  The bytes that differ go as runs: the
// bytes skipped since the last run and the run's length (two bytes each),
// then the run's bytes; 0xFFFF for the bytes skipped ends the record (a
// record is shorter than that).
class RecordSpool {
 public:
  RecordSpool(const std::string& dir, size_t record_size)
      : fd_(unnamed_file(dir)), size_(record_size), last_(record_size, ' ') {}
  ~RecordSpool() { ::close(fd_); }
  RecordSpool(const RecordSpool&) = delete;
  RecordSpool& operator=(const RecordSpool&) = delete;

  void add(const std::string& record, const std::vector<wp::db::Table::MemoText>& memos) {
    if (record.size() != size_ || size_ >= kEnd)
      throw wp::FileError("Records of another size", "a temporary file", wp::dos::InvalidFunction, false);
    put_changes(record);
    put32(static_cast<uint32_t>(memos.size()));
    for (const auto& m : memos) {
      put32(static_cast<uint32_t>(m.field));
      put32(static_cast<uint32_t>(m.text.size()));
      buf_ += m.text;
    }
    ++count_;
    if (buf_.size() >= (1u << 20)) keep();
  }
  size_t count() const { return count_; }

  // Every record appended to `t`, a block at a time.
  void append_to(wp::db::Table& t) {
    keep();
    uint64_t at = 0;
    // What was read of the file and not yet taken: in[pos, end).
    std::vector<char> in(1 << 20);
    size_t pos = 0, end = 0;
    auto need = [&](size_t n) {
      if (end - pos >= n) return;
      std::memmove(in.data(), in.data() + pos, end - pos);
      end -= pos;
      pos = 0;
      if (in.size() < n) in.resize(n);
      while (end < n) {
        ssize_t r = ::pread(fd_, in.data() + end, in.size() - end, static_cast<off_t>(at));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) throw wp::FileError("Read error", "a temporary file", wp::dos::ReadFault);
        end += static_cast<size_t>(r);
        at += static_cast<uint64_t>(r);
      }
    };
    // The next number of v's width.
    auto take = [&](auto v) {
      need(sizeof v);
      std::memcpy(&v, in.data() + pos, sizeof v);
      pos += sizeof v;
      return v;
    };
    auto get32 = [&] { return take(uint32_t{0}); };
    auto get16 = [&] { return take(uint16_t{0}); };
    std::string block;
    std::vector<wp::db::Table::MemoText> memos;
    size_t in_block = 0;
    std::string record(size_, ' ');  // the record before, then this one
    for (size_t r = 0; r < count_; ++r) {
      if (in_block == 0) block.reserve(std::min(kBlockRows, count_ - r) * size_ + 1);
      for (size_t i = 0;;) {
        const uint16_t skip = get16();
        if (skip == kEnd) break;
        const uint16_t len = get16();
        i += skip;
        if (i + len > size_) throw wp::FileError("Read error", "a temporary file", wp::dos::ReadFault);
        need(len);
        std::memcpy(record.data() + i, in.data() + pos, len);
        pos += len;
        i += len;
      }
      block += record;
      for (uint32_t m = get32(); m > 0; --m) {
        wp::db::Table::MemoText text;
        text.record = in_block;
        text.field = static_cast<int>(get32());
        const uint32_t len = get32();
        need(len);
        text.text.assign(in.data() + pos, len);
        pos += len;
        memos.push_back(std::move(text));
      }
      if (++in_block == kBlockRows || r + 1 == count_) {
        t.append_made(std::move(block), memos);
        block.clear();
        memos.clear();
        in_block = 0;
      }
    }
  }

 private:
  static constexpr uint16_t kEnd = 0xFFFF;
  // The runs of eight-byte words (the last one shorter) where `record`
  // differs from the record before, and `record` kept as the one before
  // the next.
  void put_changes(const std::string& record) {
    const char* now = record.data();
    char* before = last_.data();
    auto differs = [&](size_t at) {
      if (at + 8 > size_) return std::memcmp(now + at, before + at, size_ - at) != 0;
      uint64_t x, y;
      std::memcpy(&x, now + at, 8);
      std::memcpy(&y, before + at, 8);
      return x != y;
    };
    size_t done = 0;  // bytes up to here are written or skipped
    for (size_t i = 0; i < size_; i += 8) {
      if (!differs(i)) continue;
      size_t end = i + 8;
      while (end < size_ && differs(end)) end += 8;
      end = std::min(end, size_);
      put16(static_cast<uint16_t>(i - done));
      put16(static_cast<uint16_t>(end - i));
      buf_.append(now + i, end - i);
      std::memcpy(before + i, now + i, end - i);
      done = i = end;
    }
    put16(kEnd);
  }
  void put16(uint16_t v) { buf_.append(reinterpret_cast<const char*>(&v), 2); }
  void put32(uint32_t v) { buf_.append(reinterpret_cast<const char*>(&v), 4); }
  void keep() {
    if (buf_.empty()) return;
    wp::fs::pwrite_all(fd_, buf_.data(), buf_.size(), written_, "a temporary file");
    written_ += buf_.size();
    buf_.clear();
  }
  int fd_;
  size_t size_;
  std::string last_;  // the record added last (blanks before the first)
  size_t count_ = 0;
  uint64_t written_ = 0;
  std::string buf_;
};

// How the first pass makes the records of one table: from a new record
// with the form's new-record values, each row's values stored over them.
struct Maker {
  std::unique_ptr<wp::db::Table> table;  // open to read: its names, its damage
  // A table of an older layout is written anew with the fields its
  // definition appends at its first write: its records are made in that
  // layout, on an empty table of it in a temporary folder of their own.
  std::unique_ptr<wp::db::Table> upgraded;
  std::string scratch;  // that folder
  std::string base;     // a new record with the form's values
  std::vector<wp::db::Table::MemoText> base_memos;
  std::unique_ptr<RecordSpool> spool;
  std::shared_ptr<const CheckedTable> checked;  // the table found whole

  std::unordered_map<std::string, int> index;  // field name -> number

  Maker() = default;
  Maker(const Maker&) = delete;
  Maker& operator=(const Maker&) = delete;
  ~Maker() {
    upgraded.reset();
    if (!scratch.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(scratch, ec);
    }
  }

  // The table the records are made for.
  wp::db::Table& shape() const { return upgraded ? *upgraded : *table; }

  void open(const std::string& dir, app::TableId id) {
    table = wp::db::Table::open_to_read(wp::fs::resolve(dir, app::table_def(id).file));
    std::vector<wp::db::FieldDef> missing = app::missing_appended(app::table_def(id), table->fields());
    if (!missing.empty() && app::field_mismatch(app::table_def(id), table->fields(), app::Appended::MayLack).empty()) {
      std::vector<wp::db::FieldDef> all = table->fields();
      all.insert(all.end(), missing.begin(), missing.end());
      const char* tmp = std::getenv("TMPDIR");
      std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/wedding-layout-XXXXXX";
      if (!::mkdtemp(name.data())) throw wp::FileError("Cannot make a temporary folder", name, wp::dos::AccessDenied);
      scratch = name;
      const std::string path = scratch + "/" + app::table_def(id).file;
      wp::db::create_table(path, all);
      upgraded = wp::db::Table::open_to_read(path);
    }
    base = shape().blank_record();
    for (size_t i = 0; i < shape().fields().size(); ++i)
      index.emplace(shape().fields()[i].name, static_cast<int>(i));
  }
  // A value stored in the record (a memo's text kept beside it).
  void put(std::string& record, std::vector<wp::db::Table::MemoText>& memos, const std::string& name,
           const wp::Value& v) const {
    wp::db::Table& t = shape();
    auto at = index.find(name);
    const int i = at != index.end() ? at->second : t.field_index(name);
    if (i < 0) throw wp::FileError("Variable not found: " + name, table->path(), wp::dos::InvalidFunction, false);
    if (t.fields()[static_cast<size_t>(i)].type == 'M') {
      std::erase_if(memos, [i](const auto& m) { return m.field == i; });
      memos.push_back({0, i, v.str});
    } else {
      t.encode(record, i, v);
    }
  }
  void set_base(const Values& values) {
    for (const auto& [k, v] : values) put(base, base_memos, k, v);
  }
  void add(const Values& values) {
    std::string record = base;
    std::vector<wp::db::Table::MemoText> memos = base_memos;
    for (const auto& [k, v] : values) put(record, memos, k, v);
    std::erase_if(memos, [](const auto& m) { return m.text.empty(); });
    spool->add(record, memos);
  }
  // A checked row's record, made in memory kept from row to row.  The
  // row's fields are the layout's, which are this table's (shape()).
  void add(const RowCheck& row) {
    wp::db::Table& t = shape();
    record_.assign(base);
    memos_ = base_memos;
    for (int i : row.fields) {
      const wp::Value& v = row.value[static_cast<size_t>(i)];
      if (t.fields()[static_cast<size_t>(i)].type == 'M') {
        std::erase_if(memos_, [i](const auto& m) { return m.field == i; });
        memos_.push_back({0, i, v.str});
      } else {
        t.encode(record_, i, v);
      }
    }
    std::erase_if(memos_, [](const auto& m) { return m.text.empty(); });
    spool->add(record_, memos_);
  }

 private:
  std::string record_;
  std::vector<wp::db::Table::MemoText> memos_;
};

// One file's rows checked for a table, with the records they make waiting
// in their spools.
struct Plan {
  app::TableId id = app::GUESTS;
  Maker made, copies;  // the table's records; a party import's guest copies
  Names names;         // the table's names and the rows' (kept_names: every row's)
  bool keep_names = false;
  bool converted = false;  // a table saved in another code page
  bool upgraded = false;   // a table of an older layout (Maker::upgraded)
  size_t rows = 0;         // records to add
  size_t skipped = 0;      // rows already in the table
};

// The rows of `file` checked for the plan's table, each value as the
// table's form takes it, and the records made: Done, or BadData after
// naming what is wrong.  A party import checks its guest copies against
// `guest_rows` when given (the names of the guests being added with it)
// instead of the guest list; a person's household is a guest of the guest
// list, or one of `guest_rows` when given.
int plan_rows(Io& io, const std::string& file, const Args& a, Plan& plan, Names* guest_rows = nullptr) {
  const app::TableId id = plan.id;
  const app::TableDef& def = app::table_def(id);
  const char* tname = table_name(id);
  const std::string dir = io.dir.empty() ? "." : io.dir;
  const bool check_names = by_names(id) && !a.has("--allow-duplicates");

  std::unique_ptr<Input> input;
  try {
    input = std::make_unique<Input>(open_input(file), file);
  } catch (const wp::FileError& e) {
    io.err << "wedding import: " << plain_words(e) << "\n";
    return BadData;
  }

  // What the table says before a row is read: its layout, damage.
  Layout lay;
  lay.id = id;
  std::string table_problem;  // said once the file reads as CSV
  Names& names = plan.names;
  Names own_guests;  // for a party import the guests'
  Names& guests = guest_rows ? *guest_rows : own_guests;
  std::unique_ptr<wp::db::Table> guest_list;  // a persons import: the households
  NameSet ids;  // the reception tables' ids: one row for each table
  Maker& made = plan.made;
  Maker& copies = plan.copies;
  Values base_values;  // the form's new-record values
  try {
    made.open(io.dir, id);
    lay.fields = made.table->fields();
    // A table without the fields added to its definition since gets them at
    // its first write: their columns are taken.
    if (std::string wrong = app::field_mismatch(def, lay.fields, app::Appended::MayLack); !wrong.empty()) {
      table_problem = def.file + ": " + wrong + "; nothing was added to the " + tname + " table";
      made.table.reset();
    } else {
      lay.fields = made.shape().fields();
      // A table the planner would report damaged is mended there first: the
      // import does not add to it.  What the last import found (the check
      // file) stands while the table has not changed since; else the table
      // is checked now, and what was found is kept once records are added.
      if (id == app::WPARTY) copies.open(io.dir, app::GUESTS);
      for (Maker* m : {&made, &copies}) {
        if (!m->table || !table_problem.empty()) continue;
        if ((m->checked = CheckedTable::read(*m->table))) continue;
        if (std::string damage = damage_in(*m->table); !damage.empty()) {
          table_problem = damage + "; mend it in the wedding planner, then import again; nothing was added to the " +
                          tname + " table";
        } else {
          m->checked = CheckedTable::of(*m->table);
        }
      }
      if (table_problem.empty()) {
        if (check_names) names.use(*made.table, made.checked);
        if (copies.table && !guest_rows) guests.use(*copies.table, copies.checked);
        if (id == app::PERSONS) {
          guest_list = wp::db::Table::open_to_read(wp::fs::resolve(io.dir, app::table_def(app::GUESTS).file));
          // The guest list is only read: a check file void for it is not
          // made again here.
          std::shared_ptr<const CheckedTable> households = CheckedTable::read(*guest_list);
          if (!households) households = CheckedTable::of(*guest_list);
          own_guests.use(*guest_list, households);
          lay.household = [&own_guests, guest_rows](const std::string& last, const std::string& formal) {
            return own_guests.has(last, formal) || (guest_rows && guest_rows->has(last, formal));
          };
        }
        if (id == app::RTABLES) {
          wp::db::Table& t = *made.table;
          t.set_hide_deleted(true);
          for (t.go_top(); !t.eof(); t.skip(1)) ids.insert(wp::upper_ascii(wp::trim_right(t.get(fld::T_ID).str)), "");
        }
      }
    }
  } catch (const wp::FileError& e) {
    table_problem = plain_words(e);
  }
  const app::RecordFlow& flow = flow_of(id);
  if (table_problem.empty()) {
    try {
      // The form's new-record values (today's date among them) under every
      // row's.
      Values fresh(flow.new_values.begin(), flow.new_values.end());
      if (flow.pass.fresh_values) {
        wp::HeadlessBackend be(false);
        be.fake_clock().set(wp::SystemClock().today());
        app::App program(be, dir);
        for (auto& v : flow.pass.fresh_values(program)) fresh.push_back(std::move(v));
      }
      made.set_base(fresh);
      made.spool = std::make_unique<RecordSpool>(dir, made.base.size());
      base_values = std::move(fresh);
      if (copies.table) copies.spool = std::make_unique<RecordSpool>(dir, copies.base.size());
    } catch (const wp::FileError& e) {
      table_problem = plain_words(e);
    }
  }
  lay.words = column_words(id, lay.fields);
  lay.header_field = header_fields(lay.words);
  lay.header_field.erase("");
  const bool check_rows = table_problem.empty();

  // The first pass: the file as text and as CSV, every row checked; what
  // rows say goes to the spool until the file is known to be whole.
  Checked seen;
  Spool spool;
  std::optional<Header> header;
  std::ostringstream header_error;  // a column named twice
  std::vector<bool> unnamed_holds;  // per unnamed column: a row holds a value in it
  try {
    lay.how.separator = csv::separator_of(input->head(1 << 20));
    TextCheck text;
    csv::Reader reader(input->source(), lay.how.separator, [&](std::string_view line) {
      text.line(line);
      return !text.settled();
    });
    uint32_t data_row = 0;
    RowCheck checked;     // the row being checked
    std::string scratch;  // a header key being compared
    try {
      for (csv::Row row; reader.next(row);) {
        if (!seen.header_found) {
          if (row_empty(row)) continue;
          seen.header_found = true;
          seen.header_line = row.line;
          if (!check_rows) continue;
          header = header_columns(header_error, file, lay, row);
          if (!header) continue;
          lay.column_field = header->column_field;
          lay.read_fields();
          unnamed_holds.assign(header->unnamed.size(), false);
          continue;
        }
        if (!check_rows || !header) continue;
        for (size_t u = 0; u < header->unnamed.size(); ++u)
          if (header->unnamed[u] < row.fields.size() && !wp::trim_view(row.fields[header->unnamed[u]]).empty())
            unnamed_holds[u] = true;
        if (row_empty(row)) continue;
        ++data_row;
        check_row(lay, row, checked, scratch);
        if (!checked.problems.empty()) {
          for (const auto& p : checked.problems)
            spool.out() << "wedding import: " << file << ": line " << row.line
                        << (p.column.empty() ? "" : ", column ") << p.column << ": " << p.why << "\n";
          ++seen.bad_rows;
          continue;
        }
        if (check_names || plan.keep_names) {
          const std::string &l = checked.text(lay.lname), &f = checked.text(lay.fname);
          if (!names.insert(l, f) && check_names) {
            spool.out() << "wedding import: " << file << ": line " << row.line << ": skipped, already in the "
                        << tname << " table: " << wp::cp437::to_utf8(l) << ", " << wp::cp437::to_utf8(f) << "\n";
            seen.skipped.push_back(data_row);
            continue;
          }
        }
        if (id == app::RTABLES) {
          const std::string tid = wp::upper_ascii(wp::trim_right(checked.text(lay.tid)));
          if (!ids.insert(tid, "")) {
            spool.out() << "wedding import: " << file << ": line " << row.line << ": skipped, already in the "
                        << tname << " table: " << wp::cp437::to_utf8(tid) << "\n";
            seen.skipped.push_back(data_row);
            continue;
          }
        }
        ++seen.rows;
        if (seen.bad_rows == 0) {
          if (id == app::WPARTY) {
            // A member's guest copy, as the party's add form makes it:
            // unless a guest is named exactly so already.
            std::vector<wp::Value> shared;
            for (const char* f : app::shared_fields()) {
              const int at = lay.field(f);
              std::string value = at >= 0 && checked.given[static_cast<size_t>(at)] ? checked.text(at)
                                                                                  : given(base_values, f);
              shared.push_back(wp::Value::C(value.substr(0, static_cast<size_t>(app::field_width(app::GUESTS, f)))));
            }
            if (guests.insert(wp::trim_right(shared[0].str), wp::trim_right(shared[1].str)))
              copies.add(app::guest_copy_record(shared));
          }
          made.add(checked);
        }
      }
    } catch (const csv::CsvError& e) {
      seen.csv_error = e.what();
      // The text is looked at to its end: a file that is no UTF-8 text is
      // named for that first.
      reader.look_at_rest();
    }
    seen.not_csv = text.verdict();
  } catch (const wp::FileError& e) {
    io.err << "wedding import: " << plain_words(e) << "\n";
    return BadData;
  }
  names.release();
  own_guests.release();
  plan.converted = (made.table && made.table->read_converted()) || (copies.table && copies.table->read_converted());
  plan.upgraded = made.upgraded || copies.upgraded;
  lay.household = nullptr;
  guest_list.reset();
  made.table.reset();
  copies.table.reset();
  if (!seen.not_csv.empty()) {
    io.err << "wedding import: " << file << " is " << seen.not_csv << "; nothing was added to the " << tname
           << " table\n";
    return BadData;
  }
  if (!seen.csv_error.empty()) {
    io.err << "wedding import: " << file << ": " << seen.csv_error << "\n";
    return BadData;
  }
  if (!seen.header_found) {
    io.err << "wedding import: " << file << ": no header row\n";
    return BadData;
  }
  if (!table_problem.empty()) {
    io.err << "wedding import: " << table_problem << "\n";
    return BadData;
  }
  if (!header) {
    io.err << header_error.str();
    return BadData;
  }
  {
    // Columns that are not fields, in their order.
    std::vector<std::pair<size_t, std::string>> unknown = header->unknown;
    for (size_t u = 0; u < header->unnamed.size(); ++u)
      if (unnamed_holds[u])
        unknown.emplace_back(header->unnamed[u], "(column " + std::to_string(header->unnamed[u] + 1) + ", without a name)");
    std::stable_sort(unknown.begin(), unknown.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    if (!unknown.empty() && !a.has("--ignore-unknown")) {
      io.err << "wedding import: " << file << ": line " << seen.header_line << ": no such column in the " << tname
             << " table:";
      for (const auto& u : unknown) io.err << " " << u.second;
      io.err << " (wedding import " << tname << " --columns lists the headers; --ignore-unknown leaves them out)\n";
      return BadData;
    }
  }
  try {
    spool.copy_to(io.err);
  } catch (const wp::FileError&) {
  }
  if (seen.bad_rows) {
    io.err << "wedding import: " << seen.bad_rows << (seen.bad_rows == 1 ? " bad row" : " bad rows")
           << ": nothing was added to the " << tname << " table\n";
    return BadData;
  }
  plan.rows = seen.rows;
  plan.skipped = seen.skipped.size();
  return Done;
}

// The settings files of the folder `from` copied into the staging folder,
// with the moves that put them in the data folder.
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

// The records an import appended to one table, for its check file.
struct Appended {
  TableMarks before;  // the table's files before the import
  std::string path, memo;
  uint32_t first = 0, count = 0;
  std::vector<NameEntry> names;
  bool fits = false;  // few enough for the check file's tail
  static constexpr uint32_t kMostRead = 1u << 16;
  // The records from `first` on, read back from the table that got them
  // (not when they are too many for any tail: the check file is then left
  // void).
  void read_from(wp::db::Table& t) {
    path = t.path();
    memo = t.memo_path();
    count = t.reccount();
    fits = count + 1 >= first && count + 1 - first <= kMostRead;
    const int l = t.field_index(fld::G_LNAME), f = t.field_index(fld::G_FNAME);
    if (!fits || l < 0 || f < 0) return;
    for (uint32_t r = first; r <= count; ++r) {
      t.go_to(r);
      names.push_back({name_hash(wp::trim_right(t.get(l).str), wp::trim_right(t.get(f).str)), r});
    }
  }
  // The check file made to speak of the table with its new records (a
  // check made from the table by this import written first).
  void note(const CheckedTable* checked) const {
    if (!fits || !checked) return;
    checked->save(path);
    CheckedTable::extend(path, memo, before, first, count, names);
  }
};

// The second pass: the records of the plans appended to their tables (a
// party member's guest copy to the guest list), the settings files of the
// folder `settings` ("" for none) along, after the folder as it was is kept
// among the snapshots.  The tables change together: appended in place
// behind one note, or, for a table saved in another code page and for the
// settings, in copies in the staging folder moved in by one note.  `what`
// names what gets the records in messages ("the guests table").
int commit_plans(Io& io, const std::vector<Plan*>& plans, const std::string& settings, const std::string& what) {
  bool any = !settings.empty();
  for (const Plan* plan : plans) any = any || plan->rows > 0;
  if (!any) return Done;
  namespace fsys = std::filesystem;
  const std::string dir = io.dir.empty() ? "." : io.dir;
  std::vector<app::TableId> written;
  auto write_once = [&](app::TableId t) {
    if (std::find(written.begin(), written.end(), t) == written.end()) written.push_back(t);
  };
  bool converted = false;
  for (const Plan* plan : plans) {
    if (plan->rows == 0) continue;
    // The party's guest copies go to the guest list.
    if (plan->id == app::WPARTY) write_once(app::GUESTS);
    write_once(plan->id);
    converted = converted || plan->converted || plan->upgraded;
  }
  // A table saved in another code page, or of an older layout, is stored
  // anew by its first write: such an import goes through copies in a
  // staging folder, moved in whole, and so do settings files.  Any other
  // appends in place, behind a note.
  const bool in_place = !converted && settings.empty();
  const std::string stage = (fsys::path(dir) / app::kImportStaging).string();
  const std::string at = in_place ? dir : stage;
  auto cut_short = [&](const std::exception& e) {
    if (!in_place && wp::fs::exists(stage, app::kImportMoves)) {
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
  };
  try {
    // The folder as it was, kept among the snapshots first.
    wp::fs::crash_point("import:checked");
    app::keep_snapshot(dir);
    if (!in_place) {
      fsys::create_directory(stage);
      for (auto t : written) stage_table(dir, stage, t);
    }
    std::map<app::TableId, std::unique_ptr<wp::db::Table>> targets;
    std::vector<app::AppendMark> marks;
    std::map<app::TableId, Appended> appended;
    for (auto t : written) {
      auto& table = targets[t];
      if (in_place) {
        const std::string path = wp::fs::resolve(at, app::table_def(t).file);
        appended[t].before = marks_of(path, wp::db::memo_path_for(path));
      }
      table = wp::db::Table::open(wp::fs::resolve(at, app::table_def(t).file));
      // An older layout gains the appended fields at the first append (a
      // staged copy: see in_place).
      if (!in_place) app::upgrade_fields(app::table_def(t), *table);
      auto ext = table->extent();
      marks.push_back({fsys::path(table->path()).filename().string(), ext.count, ext.memo_size});
      if (in_place) appended[t].first = ext.count + 1;
    }
    if (in_place) app::note_append(dir, marks);
    // In the plans' order: the guest list's own rows before a party's
    // guest copies.
    for (Plan* plan : plans) {
      if (plan->rows == 0) continue;
      plan->made.spool->append_to(*targets[plan->id]);
      if (plan->copies.spool) plan->copies.spool->append_to(*targets[app::GUESTS]);
    }
    wp::fs::crash_point("import:added");
    for (auto& [t, table] : targets) {
      if (in_place) appended[t].read_from(*table);
      table->close();
    }
    if (in_place) {
      app::end_append(dir);
      // What the import found of each table now speaks of it with its new
      // records.
      std::map<app::TableId, const CheckedTable*> checks;
      for (const Plan* plan : plans) {
        checks.emplace(plan->id, plan->made.checked.get());
        if (plan->copies.checked) checks.emplace(app::GUESTS, plan->copies.checked.get());
      }
      for (auto& [t, a] : appended) a.note(checks[t]);
    } else {
      std::vector<app::ImportMove> moves;
      for (auto t : written) add_moves(dir, stage, t, moves);
      add_settings(dir, settings, stage, moves);
      app::commit_import(dir, moves);
    }
  } catch (const std::exception& e) {
    return cut_short(e);
  }
  return Done;
}

// --- import all ----------------------------------------------------------------

// What `wedding export all` wrote (one CSV file per table, named as the
// command names the table, and the settings files) read into a folder whose
// tables are empty.  Every table is read and checked first; then all go in
// together, the guest list before the party, so that each member finds its
// own guest row (with its seat, reply and gifts) as its copy, and one note
// moves them in with the settings.  Every row goes in: the rows come from
// one folder, duplicates and all.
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
  std::vector<std::unique_ptr<Plan>> plans;
  Plan* guest_plan = nullptr;
  // all_tables() lists the guest list first: the guests are planned and
  // staged before the party and the persons, whose households they are.
  static_assert(app::GUESTS == 0);
  for (size_t i = 0; i < app::all_tables().size(); ++i) {
    const auto id = static_cast<app::TableId>(i);
    const std::string file = from + "/" + table_name(id) + ".csv";
    if (!wp::fs::size_of(file)) continue;
    auto plan = std::make_unique<Plan>();
    plan->id = id;
    // The guests' names, for the party members to find their own rows.
    plan->keep_names = id == app::GUESTS;
    // The party's copies and the persons' households look among the
    // guests' rows.
    const bool by_guests = (id == app::WPARTY || id == app::PERSONS) && guest_plan;
    if (int st = plan_rows(io, file, all, *plan, by_guests ? &guest_plan->names : nullptr);
        st != Done)
      return st;
    if (id == app::GUESTS) guest_plan = plan.get();
    plans.push_back(std::move(plan));
  }
  if (plans.empty()) {
    io.err << "wedding import: " << from << " holds none of the files wedding export all writes ("
           << table_names() << ", each .csv)\n";
    return BadData;
  }
  std::vector<Plan*> given;
  for (auto& p : plans) given.push_back(p.get());
  if (int st = commit_plans(io, given, from, "the folder"); st != Done) return st;
  for (const Plan* plan : given)
    io.out << plan->rows << (plan->rows == 1 ? " record" : " records") << " added, table " << table_name(plan->id)
           << "\n";
  return Done;
}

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
  plan.id = *id;
  if (int st = plan_rows(io, file, *a, plan); st != Done) return st;
  if (int st = commit_plans(io, {&plan}, "", std::string("the ") + tname + " table"); st != Done) return st;
  io.out << plan.rows << (plan.rows == 1 ? " record" : " records") << " added, " << plan.skipped
         << " skipped, table " << tname << "\n";
  return Done;
}

}  // namespace cli

#include "cli/interchange.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/date.h"
#include "platform/text.h"

namespace cli {
namespace {

struct Named {
  const char* name;
  app::TableId id;
};
constexpr Named kTables[] = {
    {"guests", app::GUESTS}, {"party", app::WPARTY}, {"costs", app::COSTS},
    {"dates", app::DATES},   {"custom", app::CUSTOM}, {"tables", app::RTABLES},
    {"persons", app::PERSONS},
};

// A memo's text: its hard line breaks (CR LF) and tabs kept, the soft
// breaks of the memo editor's wrapping dropped, the rest as letters.
std::string memo_utf8(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Both bytes of a soft break go, with nothing put in their place: "ab", 8D, 0A, "cd" gives
    // "abcd". An 8D without a line feed after it is converted as a letter.
    if (c == '\x8D' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
    } else if (c == '\r' || c == '\n' || c == '\t') {
      out += c;
    } else if (c == '\x1A') {
      break;  // the end-of-text mark of older writers
    } else {
      // The cast keeps letters above 127 from turning negative where char is signed.
      wp::cp437::append_utf8(out, wp::cp437::to_unicode(static_cast<uint8_t>(c)));
    }
  }
  return out;
}

}  // namespace

std::optional<app::TableId> table_by_name(const std::string& word) {
  for (const auto& t : kTables)
    if (wp::iequal_ascii(word, t.name)) return t.id;
  return std::nullopt;
}

std::string table_names() {
  std::string out;
  for (const auto& t : kTables) out += (out.empty() ? "" : ", ") + std::string(t.name);
  return out;
}

std::optional<app::TableId> table_argument(Io& io, const char* command, const std::string& word) {
  auto id = table_by_name(word);
  if (!id) io.err << "wedding " << command << ": no table " << word << " (the tables are " << table_names() << ")\n";
  return id;
}

const char* table_name(app::TableId id) {
  for (const auto& t : kTables)
    if (t.id == id) return t.name;
  return "?";
}

std::string csv_text(const wp::db::FieldDef& f, const wp::Value& v) {
  switch (f.type) {
    case 'D': {
      if (!v.is_date() || v.date == 0) return "";
      int y, m, d;
      wp::date::to_ymd(v.date, y, m, d);
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
      return buf;
    }
    case 'L': return v.truthy() ? "Y" : "N";
    case 'N': return wp::trim_both(wp::str_num(v.num, f.width, f.decimals));
    case 'M': return guarded(memo_utf8(v.str));
    default: {
      // A control character in a one-line text (the PC screen shows it as a
      // glyph no one types) goes out as a blank.
      std::string text = wp::trim_right(v.str);
      for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') c = ' ';
      return guarded(wp::cp437::to_utf8(wp::trim_right(text)));
    }
  }
}

namespace {

bool starts_formula(std::string_view cell) {
  return !cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos;
}

// The apostrophes a text begins with.
size_t leading_apostrophes(std::string_view cell) {
  size_t n = 0;
  while (n < cell.size() && cell[n] == '\'') ++n;
  return n;
}

}  // namespace

std::string guarded(std::string text) {
  if (starts_formula(std::string_view(text).substr(leading_apostrophes(text)))) text.insert(0, 1, '\'');
  return text;
}

std::string_view unguarded_view(std::string_view cell) {
  size_t n = leading_apostrophes(cell);
  if (n > 0 && starts_formula(cell.substr(n))) cell.remove_prefix(1);
  return cell;
}

std::string unguarded(std::string cell) { return std::string(unguarded_view(cell)); }

}  // namespace cli

#include "cli/csv.h"

#include <csv.h>

#include <memory>

namespace cli::csv {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

struct Reader {
  std::string_view text;
  std::vector<Row> rows;
  Row cur;
  size_t consumed = 0;  // bytes handed to the parser so far
  int line = 1;         // line of the next byte handed to the parser
  int row_line = 0;     // line the record being read started on (0: none yet)

  static void on_field(void* s, size_t len, void* data) {
    auto* r = static_cast<Reader*>(data);
    r->cur.fields.emplace_back(s ? static_cast<const char*>(s) : "", s ? len : 0);
  }
  static void on_record(int, void* data) {
    auto* r = static_cast<Reader*>(data);
    r->cur.line = r->row_line;
    // A blank line gives one empty field: no record.
    if (!(r->cur.fields.size() == 1 && r->cur.fields[0].empty())) r->rows.push_back(std::move(r->cur));
    r->cur = Row{};
  }
};

}  // namespace

char separator_of(std::string_view text) {
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  int commas = 0, semis = 0;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    else if (!quoted && (c == '\n' || c == '\r')) break;
    else if (!quoted && c == ',') ++commas;
    else if (!quoted && c == ';') ++semis;
  }
  return semis > commas ? ';' : ',';
}

std::vector<Row> parse(std::string_view text) {
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  csv_parser p;
  if (csv_init(&p, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) throw CsvError("out of memory");
  std::unique_ptr<csv_parser, void (*)(csv_parser*)> guard(&p, csv_free);
  csv_set_delim(&p, static_cast<unsigned char>(separator_of(text)));
  Reader r;
  r.text = text;
  // Fed a line at a time, so that each record knows the line it starts on.
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    end = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view piece = text.substr(pos, end - pos);
    // A line that starts no field (the parser's state "row not begun")
    // may still be blank, which gives no record: the record's line is
    // the one where its first byte comes.
    if (p.pstate == 0) r.row_line = r.line;
    if (csv_parse(&p, piece.data(), piece.size(), Reader::on_field, Reader::on_record, &r) != piece.size())
      throw CsvError("line " + std::to_string(r.line) + ", column " + std::to_string(r.cur.fields.size() + 1) +
                     ": a quote inside a value that does not start with one, or text after a closing quote "
                     "(a quote inside a value is written twice, and the value put in quotes)");
    // A record ended inside this piece: a new one starts on the next line.
    ++r.line;
    pos = end;
  }
  if (csv_fini(&p, Reader::on_field, Reader::on_record, &r) != 0)
    throw CsvError("line " + std::to_string(r.row_line ? r.row_line : r.line) + ", column " +
                   std::to_string(r.cur.fields.size() + 1) + ": a quoted value is not closed (its closing quote is missing)");
  return std::move(r.rows);
}

std::string record(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ',';
    const std::string& f = fields[i];
    if (f.find_first_of(",;\"\r\n") == std::string::npos && (f.empty() || (f.front() != ' ' && f.back() != ' '))) {
      out += f;
      continue;
    }
    // csv_write doubles the quotes and adds the outer ones.
    std::string buf(f.size() * 2 + 2, '\0');
    buf.resize(csv_write(buf.data(), buf.size(), f.data(), f.size()));
    out += buf;
  }
  out += "\r\n";
  return out;
}

}  // namespace cli::csv

#include "cli/csv.h"

#include <csv.h>

#include <algorithm>
#include <memory>

namespace cli::csv {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr size_t kBlock = 1 << 20;

}  // namespace

Source text_source(std::string_view text) {
  return [text, at = size_t{0}](char* buf, size_t n) mutable {
    size_t k = std::min(n, text.size() - at);
    std::copy_n(text.data() + at, k, buf);
    at += k;
    return k;
  };
}

Lines::Lines(Source read) : read_(std::move(read)) {}

bool Lines::next(std::string_view& line) {
  for (;;) {
    size_t nl = buf_.find('\n', pos_);
    if (nl != std::string::npos) {
      line = std::string_view(buf_).substr(pos_, nl + 1 - pos_);
      pos_ = nl + 1;
      return true;
    }
    if (end_) {
      if (pos_ >= buf_.size()) return false;
      line = std::string_view(buf_).substr(pos_);
      pos_ = buf_.size();
      return true;
    }
    // The part line kept, a block read after it.
    buf_.erase(0, pos_);
    pos_ = 0;
    if (block_.empty()) block_.resize(kBlock);
    size_t got = read_(block_.data(), block_.size());
    buf_.append(block_.data(), got);
    end_ = got == 0;
  }
}

struct Reader::State {
  State(Source read, Look l) : lines(std::move(read)), look(std::move(l)) {}
  Lines lines;
  Look look;
  bool stopped = false;  // `look` answered false
  csv_parser p;
  bool inited = false;
  bool first = true;  // before the first line (the byte-order mark)
  bool done = false;
  // The rows read and not yet handed out: ready[head, count).  The rows
  // past them, and those handed back by next(), keep their strings for the
  // rows still to come, so that a row's fields are read into memory that
  // is there already.
  std::vector<Row> ready;
  size_t head = 0, count = 0;
  Row cur;
  size_t fields = 0;  // fields of `cur` read so far (its strings past them are spare)
  int line = 1;      // line of the next byte handed to the parser
  int row_line = 0;  // line the record being read started on (0: none yet)

  ~State() {
    if (inited) csv_free(&p);
  }
  static void on_field(void* s, size_t len, void* data) {
    auto* r = static_cast<State*>(data);
    const char* text = s ? static_cast<const char*>(s) : "";
    if (!s) len = 0;
    if (r->fields < r->cur.fields.size()) r->cur.fields[r->fields].assign(text, len);
    else r->cur.fields.emplace_back(text, len);
    ++r->fields;
  }
  static void on_record(int, void* data) {
    auto* r = static_cast<State*>(data);
    r->cur.line = r->row_line;
    r->cur.fields.resize(r->fields);
    r->fields = 0;
    // A blank line gives one empty field: no record.
    if (r->cur.fields.size() == 1 && r->cur.fields[0].empty()) return;
    if (r->count == r->ready.size()) r->ready.emplace_back();
    std::swap(r->ready[r->count++], r->cur);
  }
};

Reader::Reader(Source read, char separator, Look look)
    : s_(std::make_unique<State>(std::move(read), std::move(look))) {
  if (csv_init(&s_->p, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) throw CsvError("out of memory");
  s_->inited = true;
  csv_set_delim(&s_->p, static_cast<unsigned char>(separator));
}

Reader::~Reader() = default;

bool Reader::next(Row& row) {
  State& r = *s_;
  while (r.head == r.count && !r.done) {
    std::string_view piece;
    bool got = !r.stopped && r.lines.next(piece);
    if (got && r.look && !r.look(piece)) {
      r.stopped = true;
      got = false;
    }
    if (!got) {
      r.done = true;
      if (csv_fini(&r.p, State::on_field, State::on_record, &r) != 0)
        throw CsvError("line " + std::to_string(r.row_line ? r.row_line : r.line) + ", column " +
                       std::to_string(r.fields + 1) +
                       ": a quoted value is not closed (its closing quote is missing)");
      break;
    }
    if (r.first && piece.substr(0, kBom.size()) == kBom) piece.remove_prefix(kBom.size());
    r.first = false;
    // Fed a line at a time, so that each record knows the line it starts
    // on.  A line that starts no field (the parser's state "row not
    // begun") may still be blank, which gives no record: the record's line
    // is the one where its first byte comes.
    if (r.p.pstate == 0) r.row_line = r.line;
    if (csv_parse(&r.p, piece.data(), piece.size(), State::on_field, State::on_record, &r) != piece.size())
      throw CsvError("line " + std::to_string(r.line) + ", column " + std::to_string(r.fields + 1) +
                     ": a quote inside a value that does not start with one, or text after a closing quote "
                     "(a quote inside a value is written twice, and the value put in quotes)");
    // A record ended inside this piece: a new one starts on the next line.
    ++r.line;
  }
  if (r.head == r.count) return false;
  std::swap(row, r.ready[r.head]);
  if (++r.head == r.count) r.head = r.count = 0;
  return true;
}

void Reader::look_at_rest() {
  State& r = *s_;
  std::string_view line;
  while (!r.stopped && r.look && r.lines.next(line)) r.stopped = !r.look(line);
}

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
  Reader reader(text_source(text), separator_of(text));
  std::vector<Row> rows;
  for (Row row; reader.next(row);) rows.push_back(std::move(row));
  return rows;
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

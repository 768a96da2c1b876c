#include "print/report_runner.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "core/app.h"
#include "core/procs.h"
#include "platform/date.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "sys/alert.h"

namespace app {

using wp::Value;
using wp::expr::Expr;

namespace {

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t b = 0;
  for (;;) {
    size_t e = s.find(sep, b);
    out.push_back(s.substr(b, e == std::string::npos ? std::string::npos : e - b));
    if (e == std::string::npos) return out;
    b = e + 1;
  }
}

std::string centred(const std::string& s, int width) {
  if (static_cast<int>(s.size()) >= width) return s.substr(0, static_cast<size_t>(width));
  return std::string(static_cast<size_t>((width - static_cast<int>(s.size())) / 2), ' ') + s;
}

// Text in lines of at most `width`: paragraphs at hard returns, soft
// returns (141, 10) as blanks, words kept whole where they fit.  The lines
// go into `out`, whose strings are reused; `flat` is room to work in.
void wrap_into(const std::string& text, int width, std::vector<std::string>& out, std::string& flat) {
  flat.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0x8D && i + 1 < text.size() && text[i + 1] == '\n') {
      flat += ' ';
      ++i;
    } else if (c != '\r') {
      flat += static_cast<char>(c);
    }
  }
  while (!flat.empty() && (flat.back() == ' ' || flat.back() == '\n')) flat.pop_back();
  auto trim_r = [](std::string_view v) {
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return v;
  };
  auto trim_l = [](std::string_view v) {
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    return v;
  };
  size_t used = 0;
  auto put = [&](std::string_view line) {
    if (used < out.size()) out[used].assign(line);
    else out.emplace_back(line);
    ++used;
  };
  auto w = static_cast<size_t>(width);
  std::string_view rest(flat);
  for (;;) {
    size_t nl = rest.find('\n');
    std::string_view para = trim_r(rest.substr(0, nl));
    if (para.empty()) {
      put({});
    } else {
      while (para.size() > w) {
        size_t cut = para.rfind(' ', w);
        if (cut == std::string_view::npos || cut == 0) cut = w;
        put(trim_r(para.substr(0, cut)));
        para = trim_l(para.substr(cut));
      }
      if (!para.empty()) put(para);
    }
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  if (used == 0) put({});
  out.resize(used);
}

// Does a text need more than one line of its column?
bool needs_wrap(const std::string& s, int width) {
  size_t end = s.find_last_not_of(' ');
  if (end == std::string::npos) return false;
  if (end + 1 > static_cast<size_t>(width)) return true;
  // One pass over the text (a search for either of two characters would
  // look each one up in the pair).
  for (size_t i = 0; i <= end; ++i)
    if (s[i] == '\r' || s[i] == '\n') return true;
  return false;
}

// Text of a value as a report shows it in `width` columns.
std::string report_cell(const Value& v, int width, int decimals);

std::string key_text(const Value& v) {
  if (v.is_char()) return wp::trim_right(v.str);
  return wp::trim_both(report_cell(v, 20, v.is_num() ? 2 : 0));
}

// The same into `out`, reusing its room.
void report_cell_into(const Value& v, int width, int decimals, std::string& out) {
  if (v.is_char()) {
    auto w = static_cast<size_t>(std::max(width, 0));
    out.assign(std::string_view(v.str).substr(0, w));
    out.resize(w, ' ');
  } else {
    out = report_cell(v, width, decimals);
  }
}

std::string report_cell(const Value& v, int width, int decimals) {
  auto w = static_cast<size_t>(std::max(width, 0));
  switch (v.type) {
    case Value::Type::Char: return wp::pad_right(v.str, w);
    case Value::Type::Num: return wp::str_num(v.num, width, decimals);
    case Value::Type::Date: return wp::pad_right(wp::date::dtoc(v.date), w);
    case Value::Type::Logical: return wp::pad_right(v.log ? ".T." : ".F.", w);
    case Value::Type::Nil: break;
  }
  return std::string(w, ' ');
}

}  // namespace

struct ReportLayout::Col {
  FrmColumn def;
  Expr contents;
};

ReportLayout::ReportLayout(const Frm& frm, Options opt, ReportSink& out)
    : frm_(frm), opt_(std::move(opt)), out_(out) {
  for (const auto& c : frm.columns) {
    cols_.push_back(Col{c, Expr::compile(c.contents)});
  }
  if (!frm.group.empty()) group_ = Expr::compile(frm.group);
  if (group_ && !frm.subgroup.empty()) subgroup_ = Expr::compile(frm.subgroup);
  // The text between the margins, or as wide as the columns need when the
  // form gives them more than its page: a column is never cut off.
  int columns_width = 0;
  for (const auto& c : cols_) columns_width += c.def.width + (columns_width ? 1 : 0);
  width_ = std::max({1, frm.page_width - frm.left_margin - frm.right_margin, columns_width});
  if (!opt_.heading.empty()) title_lines_.push_back(opt_.heading);
  if (!frm.title.empty())
    for (auto& l : split(frm.title, ';')) title_lines_.push_back(wp::trim_both(l));
  size_t heading_count = 0;
  std::vector<std::vector<std::string>> parts;
  for (const auto& c : cols_) {
    parts.push_back(c.def.heading.empty() ? std::vector<std::string>{} : split(c.def.heading, ';'));
    heading_count = std::max(heading_count, parts.back().size());
  }
  for (size_t i = 0; i < heading_count; ++i) {
    std::string line;
    for (size_t k = 0; k < cols_.size(); ++k) {
      if (k) line += ' ';
      line += wp::pad_right(i < parts[k].size() ? parts[k][i] : "", static_cast<size_t>(cols_[k].def.width));
    }
    heading_lines_.push_back(line);
  }
  group_sums_.assign(cols_.size(), 0);
  subgroup_sums_.assign(cols_.size(), 0);
  grand_sums_.assign(cols_.size(), 0);
}

ReportLayout::~ReportLayout() = default;

bool ReportLayout::any_totals() const {
  return std::any_of(cols_.begin(), cols_.end(), [](const Col& c) { return c.def.totals; });
}

void ReportLayout::page_heading() {
  ++page_;
  line_on_page_ = 0;
  body_on_page_ = 0;
  bool plain = (frm_.options & kFrmPlainPage) != 0;
  if (plain && page_ > 1) return;
  auto raw = [&](const std::string& s) {
    out_.line(wp::trim_right(std::string(static_cast<size_t>(frm_.left_margin), ' ') + s.substr(0, static_cast<size_t>(width_))));
    ++line_on_page_;
  };
  if (!plain) {
    raw("Page No. " + wp::str_num(page_, 5));
    raw(opt_.date_text);
    raw("");
  }
  for (const auto& t : title_lines_) raw(centred(t, width_));
  if (!title_lines_.empty()) raw("");
  for (const auto& h : heading_lines_) raw(h);
  if (!heading_lines_.empty()) raw("");
}

int ReportLayout::heading_size() const {
  if ((frm_.options & kFrmPlainPage) != 0) return 0;  // after the first page
  int n = 3;
  if (!title_lines_.empty()) n += static_cast<int>(title_lines_.size()) + 1;
  if (!heading_lines_.empty()) n += static_cast<int>(heading_lines_.size()) + 1;
  return n;
}

void ReportLayout::emit(const std::string& text) {
  if (!started_) {
    started_ = true;
    page_heading();
  } else if (break_pending_ || (frm_.lines_per_page > 0 && line_on_page_ >= frm_.lines_per_page &&
                                body_on_page_ > 0)) {
    break_pending_ = false;
    out_.new_page();
    page_heading();
  }
  // The line as it goes out: margin, text, no trailing blanks -- without
  // a copy when there is no margin.
  std::string_view body(text);
  while (!body.empty() && body.back() == ' ') body.remove_suffix(1);
  if (frm_.left_margin <= 0 || body.empty()) {
    out_.line(body);
  } else {
    line_buf_.assign(static_cast<size_t>(frm_.left_margin), ' ');
    line_buf_.append(body);
    out_.line(line_buf_);
  }
  ++line_on_page_;
  ++body_on_page_;
}

void ReportLayout::totals_line(const std::vector<double>& sums) {
  std::string line;
  for (size_t k = 0; k < cols_.size(); ++k) {
    if (k) line += ' ';
    const auto& d = cols_[k].def;
    line += d.totals ? wp::str_num(sums[k], d.width, d.decimals) : std::string(static_cast<size_t>(d.width), ' ');
  }
  emit(line);
}

void ReportLayout::close_subgroup() {
  if (!in_subgroup_) return;
  in_subgroup_ = false;
  if (!any_totals()) return;
  emit("* Subsubtotal *");
  totals_line(subgroup_sums_);
  emit("");
}

void ReportLayout::close_group() {
  if (!in_group_) return;
  close_subgroup();
  in_group_ = false;
  if (any_totals()) {
    emit("** Subtotal **");
    totals_line(group_sums_);
    emit("");
  }
}

void ReportLayout::record(wp::expr::Context& ctx) {
  if (group_) {
    std::string g = key_text(group_->eval(ctx));
    if (!in_group_ || g != group_key_) {
      if (in_group_) {
        close_group();
        if (frm_.eject_after_group) break_pending_ = true;
      }
      emit("** " + (frm_.group_heading.empty() ? std::string() : frm_.group_heading + " ") + g);
      in_group_ = true;
      group_key_ = g;
      std::fill(group_sums_.begin(), group_sums_.end(), 0);
    }
    if (subgroup_) {
      std::string s = key_text(subgroup_->eval(ctx));
      if (!in_subgroup_ || s != subgroup_key_) {
        close_subgroup();
        emit("* " + (frm_.subgroup_heading.empty() ? std::string() : frm_.subgroup_heading + " ") + s);
        in_subgroup_ = true;
        subgroup_key_ = s;
        std::fill(subgroup_sums_.begin(), subgroup_sums_.end(), 0);
      }
    }
  }
  const bool details = !(opt_.summary_only || frm_.summary_only);
  std::vector<std::vector<std::string>>& cells = cells_;
  cells.resize(cols_.size());
  size_t rows = 1;
  for (size_t k = 0; k < cols_.size(); ++k) {
    const Col& c = cols_[k];
    Value v = c.contents.eval(ctx);
    if (c.def.totals && v.is_num()) {
      group_sums_[k] += v.num;
      subgroup_sums_[k] += v.num;
      grand_sums_[k] += v.num;
    }
    if (!details) continue;
    if (v.is_char() && needs_wrap(v.str, c.def.width)) {
      wrap_into(v.str, c.def.width, cells[k], flat_buf_);
    } else {
      cells[k].resize(1);
      report_cell_into(v, c.def.width, c.def.decimals, cells[k][0]);
    }
    rows = std::max(rows, cells[k].size());
  }
  if (!details) return;
  // A record's lines stay together: one that would run over the foot of
  // the page starts the next, unless it is taller than a page itself.
  const int tall = static_cast<int>(rows);
  if (started_ && frm_.lines_per_page > 0 && body_on_page_ > 0 && line_on_page_ + tall > frm_.lines_per_page &&
      heading_size() + tall <= frm_.lines_per_page)
    break_pending_ = true;
  for (size_t r = 0; r < rows; ++r) {
    std::string& line = detail_buf_;
    line.clear();
    for (size_t k = 0; k < cols_.size(); ++k) {
      if (k) line += ' ';
      auto w = static_cast<size_t>(cols_[k].def.width);
      std::string_view cell = r < cells[k].size() ? std::string_view(cells[k][r]) : std::string_view();
      cell = cell.substr(0, std::min(cell.size(), w));
      line.append(cell);
      line.append(w - cell.size(), ' ');
    }
    emit(line);
  }
  if (frm_.double_space) emit("");
}

void ReportLayout::finish(bool complete) {
  if (!complete) return;
  if (!started_) {
    started_ = true;
    page_heading();
  }
  close_group();
  if (any_totals()) {
    emit("*** Total ***");
    totals_line(grand_sums_);
  }
}

namespace {

// The fields a run's expressions name are looked up once per run: each
// reference keeps the table and field number it found, and the compiled
// expressions read by that number.
class RunContext : public wp::expr::Context {
 public:
  RunContext(App& app, const std::map<std::string, Value>& vars) : app_(app), vars_(vars) {}
  std::optional<Value> field(std::string_view alias, std::string_view name) override {
    int slot = field_slot(alias, name);
    if (slot < 0) return std::nullopt;
    return field_at(slot);
  }
  int field_slot(std::string_view alias, std::string_view name) override {
    auto& db = app_.db();
    wp::db::Table* t = nullptr;
    if (wp::trim_both(alias).empty()) t = db.table(db.selected());
    else if (int n = db.area_of(alias)) t = db.table(n);
    int i = t ? t->field_index(name) : -1;
    if (i < 0) {
      // A field the table of an older layout gets at its first write reads
      // as blank until then, by its name.
      if (!t) return kNoField;
      for (const auto& f : t->fields_at_first_write())
        if (wp::iequal_ascii(f.name, wp::trim_both(name))) {
          refs_.push_back({t, -1, f.name});
          return static_cast<int>(refs_.size() - 1);
        }
      return kNoField;
    }
    refs_.push_back({t, i, {}});
    return static_cast<int>(refs_.size() - 1);
  }
  Value field_at(int slot) override {
    const Ref& r = refs_[static_cast<size_t>(slot)];
    return r.field < 0 ? r.table->get(r.name) : r.table->get(r.field);
  }
  std::optional<Value> variable(std::string_view name) override {
    auto it = vars_.find(std::string(name));
    if (it == vars_.end()) return std::nullopt;
    return it->second;
  }
  uint32_t recno() override { return app_.db().current().recno(); }
  bool deleted() override { return app_.db().current().deleted(); }
  int32_t today() override { return app_.today(); }

 private:
  struct Ref {
    wp::db::Table* table;
    int field;         // -1: a field still to be added, read by name
    std::string name;
  };

  App& app_;
  const std::map<std::string, Value>& vars_;
  std::vector<Ref> refs_;
};

// The abort monitor reads the keyboard (a look at the terminal each time):
// it is asked before the first record and then whenever this much time has
// passed since it was last asked, which still answers an Esc at once to
// the eye.  The clock is read without a system call.
constexpr double kKeyCheckSeconds = 0.02;

void expression_alert(App& app, const std::string& path, const wp::expr::ExprError& e) {
  wp::FileError err(std::string("report form: ") + e.what(), path, wp::dos::InvalidData, false, true);
  wp::error_alert(app.sys, err);
}

}  // namespace

namespace {

// The fields of a built row for the form's expressions.
class RowContext : public wp::expr::Context {
 public:
  RowContext(App& app, const std::map<std::string, Value>& vars) : app_(app), vars_(vars) {}
  void set(const ReportRow* row, uint32_t n) {
    row_ = row;
    n_ = n;
  }
  std::optional<Value> field(std::string_view, std::string_view name) override {
    auto it = row_->find(wp::upper_ascii(wp::trim_both(std::string(name))));
    if (it == row_->end()) return std::nullopt;
    return it->second;
  }
  std::optional<Value> variable(std::string_view name) override {
    auto it = vars_.find(std::string(name));
    if (it == vars_.end()) return std::nullopt;
    return it->second;
  }
  uint32_t recno() override { return n_; }
  int32_t today() override { return app_.today(); }

 private:
  App& app_;
  const std::map<std::string, Value>& vars_;
  const ReportRow* row_ = nullptr;
  uint32_t n_ = 0;
};

// The report form at `path` read into `frm`; false after the error alert.
bool load_form(App& app, const std::string& path, Frm& frm) {
  return wp::guarded(app.sys, [&] {
    try {
      frm = read_frm(path);
    } catch (const wp::FileError& e) {
      throw wp::FileError(e.description(), e.file(), e.dos_code(), true, true);
    }
  });
}

// Whether the report goes on before its next record: the run's own answer,
// or the abort question at the first record and then every
// kKeyCheckSeconds.  The question is drawn over a finished screen, not one
// that the lines still pending would paint over later.
class GoOn {
 public:
  GoOn(App& app, const ReportRun& run, ReportSink& out) : app_(app), run_(run), out_(out) {}
  bool operator()() {
    if (run_.proceed) return run_.proceed();
    const double now = app_.sys.clock().monotonic();
    if (!first_ && now - asked_at_ < kKeyCheckSeconds) return true;
    first_ = false;
    asked_at_ = now;
    return ABRTMON(app_, [this] { out_.settle(); });
  }

 private:
  App& app_;
  const ReportRun& run_;
  ReportSink& out_;
  bool first_ = true;
  double asked_at_ = 0;
};

}  // namespace

namespace {

// A run of the report form: the form read, its layout made (after
// `prepare`), the records laid out by `each` (false: the user stopped the
// run), the pages ejected as the form asks.  A bad expression is named in
// the alert.
template <class Prepare, class Each>
RunResult run_form(App& app, const ReportRun& run, ReportSink& out, Prepare prepare, Each each) {
  std::string path = app.path(run.form + ".FRM");
  Frm frm;
  if (!load_form(app, path, frm)) return RunResult::Failed;
  ReportLayout::Options opt;
  opt.heading = run.heading;
  opt.date_text = wp::date::dtoc(app.today());
  try {
    prepare();
    ReportLayout layout(frm, opt, out);
    if (frm.options & kFrmEjectBefore) out.eject();
    GoOn go_on(app, run, out);
    const bool stopped = !each(layout, go_on);
    layout.finish(!stopped);
    if (stopped || (frm.options & kFrmEjectAfter)) out.eject();
    return stopped ? RunResult::Stopped : RunResult::Done;
  } catch (const wp::expr::ExprError& e) {
    expression_alert(app, path, e);
    return RunResult::Failed;
  }
}

}  // namespace

RunResult run_rows(App& app, const ReportRun& run, const std::vector<ReportRow>& rows, ReportSink& out) {
  RowContext ctx(app, run.vars);
  return run_form(
      app, run, out, [] {},
      [&](ReportLayout& layout, GoOn& go_on) {
        for (size_t i = 0; i < rows.size(); ++i) {
          if (!go_on()) return false;
          ctx.set(&rows[i], static_cast<uint32_t>(i + 1));
          layout.record(ctx);
        }
        return true;
      });
}

RunResult run_report(App& app, const ReportRun& run, ReportSink& out) {
  auto& t = app.db().current();
  RunContext ctx(app, run.vars);
  std::optional<Expr> filter;
  return run_form(
      app, run, out,
      [&] {
        if (!run.filter.empty()) filter = Expr::compile(run.filter);
      },
      [&](ReportLayout& layout, GoOn& go_on) {
        size_t next = 0;  // in run.records
        auto step = [&] {
          if (!run.records) t.skip(1);
          else if (next < run.records->size()) t.go_to((*run.records)[next++]);
          else t.go_to(t.reccount() + 1);
        };
        if (run.records) step();
        else t.go_top();
        while (!t.eof()) {
          if (!go_on()) return false;
          if (!filter || filter->eval_bool(ctx)) layout.record(ctx);
          step();
        }
        return true;
      });
}

}  // namespace app

#include "print/label_runner.h"

#include <algorithm>
#include <cmath>

#include "db/expr.h"
#include "platform/date.h"
#include "platform/text.h"

namespace app {
namespace {

// Fields of the table's current record (bare or qualified by its alias)
// and the caller's memory variables.
class RecordContext : public wp::expr::Context {
 public:
  // Holds references only, so the table and the lookup must outlive it. It is built for a label or
  // a filter test and dropped afterwards.
  RecordContext(const wp::db::Table& t, const VariableLookup& vars) : t_(t), vars_(vars) {}
  std::optional<wp::Value> field(std::string_view alias, std::string_view name) override {
    return t_.lookup(alias, name);
  }
  std::optional<wp::Value> variable(std::string_view name) override {
    if (vars_) return vars_(name);
    return std::nullopt;
  }
  uint32_t recno() override { return t_.recno(); }
  bool deleted() override { return t_.deleted(); }

 private:
  const wp::db::Table& t_;
  const VariableLookup& vars_;
};

// A value as it shows on a label.
std::string as_text(const wp::Value& v) {
  switch (v.type) {
    case wp::Value::Type::Char:
      return v.str;
    case wp::Value::Type::Num: {
      // Whole numbers show no decimals, others show two: 12 gives "12" and 12.5 gives "12.50". The
      // number is formatted 20 wide and then loses its left padding.
      bool whole = std::floor(v.num) == v.num;
      return wp::trim_left(wp::str_num(v.num, 20, whole ? 0 : 2));
    }
    case wp::Value::Type::Date:
      return wp::date::dtoc(v.date);
    case wp::Value::Type::Logical:
      return v.log ? "T" : "F";
    case wp::Value::Type::Nil:
      break;
  }
  return "";
}

// One label line: a single expression as it comes out, or a list whose
// values are trimmed and joined with one blank.
struct Line {
  std::vector<wp::expr::Expr> parts;
  bool list = false;
};

// An empty string counts as blank too, because the search finds nothing in it.
bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

// Owns copies of the form and the lookup, so the maker does not depend on the caller's objects.
// There is one entry in lines per line of label height.
struct LabelMaker::Impl {
  LabelForm form;
  VariableLookup variables;
  std::vector<Line> lines;
};

LabelMaker::LabelMaker(const LabelForm& form, VariableLookup variables) : impl_(std::make_unique<Impl>()) {
  impl_->form = form;
  impl_->variables = std::move(variables);
  // Runs over the height rather than the given lines; missing ones become entries without parts,
  // which label() squeezes out while still counting them as spare room.
  for (int i = 0; i < form.height; ++i) {
    Line line;
    if (static_cast<size_t>(i) < form.lines.size()) {
      std::vector<std::string> parts = label_line_parts(form.lines[static_cast<size_t>(i)]);
      // Counts empty parts as well, so a line with a trailing comma is a list of one expression.
      // Its value is then trimmed on both sides, while a single expression keeps its leading
      // blanks.
      line.list = parts.size() > 1;
      for (const std::string& p : parts)
        if (!p.empty()) line.parts.push_back(wp::expr::Expr::compile(p));
    }
    impl_->lines.push_back(std::move(line));
  }
}

// Defaulted here because the unique_ptr needs the complete Impl to destroy it.
LabelMaker::~LabelMaker() = default;
LabelMaker::LabelMaker(LabelMaker&&) noexcept = default;
LabelMaker& LabelMaker::operator=(LabelMaker&&) noexcept = default;

const LabelForm& LabelMaker::form() const { return impl_->form; }

// A line in pieces of at most `width`, broken after a word where one ends
// in time, else within the word.
std::vector<std::string> word_wrap(const std::string& text, size_t width) {
  std::vector<std::string> out;
  std::string rest = text;
  while (rest.size() > width) {
    // Looks at position width itself, so a word that ends exactly at the edge stays whole: "NEW
    // YORK CITY" at width 8 gives "NEW YORK" and "CITY". A blank at position 0 is no use as a
    // break, since it would give an empty piece, so the cut then falls at the full width.
    size_t cut = rest.rfind(' ', width);
    if (cut == std::string::npos || cut == 0) cut = width;
    out.push_back(wp::trim_right(rest.substr(0, cut)));
    rest = wp::trim_left(rest.substr(cut));
  }
  if (!rest.empty()) out.push_back(rest);
  return out;
}



std::vector<std::string> LabelMaker::label(const wp::db::Table& t, std::string* cut) const {
  RecordContext ctx(t, impl_->variables);
  const size_t width = static_cast<size_t>(impl_->form.width);
  std::vector<std::string> texts;
  for (const Line& line : impl_->lines) {
    std::string text;
    if (line.list) {
      for (const auto& e : line.parts) {
        std::string part = wp::trim_both(as_text(e.eval(ctx)));
        if (part.empty()) continue;
        if (!text.empty()) text += ' ';
        text += part;
      }
    } else if (!line.parts.empty()) {
      text = wp::trim_right(as_text(line.parts.front().eval(ctx)));
    }
    if (blank(text)) continue;
    texts.push_back(std::move(text));
  }
  // Every line keeps its first piece.  The label's spare lines go to the
  // address first (the street, then the city, state and ZIP, from the
  // top), then to the name on the first line, which gives up its last
  // words (down to what one line holds) before any address line loses
  // one: a short name still reaches its guest, a cut street does not.
  const size_t height = impl_->lines.size();
  std::vector<std::vector<std::string>> pieces;
  for (const auto& text : texts) pieces.push_back(word_wrap(text, width));
  std::vector<size_t> given(pieces.size(), 1);
  size_t spare = height > pieces.size() ? height - pieces.size() : 0;
  auto give = [&](size_t i) {
    size_t more = std::min(spare, pieces[i].size() - 1);
    given[i] += more;
    spare -= more;
  };
  for (size_t i = 1; i < pieces.size(); ++i) give(i);
  if (!pieces.empty()) give(0);
  bool lost = false;
  std::vector<std::string> out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (given[i] < pieces[i].size()) lost = true;
    for (size_t k = 0; k < given[i]; ++k) out.push_back(pieces[i][k]);
  }
  if (cut) *cut = lost ? texts.front() : std::string();
  out.resize(height);
  return out;
}

LabelSheetWriter::LabelSheetWriter(const LabelForm& form, LabelLineSink& out, SheetLayout layout)
    : form_(form), out_(out), layout_(layout) {
  row_.reserve(static_cast<size_t>(std::max(form.across, 1)));
}

void LabelSheetWriter::add(std::vector<std::string> label) {
  row_.push_back(std::move(label));
  if (row_.size() >= static_cast<size_t>(std::max(form_.across, 1))) flush_row();
}

void LabelSheetWriter::finish() {
  if (!row_.empty()) flush_row();
  if (layout_.rows_per_sheet > 0 && rows_on_sheet_ > 0) end_sheet();
}

void LabelSheetWriter::end_sheet() {
  out_.sheet_end();
  rows_on_sheet_ = 0;
}

void LabelSheetWriter::flush_row() {
  const bool sheets = layout_.rows_per_sheet > 0;
  // On sheets the blank lines go between the rows, so that a sheet ends
  // with its last row's last line.
  if (sheets && rows_on_sheet_ > 0)
    for (int i = 0; i < form_.lines_between; ++i) out_.line({});
  const size_t width = static_cast<size_t>(form_.width);
  for (int row = 0; row < form_.height; ++row) {
    line_.assign(static_cast<size_t>(form_.margin), ' ');
    for (size_t i = 0; i < row_.size(); ++i) {
      if (i > 0) line_.append(static_cast<size_t>(form_.spaces_between), ' ');
      std::string_view text;
      if (static_cast<size_t>(row) < row_[i].size()) text = row_[i][static_cast<size_t>(row)];
      text = text.substr(0, width);
      line_.append(text);
      line_.append(width - text.size(), ' ');
    }
    std::string_view kept(line_);
    if (layout_.page_width > 0 && kept.size() > static_cast<size_t>(layout_.page_width))
      kept = kept.substr(0, static_cast<size_t>(layout_.page_width));
    while (!kept.empty() && kept.back() == ' ') kept.remove_suffix(1);
    out_.line(kept);
  }
  row_.clear();
  if (!sheets) {
    for (int i = 0; i < form_.lines_between; ++i) out_.line({});
    return;
  }
  if (++rows_on_sheet_ == layout_.rows_per_sheet) end_sheet();
}

namespace {

// Keeps the sheet's lines.
class KeepLines : public LabelLineSink {
 public:
  explicit KeepLines(std::vector<std::string>& lines) : lines_(lines) {}
  void line(std::string_view text) override { lines_.emplace_back(text); }

 private:
  std::vector<std::string>& lines_;
};

}  // namespace

std::vector<std::string> arrange_labels(const LabelForm& form,
                                        const std::vector<std::vector<std::string>>& labels) {
  std::vector<std::string> sheet;
  KeepLines keep(sheet);
  LabelSheetWriter writer(form, keep);
  for (const auto& label : labels) writer.add(label);
  writer.finish();
  return sheet;
}

namespace {

// Walk the records a run prints, asking `proceed` (when `ask`) before each
// record of the table; `each` is called on every record printed, up to the
// run's limit.  True when `proceed` stopped the walk.
template <class Each>
bool walk(wp::db::Table& t, const LabelRun& run, bool ask, Each each) {
  std::optional<wp::expr::Expr> filter;
  // Compiled before the table moves, so a bad filter throws with the record position unchanged.
  if (!wp::trim_view(run.filter).empty()) filter = wp::expr::Expr::compile(run.filter);
  int printed = 0;
  for (t.go_top(); !t.eof(); t.skip(1)) {
    // Asked before the filter, so a long stretch of records that do not match can still be
    // stopped.
    if (ask && run.proceed && !run.proceed()) return true;
    if (filter) {
      RecordContext ctx(t, run.variables);
      if (!filter->eval_bool(ctx)) continue;
    }
    if (run.want && !run.want(t)) continue;
    each();
    // The counter moves only when there is a limit. Leaving here, before the next skip, means
    // `proceed` is not asked again once the limit is reached.
    if (run.limit > 0 && ++printed == run.limit) break;
  }
  return false;
}

}  // namespace

LabelCount write_labels(wp::db::Table& t, const LabelForm& form, const LabelRun& run, LabelLineSink& out) {
  LabelMaker maker(form, run.variables);
  LabelSheetWriter writer(form, out, run.layout);
  LabelCount result;
  result.stopped = walk(t, run, true, [&] {
    std::string cut;
    writer.add(maker.label(t, &cut));
    ++result.labels;
    if (!cut.empty() && result.cut++ == 0) result.first_cut = cut;
  });
  writer.finish();
  return result;
}

LabelResult run_labels(wp::db::Table& t, const LabelForm& form, const LabelRun& run) {
  LabelResult result;
  KeepLines keep(result.lines);
  // Assigns only the base part; the lines were already filled through `keep` and stay as they are.
  static_cast<LabelCount&>(result) = write_labels(t, form, run, keep);
  return result;
}

std::vector<std::string> cut_labels(wp::db::Table& t, const LabelForm& form, const LabelRun& run) {
  LabelMaker maker(form, run.variables);
  std::vector<std::string> names;
  walk(t, run, false, [&] {
    std::string cut;
    maker.label(t, &cut);
    if (!cut.empty()) names.push_back(std::move(cut));
  });
  return names;
}

// Moves the table just as a print run does, so a caller that needs its position must restore it.
int count_labels(wp::db::Table& t, const LabelRun& run) {
  int n = 0;
  walk(t, run, false, [&] { ++n; });
  return n;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) {
    out += l;
    out += '\n';
  }
  return out;
}

}  // namespace app

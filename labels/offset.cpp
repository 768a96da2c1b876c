// The label sheet's offset: how far the whole sheet is moved on the
// printer to line it up with real label stock, its settings file and its
// screen.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "core/app.h"
#include "db/memfile.h"
#include "input/form.h"
#include "labels/labels.h"
#include "labels/screens.h"
#include "print/label_form.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"
#include "sys/alert.h"
#include "term/keys.h"

namespace app {
namespace {

// The type is tested before the number is read, and a NaN fails the floor comparison. The settings
// file and the entry screen both use this test, so the casts to int that follow it lose nothing.
bool whole_offset(const wp::Value& v) {
  return v.is_num() && std::floor(v.num) == v.num && v.num >= 0 && v.num <= kMaxSheetOffset;
}

}  // namespace

// Checks the values in one pass and takes them in a second, so one bad value leaves both offsets
// at their defaults. Names match in either case, other variables in the file are passed over, and
// of two with the same name the later one counts.
SheetOffset read_sheet_offset(App& app) {
  SheetOffset o;
  if (!wp::fs::exists(app.sys.dir(), kSheetOffsetFile)) return o;
  const std::string path = app.path(kSheetOffsetFile);
  std::vector<wp::mem::Var> vars;
  // A damaged file, or a value that is no offset, is said by the alert and
  // the sheet is not moved.
  bool ok = wp::guarded(app.sys, [&] {
    vars = wp::mem::read(path);
    for (const auto& v : vars) {
      const std::string name = wp::upper_ascii(v.name);
      if ((name == "LABEL_LEFT" || name == "LABEL_TOP") && !whole_offset(v.value))
        throw wp::FileError("Damaged settings: " + name + " is not a whole number 0 to " +
                                std::to_string(kMaxSheetOffset),
                            path, wp::dos::InvalidData, false, true);
    }
  });
  if (!ok) return o;
  for (const auto& v : vars) {
    const std::string name = wp::upper_ascii(v.name);
    if (name == "LABEL_LEFT") o.left = static_cast<int>(v.value.num);
    if (name == "LABEL_TOP") o.top = static_cast<int>(v.value.num);
  }
  return o;
}

// Does no range check of its own: SHEET_OFFSET has tested the values before it calls. The names
// written are the ones read_sheet_offset looks for, so the two must change together.
void save_sheet_offset(App& app, SheetOffset o) {
  wp::guarded(app.sys, [&] {
    wp::mem::write(app.path(kSheetOffsetFile),
                   {{"LABEL_LEFT", wp::Value::N(o.left)}, {"LABEL_TOP", wp::Value::N(o.top)}});
  });
}

// At 6 lines to the inch a top offset of 2 tenths is 1.2 lines and gives 1; 5 tenths give 3. At 10
// characters to the inch each tenth of the left offset is one blank. The left offset must not be
// negative, as it becomes an unsigned count.
ShiftedSheet::ShiftedSheet(LabelOutput& out, SheetOffset o)
    : out_(out), lines_(static_cast<int>(std::lround(o.top * 6 / 10.0))), blanks_(static_cast<size_t>(o.left), ' ') {}

// Writes straight to out_ and not through line(), which would call back here while page_start_ is
// still set.
void ShiftedSheet::top_lines() {
  for (int i = 0; i < lines_; ++i) out_.line("");
  page_start_ = false;
}

void ShiftedSheet::sheet_end() {
  // A sheet that ends before its first line still gets its top lines.
  if (page_start_) top_lines();
  out_.sheet_end();
  page_start_ = true;
}

// A form feed counts only as the first character; one further on passes through as text. In
// mid-page, with both offsets at 2, a feed followed by AB sends the feed, one empty line, and then
// AB after two blanks.
void ShiftedSheet::line(std::string_view text) {
  // A page starts again with the top lines; a line with text gets the
  // blanks.
  if (!text.empty() && text.front() == '\f') {
    if (page_start_) top_lines();
    std::string feed(1, '\f');
    // Sent as a code, since line() of the output would put a line end after the feed and push the
    // new page down.
    out_.printer_codes(feed);
    page_start_ = true;
    text.remove_prefix(1);
    if (text.empty()) return;
  }
  if (page_start_) top_lines();
  if (text.empty()) {
    out_.line(text);
    return;
  }
  std::string moved = blanks_;
  moved.append(text);
  out_.line(moved);
}

// The same shift for a text held whole. A last line of text without its line feed gains one, and a
// line feed at the very end starts no further empty line.
std::string shift_sheet(const std::string& text, SheetOffset o) {
  struct Collect : LabelOutput {
    std::string text;
    void line(std::string_view l) override {
      text.append(l);
      text += '\n';
    }
    void printer_codes(std::string_view b) override { text.append(b); }
  } collect;
  ShiftedSheet shifted(collect, o);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    shifted.line(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
  }
  return collect.text;
}

namespace {

constexpr double kColumnPoints = 7.2, kLinePoints = 12;  // 10 characters, 6 lines to the inch

// Rounded to whole points, 72 to the inch: 2 tenths are 14.4 points and count as 14.
double offset_points(int tenths) { return static_cast<double>(std::lround(tenths * 7.2)); }

}  // namespace

// Gives the offset as page margins in points instead of blanks and empty lines. The pitch set here
// is the one kColumnPoints and kLinePoints assume; if they part, the fit checks count wrong.
JobOptions offset_options(SheetOffset o) {
  JobOptions options = margin_options(PageMargins{o.left * 7.2, 0, o.top * 7.2, 0});
  options.push_back({"cpi", "10"});
  options.push_back({"lpi", "6"});
  return options;
}

// Letter paper, 612 points wide, holds 85 columns unmoved and 83 at an offset of 2 (598 / 7.2 =
// 83.06). The tiny addend keeps a quotient that should be whole from being floored to one less.
int page_columns(const Paper& paper, SheetOffset o) {
  return static_cast<int>(std::floor((paper.width - offset_points(o.left)) / kColumnPoints + 1e-9));
}

int page_lines(const Paper& paper, SheetOffset o) {
  return static_cast<int>(std::floor((paper.height - offset_points(o.top)) / kLinePoints + 1e-9));
}

// The columns may fill the page, but the sheet must leave at least one line free. An 80-column
// sheet on letter paper fits at a left offset of 5 (576 points, 80 columns) and not at 6 (569
// points, 79 columns).
bool sheet_fits(const SheetExtent& sheet, const Paper& paper, SheetOffset o) {
  return sheet.columns <= page_columns(paper, o) && sheet.lines < page_lines(paper, o);
}

namespace {

// Tries from the largest offset down, so the first one that fits all the sheets is the answer; -1
// means that not even 0 fits. The function passed in holds the other direction fixed. With no
// sheets the answer is kMaxSheetOffset.
int largest_offset(const std::vector<SheetExtent>& sheets, const Paper& paper,
                   const std::function<SheetOffset(int)>& offset) {
  for (int v = kMaxSheetOffset; v >= 0; --v) {
    bool all = std::all_of(sheets.begin(), sheets.end(),
                           [&](const SheetExtent& e) { return sheet_fits(e, paper, offset(v)); });
    if (all) return v;
  }
  return -1;
}

}  // namespace

int largest_left_offset(const std::vector<SheetExtent>& sheets, const Paper& paper, int top) {
  return largest_offset(sheets, paper, [top](int v) { return SheetOffset{v, top}; });
}

int largest_top_offset(const std::vector<SheetExtent>& sheets, const Paper& paper, int left) {
  return largest_offset(sheets, paper, [left](int v) { return SheetOffset{left, v}; });
}

namespace {

// The extents of the sheets as their definitions beside the data stand
// (the shipped definition where a file cannot be read: printing it says
// why).
std::vector<SheetExtent> sheet_extents(App& app) {
  std::vector<SheetExtent> out;
  for (const LabelSheet& sheet : label_sheets()) {
    LabelForm form = sheet.form;
    try {
      form = read_label_form(app.path(sheet.file));
    } catch (const wp::FileError&) {
    }
    // For a form 5 lines high with 1 between, 10 inches of stock make 10 rows and 10 * 6 - 1 = 59
    // lines. Three labels of 26 with 1 blank between are 80 columns.
    out.push_back(sheet_extent(form, sheet_rows(form, sheet.stock_length)));
  }
  return out;
}

// 12 gives 1.2 IN. A negative number would come out malformed, so the callers test for -1 first.
std::string inches(int tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " IN"; }

}  // namespace

// Asks again until the offsets pass all the checks and are saved, or Esc leaves the file as it
// was. Each round redraws the whole screen, which also clears the last message box.
void SHEET_OFFSET(App& app) {
  auto& scr = app.scr();
  const SheetOffset old = read_sheet_offset(app);
  double left = old.left, top = old.top;
  // The field keeps a reference to its variable. As left and top live outside the loop, a refused
  // entry is still there to correct in the next round.
  auto field = [](int row, double& var, const char* name) {
    return number_field(row, 50, var, name, "99", 2, 0);
  };
  const std::string limits = "(0 TO " + std::to_string(kMaxSheetOffset) + ")";
  const Paper paper = environment_paper();
  const std::vector<SheetExtent> sheets = sheet_extents(app);
  const std::string paper_name = paper.name == "letter" ? "LETTER" : "A4";
  for (;;) {
    app.cls();
    draw_settings_screen(app, "LABEL SHEET OFFSET", 27, 52, 29,
                         "TYPE THE OFFSETS, THEN PRESS ENTER. Esc KEEPS THE OLD ONES");
    scr.say(8, 10, "MOVE THE SHEET RIGHT, TENTHS OF AN INCH");
    scr.say(8, 54, limits);
    scr.say(10, 10, "MOVE THE SHEET DOWN, TENTHS OF AN INCH");
    scr.say(10, 54, limits);
    scr.say(13, 10, "AT 0 THE LABELS PRINT FROM THE EDGE OF THE PAPER (" + paper_name + ").");
    scr.say(14, 10, "MOST PRINTERS NEED AN OFFSET OF ABOUT 2 (0.2 IN) EACH WAY.");
    wi::GET(app.ui, field(8, left, "LABEL_LEFT"));
    wi::GET(app.ui, field(10, top, "LABEL_TOP"));
    scr.show_cursor(true);
    read_settings_fields(app);
    // Done before either way out, since the fields refer to local variables of this function.
    wi::CLEAR_GETS(app.ui);
    if (app.con().last_key() == wp::key::Esc) break;
    if (!whole_offset(wp::Value::N(left)) || !whole_offset(wp::Value::N(top))) {
      message_box(app, {"AN OFFSET MUST BE FROM 0 TO " + std::to_string(kMaxSheetOffset) + " TENTHS OF AN INCH.",
                        "PRESS ANY KEY TO CONTINUE."});
      continue;
    }
    const SheetOffset o{static_cast<int>(left), static_cast<int>(top)};
    // Past the paper's edge the spooler would wrap the lines into the next
    // labels, or break the sheets across pages.
    const int most_left = largest_left_offset(sheets, paper, 0);
    if (o.left > most_left) {
      message_box(app, {"MOVED " + inches(o.left) + " RIGHT, THE LABELS RUN PAST THE EDGE OF THE PAPER (" +
                            paper_name + ").",
                        most_left < 0 ? std::string("THE LABELS ARE WIDER THAN THE PAPER.")
                                      : "THE LARGEST OFFSET RIGHT THAT FITS IS " + std::to_string(most_left) + " (" +
                                            inches(most_left) + ").",
                        "PRESS ANY KEY TO CONTINUE."});
      // The next round offers the largest offset that fits. Where none does, it offers 0, which is
      // refused again, so Esc is the way out.
      left = std::max(0, most_left);
      continue;
    }
    const int most_top = largest_top_offset(sheets, paper, 0);
    if (o.top > most_top) {
      message_box(app, {"MOVED " + inches(o.top) + " DOWN, THE LABELS RUN PAST THE FOOT OF THE PAPER (" +
                            paper_name + ").",
                        most_top < 0 ? std::string("A SHEET OF LABELS IS LONGER THAN THE PAPER.")
                                     : "THE LARGEST OFFSET DOWN THAT FITS IS " + std::to_string(most_top) + " (" +
                                           inches(most_top) + ").",
                        "PRESS ANY KEY TO CONTINUE."});
      top = std::max(0, most_top);
      continue;
    }
    save_sheet_offset(app, o);
    break;
  }
  app.cls();
}

}  // namespace app

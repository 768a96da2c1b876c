// The label sheet's offset: how far the whole sheet is moved on the
// printer to line it up with real label stock, its settings file and its
// screen.
#include <cmath>
#include <optional>

#include "core/app.h"
#include "db/memfile.h"
#include "input/form.h"
#include "labels/labels.h"
#include "labels/screens.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"
#include "sys/alert.h"
#include "term/keys.h"

namespace app {
namespace {

// The fraction test compares the value with its floor, so 3 passes and 2.5 fails. Passing here is
// what makes the later casts to int exact.
bool whole_offset(const wp::Value& v) {
  return v.is_num() && std::floor(v.num) == v.num && v.num >= 0 && v.num <= kMaxSheetOffset;
}

}  // namespace

// A missing settings file is no error and gives the default offset. The variables are walked
// twice, first to check and then to take: a bad LABEL_TOP must leave LABEL_LEFT unused too, not
// move the sheet halfway. A name absent from the file keeps its default.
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

// The result of the guard is not passed on, so the caller cannot tell a failed write from a good
// one.
void save_sheet_offset(App& app, SheetOffset o) {
  wp::guarded(app.sys, [&] {
    wp::mem::write(app.path(kSheetOffsetFile),
                   {{"LABEL_LEFT", wp::Value::N(o.left)}, {"LABEL_TOP", wp::Value::N(o.top)}});
  });
}

// The offset is in tenths of an inch, and text is laid out at 6 lines and 10 columns to the inch.
// A top of 5 gives 5 * 6 / 10 = 3 lines; a top of 4 gives 2.4, rounded to 2. A left of 5 is simply
// 5 blanks.
ShiftedSheet::ShiftedSheet(LabelOutput& out, SheetOffset o)
    : out_(out), lines_(static_cast<int>(std::lround(o.top * 6 / 10.0))), blanks_(static_cast<size_t>(o.left), ' ') {}

// Clearing the flag keeps the extra lines to one set per page, however many lines follow.
void ShiftedSheet::top_lines() {
  for (int i = 0; i < lines_; ++i) out_.line("");
  page_start_ = false;
}

void ShiftedSheet::line(std::string_view text) {
  // A page starts again with the top lines; a line with text gets the
  // blanks.
  if (!text.empty() && text.front() == '\f') {
    // The flag is still set here when the page being ended has had no lines, so an empty page gets
    // its top lines as well.
    if (page_start_) top_lines();
    std::string feed(1, '\f');
    // The feed goes out as printer codes because line() would put a line end after it.
    out_.printer_codes(feed);
    page_start_ = true;
    text.remove_prefix(1);
    // A form feed standing alone ends the page and must not also count as an empty first line of
    // the next.
    if (text.empty()) return;
  }
  if (page_start_) top_lines();
  // An empty line stays empty: blanks alone would only add trailing spaces.
  if (text.empty()) {
    out_.line(text);
    return;
  }
  std::string moved = blanks_;
  moved.append(text);
  out_.line(moved);
}

// Runs text already built through ShiftedSheet, so both ways of making a job move alike. With left
// 2 and no top lines, "A\nB" becomes "  A\n  B\n": the last line gains a line end if it had none.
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

// A tenth of an inch is 7.2 points at 72 to the inch, so an offset of 5 gives a margin of 36.
// Nothing is rounded to whole lines here, unlike in ShiftedSheet.
JobOptions offset_options(SheetOffset o) {
  return margin_options(PageMargins{o.left * 7.2, 0, o.top * 7.2, 0});
}

void SHEET_OFFSET(App& app) {
  auto& scr = app.scr();
  const SheetOffset old = read_sheet_offset(app);
  // Doubles, because number_field binds a double by reference. They live outside the loop, so a
  // refused entry is shown again for mending.
  double left = old.left, top = old.top;
  auto field = [](int row, double& var, const char* name) {
    return number_field(row, 50, var, name, "99", 2, 0);
  };
  const std::string limits = "(0 TO " + std::to_string(kMaxSheetOffset) + ")";
  for (;;) {
    app.cls();
    draw_settings_screen(app, "LABEL SHEET OFFSET", 27, 52, 29,
                         "TYPE THE OFFSETS, THEN PRESS ENTER. Esc KEEPS THE OLD ONES");
    scr.say(8, 10, "MOVE THE SHEET RIGHT, TENTHS OF AN INCH");
    scr.say(8, 54, limits);
    scr.say(10, 10, "MOVE THE SHEET DOWN, TENTHS OF AN INCH");
    scr.say(10, 54, limits);
    wi::GET(app.ui, field(8, left, "LABEL_LEFT"));
    wi::GET(app.ui, field(10, top, "LABEL_TOP"));
    scr.show_cursor(true);
    read_settings_fields(app);
    // The fields hold references to left and top, so they are dropped before the loop defines them
    // anew or the function returns.
    wi::CLEAR_GETS(app.ui);
    // Esc is tested before the range, so the user can leave even with a bad number typed; nothing
    // is saved.
    if (app.con().last_key() == wp::key::Esc) break;
    if (!whole_offset(wp::Value::N(left)) || !whole_offset(wp::Value::N(top))) {
      message_box(app, {"AN OFFSET MUST BE FROM 0 TO " + std::to_string(kMaxSheetOffset) + " TENTHS OF AN INCH.",
                        "PRESS ANY KEY TO CONTINUE."});
      continue;
    }
    save_sheet_offset(app, {static_cast<int>(left), static_cast<int>(top)});
    break;
  }
  app.cls();
}

}  // namespace app

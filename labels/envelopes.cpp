#include "labels/envelopes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/app.h"
#include "core/procs.h"
#include "data/fields.h"
#include "data/openers.h"
#include "db/codepage.h"
#include "db/expr.h"
#include "guests/guests.h"
#include "input/form.h"
#include "labels/output.h"
#include "labels/screens.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "print/label_runner.h"
#include "sys/alert.h"
#include "term/keys.h"

namespace app {
namespace {

constexpr int kCpi = 10, kLpi = 6, kDots = 300;
// Joined to the following letters at run time because in a single literal "\x1bE" the E would be
// read as one more hex digit. It must stay above kLaserText, which is built from it in order of
// definition.
const std::string kEsc = "\x1b";

// Where a block goes on the envelope's grid.
struct Placement {
  int top = 0, left = 0, room = 0;  // first line, first column, characters a line may take
};

// Rows and columns count from 0. A 6.5 by 5 inch envelope gives 65 columns and 30 rows; an inside
// name of 15 characters then starts at column (65 - 15) / 2 = 25 on row 15.
Placement place(const EnvelopeBlock& block, EnvelopeSize size, EnvelopeKind kind) {
  const int cols = static_cast<int>(std::lround(size.length * kCpi));
  const int rows = static_cast<int>(std::lround(size.width * kLpi));
  int longest = 0;
  for (const auto& l : block) longest = std::max(longest, static_cast<int>(l.size()));
  Placement p;
  if (kind == EnvelopeKind::Inside) {
    p.left = std::max(1, (cols - longest) / 2);
    p.top = rows / 2;
  } else {
    // On 65 columns the block starts at column 26, but a longest line of 40 characters pulls it
    // left to 65 - 3 - 40 = 22. It never starts left of column 3; a line still too long is cut to
    // `room` later.
    p.left = std::max(3, std::min(cols * 2 / 5, cols - 3 - longest));
    // With 30 rows and three lines this is min(14, 25) = 14. The second term matters on a low
    // envelope: with 6 rows it gives min(2, 1) = 1, which moves the block up to make it fit.
    p.top = std::max(1, std::min(rows / 2 - 1, rows - 2 - static_cast<int>(block.size())));
  }
  // The extra 1 keeps the last column empty. The lower bound of 1 matters because cut() converts
  // the room to an unsigned size, where a negative number would become huge.
  p.room = std::max(1, cols - p.left - 1);
  return p;
}

std::string cut(const std::string& line, int room) {
  return line.size() > static_cast<size_t>(room) ? wp::trim_right(line.substr(0, static_cast<size_t>(room)))
                                                 : line;
}

// Every envelope's text is one label of the guest: the address block, or
// the informal name.
LabelForm block_form(EnvelopeKind kind) {
  // The line count per guest must equal `height`, with no lines between, because ENVELOPES slices
  // the finished run in steps of `height`.
  LabelForm f;
  f.width = 120;
  f.lines_between = 0;
  if (kind == EnvelopeKind::Inside) {
    f.height = 1;
    f.lines = {fld::G_INAME};
  } else {
    f.height = 3;
    // The IIF drops the comma along with an empty city, so the line does not begin with a lone
    // comma.
    f.lines = {fld::G_FNAME, fld::G_STREET, "IIF(EMPTY(G_CITY), '', TRIM(G_CITY) + ','), G_STATE, G_ZIP"};
  }
  return f;
}

// The small margin lets a value that should equal a limit pass despite binary rounding. NaN fails
// both comparisons and so counts as outside.
bool in_limits(double v, double low, double high) { return v >= low - 1e-9 && v <= high + 1e-9; }

}  // namespace

std::string inches_text(double v) {
  // Whole within ten characters; a size beyond that is no size at all.
  if (!std::isfinite(v) || std::fabs(v) >= 1e6) return "OUT OF RANGE";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  // 6.50 becomes "6.5", and 5.00 becomes "5." and then "5". The zeros stop at the point, so 10.00
  // gives "10" and not "1".
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string envelope_media(EnvelopeSize size) {
  double shorter = std::min(size.length, size.width), longer = std::max(size.length, size.width);
  return "Custom." + inches_text(shorter) + "x" + inches_text(longer) + "in";
}

JobOptions envelope_options(EnvelopeSize size) {
  // The media names the short side first, so orientation 4 (landscape) is what puts the long side
  // across.
  JobOptions options{{"media", envelope_media(size)}, {"orientation-requested", "4"}};
  for (auto& o : margin_options(PageMargins{0, 0, 0, 0})) options.push_back(std::move(o));
  return options;
}

EnvelopeBlock read_return_address(const std::string& path) {
  EnvelopeBlock lines;
  std::string bytes;
  // A few lines are all it holds: only the first kilobytes are read, and
  // only from a regular file (a FIFO or a device is refused at once).
  constexpr size_t kReturnAddressBytes = 4096;
  try {
    bytes = wp::fs::read_regular(path, kReturnAddressBytes);
  } catch (const wp::FileError& e) {
    if (e.dos_code() == wp::dos::FileNotFound) return lines;  // no return address
    throw;
  }
  // A longer file is taken up to its last whole line within them.
  if (bytes.size() == kReturnAddressBytes && bytes.rfind('\n') != std::string::npos)
    bytes.resize(bytes.rfind('\n') + 1);
  // Typed in an editor.
  for (const auto& line : wp::db::codepage::typed_lines(bytes)) {
    if (static_cast<int>(lines.size()) == kReturnAddressLines) break;
    lines.push_back(wp::trim_right(line));
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

namespace {

// The return address's first line and column on the grid.
constexpr int kReturnTop = 1, kReturnLeft = 3;

int return_room(EnvelopeSize size) {
  return std::max(1, static_cast<int>(std::lround(size.length * kCpi)) - kReturnLeft - 1);
}

}  // namespace

EnvelopeBlock fit_return_address(const EnvelopeBlock& lines, EnvelopeSize size, std::string* cut) {
  const size_t room = static_cast<size_t>(return_room(size));
  if (cut) cut->clear();
  std::vector<std::vector<std::string>> pieces;
  for (const auto& l : lines) pieces.push_back(l.empty() ? std::vector<std::string>{""} : word_wrap(l, room));
  // Each line keeps its first piece; the lines left go to the rest, from
  // the top.
  size_t spare = lines.size() < static_cast<size_t>(kReturnAddressLines) ? kReturnAddressLines - lines.size() : 0;
  EnvelopeBlock out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    size_t take = std::min(pieces[i].size(), 1 + spare);
    spare -= take - 1;
    if (take < pieces[i].size() && cut && cut->empty()) *cut = lines[i];
    out.insert(out.end(), pieces[i].begin(), pieces[i].begin() + static_cast<long>(take));
  }
  return out;
}

namespace {

// The rows of an envelope's grid: the return address at the top left and
// the block where place() puts it; each row its column and its text.
std::vector<std::pair<int, std::string>> grid_rows(const EnvelopeBlock& block, EnvelopeSize size, EnvelopeKind kind,
                                                   const EnvelopeBlock& return_address, std::vector<int>& rows) {
  // `rows` is filled in step with the result: rows[i] is the grid row of out[i]. The rows must
  // keep rising, since standard_envelopes() can only move down the page.
  std::vector<std::pair<int, std::string>> out;
  rows.clear();
  const int cols = static_cast<int>(std::lround(size.length * kCpi));
  Placement p = place(block, size, kind);
  int next = p.top;
  if (kind == EnvelopeKind::Outside) {
    // The address block stays clear of the return address.
    const int below = kReturnTop + static_cast<int>(return_address.size()) + 1;
    // One row stays blank between the two. Four return lines take rows 1 to 4, so `below` is 6; on
    // a 10-row envelope a three-line block moves from row 4 to row 6, while on 30 rows it stays at
    // 14.
    if (!return_address.empty() && next < below) next = below;
    for (size_t i = 0; i < return_address.size(); ++i) {
      rows.push_back(kReturnTop + static_cast<int>(i));
      out.emplace_back(kReturnLeft, cut(return_address[i], std::max(1, cols - kReturnLeft - 1)));
    }
  }
  for (const auto& line : block) {
    rows.push_back(next++);
    out.emplace_back(p.left, cut(line, p.room));
  }
  return out;
}

}  // namespace

std::string standard_envelopes(const std::vector<EnvelopeBlock>& blocks, EnvelopeSize size, EnvelopeKind kind,
                               const EnvelopeBlock& return_address) {
  std::string out;
  std::vector<int> rows;
  for (const auto& block : blocks) {
    auto lines = grid_rows(block, size, kind, return_address, rows);
    // `row` counts the lines already sent on this page and starts again at 0 after each form feed.
    // For rows 1 and 14 the output is one newline, the first line, twelve newlines and the second
    // line.
    int row = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      for (; row < rows[i]; ++row) out += '\n';
      out += std::string(static_cast<size_t>(lines[i].first), ' ') + lines[i].second + "\n";
      ++row;
    }
    out += '\f';
  }
  return out;
}

// The laser printer's set-up for text: 6 lines to the inch, no top or
// left margin, the PC-8 symbol set (code page 437), Courier 10 to the
// inch, 12 point, and a line feed that also returns the carriage.
const std::string kLaserText = kEsc + "&l6D" + kEsc + "&l0E" + kEsc + "&a0L" + kEsc + "(10U" + kEsc +
                               "(s0p10h12v0s0b3T" + kEsc + "&k2G";

std::string laser_envelopes(const std::vector<EnvelopeBlock>& blocks, EnvelopeSize size, EnvelopeKind kind,
                            const EnvelopeBlock& return_address) {
  // The page length counts along the envelope's long measure, as it is set before the turn to
  // landscape: 6.5 inches make 39 lines.
  const int page_lines = static_cast<int>(std::lround(size.length * kLpi));
  std::string out = kEsc + "E";  // reset
  std::vector<int> rows;
  for (const auto& block : blocks) {
    auto lines = grid_rows(block, size, kind, return_address, rows);
    // The page as long as the envelope (its length set before the
    // orientation, at 6 lines to the inch), landscape, then the text set-up.
    out += kEsc + "&l6D" + kEsc + "&l" + std::to_string(page_lines) + "P" + kEsc + "&l1O" + kLaserText;
    for (size_t i = 0; i < lines.size(); ++i) {
      // Column 26 and row 14 become x = 780 and y = 15 * 50 = 750. The row gets 1 added because
      // the cursor marks the foot of the text, not its top. Every line carries its own position,
      // so no newlines are sent.
      const int x = lines[i].first * kDots / kCpi;
      const int y = (rows[i] + 1) * kDots / kLpi;  // the line's base
      out += kEsc + "*p" + std::to_string(x) + "x" + std::to_string(y) + "Y" + lines[i].second;
    }
    out += '\f';
  }
  // The closing reset keeps this page length and landscape setting from carrying over into
  // whatever prints next.
  out += kEsc + "E";
  return out;
}

std::string laser_sheet_start() { return kEsc + "E" + kLaserText; }
std::string laser_sheet_end() { return kEsc + "E"; }
std::string laser_sheet(const std::string& text) { return laser_sheet_start() + text + laser_sheet_end(); }

// Neither the grid, cut() nor the return address is applied here, so a line shortened on the
// printed envelope can appear longer on the screen.
std::string screen_envelopes(const std::vector<EnvelopeBlock>& blocks) {
  std::string out;
  for (const auto& block : blocks) {
    for (const auto& line : block) out += line + "\n";
    out += "\n";
  }
  return out;
}

void ENV_SIZE(App& app) {
  auto& scr = app.scr();
  auto& g = app.g;
  // The fields edit these copies. The globals change only once both numbers have passed, which is
  // how Esc can leave the old size untouched.
  double length = g.ENVELOPE_L, width = g.ENVELOPE_W;
  const std::string len_limits = "(" + inches_text(g.MIN_LEN) + " TO " + inches_text(g.MAX_LEN) + ")";
  const std::string wid_limits = "(" + inches_text(g.MIN_WID) + " TO " + inches_text(g.MAX_WID) + ")";
  auto field = [](int row, double& var, const char* name) {
    return number_field(row, 46, var, name, "99.99", 5, 2);
  };
  // False after a wrong width: the length has passed by then, so it is shown as plain text and
  // only the width is asked for again.
  bool from_length = true;
  for (;;) {
    app.cls();
    draw_settings_screen(app, "ENVELOPE SIZE SELECTION", 26, 53, 28,
                         "TYPE THE LENGTH AND THE WIDTH, THEN PRESS ENTER. Esc KEEPS THE OLD SIZE");
    scr.say(8, 17, "ENVELOPE LENGTH IN INCHES");
    scr.say(8, 53, len_limits);
    scr.say(10, 17, "ENVELOPE WIDTH IN INCHES");
    scr.say(10, 53, wid_limits);
    if (from_length) {
      wi::GET(app.ui, field(8, length, "ENVELOPE_L"));
    } else {
      app.color(g.COLOR_COMP);
      scr.say(8, 46, wp::str_num(length, 5, 2));
    }
    wi::GET(app.ui, field(10, width, "ENVELOPE_W"));
    scr.show_cursor(true);
    read_settings_fields(app);
    wi::CLEAR_GETS(app.ui);
    // Tested before the limits, so Esc leaves the screen even with a number out of range in a
    // field.
    if (app.con().last_key() == wp::key::Esc) break;
    if (!in_limits(length, g.MIN_LEN, g.MAX_LEN)) {
      message_box(app, {"THE ENVELOPE LENGTH MUST BE FROM " + inches_text(g.MIN_LEN) + " TO " +
                            inches_text(g.MAX_LEN) + " INCHES.",
                        "PRESS ANY KEY TO CONTINUE."});
      from_length = true;
      continue;
    }
    if (!in_limits(width, g.MIN_WID, g.MAX_WID)) {
      message_box(app, {"THE ENVELOPE WIDTH MUST BE FROM " + inches_text(g.MIN_WID) + " TO " +
                            inches_text(g.MAX_WID) + " INCHES.",
                        "PRESS ANY KEY TO CONTINUE."});
      from_length = false;
      continue;
    }
    g.ENVELOPE_L = length;
    g.ENVELOPE_W = width;
    save_vars(app, "ESIZE.MEM", "envelope_*");
    break;
  }
  app.cls();
}

void ENVELOPES(App& app, EnvelopeKind kind) {
  auto& g = app.g;
  EnvelopeSize size{g.ENVELOPE_L, g.ENVELOPE_W};
  if (!in_limits(size.length, g.MIN_LEN, g.MAX_LEN) || !in_limits(size.width, g.MIN_WID, g.MAX_WID)) {
    const std::string length = inches_text(size.length), width = inches_text(size.width);
    const bool shown = length != "OUT OF RANGE" && width != "OUT OF RANGE";
    message_box(app, {shown ? "THE SAVED ENVELOPE SIZE (" + length + " BY " + width + ") IS OUTSIDE THE LIMITS."
                            : std::string("THE SAVED ENVELOPE SIZE IS OUT OF RANGE."),
                      "PLEASE SELECT AN ENVELOPE SIZE FIRST. PRESS ANY KEY TO CONTINUE."});
    return;
  }
  GUESTS_CHE(app, "O");
  auto& t = table_of(app, GUESTS);
  const LabelForm form = block_form(kind);
  LabelRun run;
  run.want = [kind](const wp::db::Table& r) {
    if (wp::text_empty(r.get(fld::G_FNAME).str)) return false;  // incomplete guest
    return kind == EnvelopeKind::Outside || !wp::text_empty(wp::trim_left(r.get(fld::G_INAME).str));
  };
  if (count_labels(t, run) == 0) {
    message_box(app, {"THERE ARE NO GUESTS TO PRINT ENVELOPES FOR.", "PRESS ANY KEY TO CONTINUE."});
    return;
  }
  LabelJob job;
  job.title = kind == EnvelopeKind::Outside ? "Formal name envelopes" : "Informal name envelopes";
  job.file = "ENVELOPE.TXT";
  job.options = envelope_options(size);
  EnvelopeBlock return_address;
  if (kind == EnvelopeKind::Outside) {
    try {
      return_address = read_return_address(app.path(kReturnAddressFile));
    } catch (const wp::FileError& e) {
      // Envelopes without the address the couple set up would be a
      // failure that looks like success: nothing is printed.
      message_box(app, {"THE RETURN ADDRESS COULD NOT BE READ:", wp::upper_ascii(e.description()) + ": " + e.file(),
                        "NO ENVELOPES WERE PRINTED. PRESS ANY KEY TO CONTINUE."});
      return;
    }
    // A line too long for the envelope goes on the lines left; one that
    // still does not fit is said before anything is printed.
    std::string cut_line;
    return_address = fit_return_address(return_address, size, &cut_line);
    if (!cut_line.empty()) {
      const int key = message_box(
          app, {"THE RETURN ADDRESS DOES NOT FIT ON A " + inches_text(size.length) + " IN ENVELOPE",
                "(" + std::to_string(return_room(size)) + " CHARACTERS A LINE, " +
                    std::to_string(kReturnAddressLines) + " LINES). THIS LINE WOULD BE CUT:",
                cut_line.substr(0, 74),
                "SHORTEN IT IN " + std::string(kReturnAddressFile) + ", OR PRESS Y TO PRINT THE ENVELOPES AS THEY ARE.",
                "ANY OTHER KEY STOPS."});
      app.cls();
      if (key != 'Y' && key != 'y') return;
    }
  }
  job.build = [&](LabelDestination dest) -> std::optional<std::string> {
    run.proceed = [&app] { return ABRTMON(app); };
    LabelResult r;
    try {
      r = run_labels(t, form, run);
    } catch (const wp::expr::ExprError& e) {
      // A guest table without the name and address fields.
      wp::error_alert(app.sys, wp::FileError(e.what(), t.path(), wp::dos::InvalidData, false, true));
      return std::nullopt;
    }
    if (r.stopped) return std::nullopt;
    std::vector<EnvelopeBlock> blocks;
    for (size_t i = 0; i + static_cast<size_t>(form.height) <= r.lines.size();
         i += static_cast<size_t>(form.height)) {
      EnvelopeBlock b(r.lines.begin() + static_cast<long>(i),
                      r.lines.begin() + static_cast<long>(i) + form.height);
      while (!b.empty() && b.back().empty()) b.pop_back();
      blocks.push_back(std::move(b));
    }
    if (dest == kToScreen) return screen_envelopes(blocks);
    if (static_cast<int>(g.PRINTER_TY) == Globals::HPLASER)
      return laser_envelopes(blocks, size, kind, return_address);
    return standard_envelopes(blocks, size, kind, return_address);
  };
  send_labels(app, job);
}

}  // namespace app

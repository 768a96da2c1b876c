/*
 * Keeps an in-memory grid of character cells and draws text, frames, fills and scrolls into it,
 * after turning colour notation into attribute bytes. The drawing methods, restore included, all
 * end in put, which clips to the grid, skips cells that would not change and passes the rest to
 * touch. touch widens the row's dirty span and bumps the version counter, which is how a reader of
 * the buffer learns what to send. Cursor moves are tracked apart from this and mark nothing dirty.
 */
#include "term/screen.h"

#include <algorithm>
#include <cctype>

#include "platform/cp437.h"
#include "platform/text.h"

namespace wp {
namespace {

// DOS colour number of one colour word ("GR", "7", "W", "B" ...), or -1.
int color_number(std::string_view w) {
  // Brightness marks are dropped here because the caller handles "+" itself: "gr+" becomes "GR"
  // and yields 6.
  std::string u;
  for (char c : w)
    if (c != '+' && c != '*' && c != ' ') u.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  if (u.empty()) return -1;
  // A word starting with a digit must be digits throughout and at most 15: "15" gives 15, while
  // "16" and "7B" give -1.
  if (std::isdigit(static_cast<unsigned char>(u[0]))) {
    int n = 0;
    for (char c : u) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
      n = n * 10 + (c - '0');
    }
    return n <= 15 ? n : -1;
  }
  static const std::pair<const char*, int> names[] = {
      {"N", 0}, {"B", 1}, {"G", 2}, {"BG", 3}, {"GB", 3}, {"R", 4}, {"RB", 5}, {"BR", 5},
      {"GR", 6}, {"RG", 6}, {"W", 7}, {"U", 1}, {"X", 0}};
  for (auto& [name, n] : names)
    if (u == name) return n;
  return -1;
}

}  // namespace

uint8_t parse_color_pair(std::string_view pair, uint8_t fallback) {
  pair = trim_view(pair);
  if (pair.empty()) return fallback;
  // The whole pair is searched, so "7/1+" brightens the foreground just as "7+/1" does; both give
  // 0x1F.
  bool bright = pair.find('+') != std::string_view::npos;
  auto slash = pair.find('/');
  std::string_view fg = trim_view(pair.substr(0, slash));
  std::string_view bg = slash == std::string_view::npos ? std::string_view{} : trim_view(pair.substr(slash + 1));
  auto is_inverse = [](std::string_view w) {
    return w == "I" || w == "i" || w == "I+" || w == "+I";
  };
  if (is_inverse(fg) || is_inverse(bg)) {
    // Inverse: black on white, whatever the other half says.
    return static_cast<uint8_t>(0x70);
  }
  // A missing half takes its nibble from fallback, and so does an unknown word below. "W+" with
  // fallback 0x70 gives foreground 15 on background 7, or 0x7F.
  int f = fg.empty() ? (fallback & 0x0f) : color_number(fg);
  int b = bg.empty() ? ((fallback >> 4) & 0x0f) : color_number(bg);
  if (f < 0) f = fallback & 0x0f;
  if (b < 0) b = (fallback >> 4) & 0x0f;
  if (fg == "X" || fg == "x") f = b;  // blank: foreground as background
  if (bright && f < 8) f += 8;
  return static_cast<uint8_t>((b & 0x0f) << 4 | (f & 0x0f));
}

ColorSet parse_colors(std::string_view notation) {
  ColorSet cs;
  cs.text = std::string(notation);
  size_t slot = 0;
  size_t start = 0;
  // Using <= lets a trailing comma produce one last empty slot, which keeps its default.
  // "7+/1,0/7,1/1,,0/7" gives 0x1F, 0x70, 0x11, 0x07, 0x70.
  while (slot < cs.attr.size() && start <= notation.size()) {
    size_t comma = notation.find(',', start);
    std::string_view part = notation.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    cs.attr[slot] = parse_color_pair(part, cs.attr[slot]);
    ++slot;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return cs;
}

Screen::Screen() : cells_(kRows * kCols) { mark_all_dirty(); }

void Screen::touch(int row, int first, int last) {
  // No bounds check here: row must already be valid, as put ensures. A clean span is {80, -1}, so
  // the first change at column c makes it {c, c}.
  auto& d = dirty_[row];
  d.first = std::min(d.first, first);
  d.last = std::max(d.last, last);
  ++version_;
}

void Screen::put(int row, int col, uint8_t ch, uint8_t attr) {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return;
  Cell& c = cells_[row * kCols + col];
  // Rewriting identical content leaves the dirty span and version alone, so redrawing an unchanged
  // screen causes no output.
  if (c.ch == ch && c.attr == attr) return;
  c.ch = ch;
  c.attr = attr;
  touch(row, col, col);
}

void Screen::write(int row, int col, std::string_view text, uint8_t attr) {
  int c = col;
  for (unsigned char ch : text) {
    put(row, c, ch, attr);
    ++c;
  }
  // Ten characters written at column 75 would end at 85; the cursor stays at 79.
  set_cursor(row, std::min(c, kCols - 1));
}

void Screen::say(int row, int col, std::string_view text) { write(row, col, text, colors_.standard()); }
void Screen::say_enhanced(int row, int col, std::string_view text) {
  write(row, col, text, colors_.enhanced());
}

void Screen::box(int top, int left, int bottom, int right, std::string_view frame, uint8_t attr, int fill) {
  if (frame.size() < 8) return;
  auto f = [&](int i) { return static_cast<uint8_t>(frame[i]); };
  // A box one row high is just a horizontal line, and one column wide a vertical line; fill is
  // ignored for both.
  if (top == bottom) {
    for (int c = left; c <= right; ++c) put(top, c, f(1), attr);
    return;
  }
  if (left == right) {
    for (int r = top; r <= bottom; ++r) put(r, left, f(3), attr);
    return;
  }
  put(top, left, f(0), attr);
  for (int c = left + 1; c < right; ++c) put(top, c, f(1), attr);
  put(top, right, f(2), attr);
  for (int r = top + 1; r < bottom; ++r) {
    put(r, right, f(3), attr);
    put(r, left, f(7), attr);
    if (fill >= 0)
      for (int c = left + 1; c < right; ++c) put(r, c, static_cast<uint8_t>(fill), attr);
  }
  put(bottom, right, f(4), attr);
  for (int c = left + 1; c < right; ++c) put(bottom, c, f(5), attr);
  put(bottom, left, f(6), attr);
}

void Screen::clear_region(int top, int left, int bottom, int right, uint8_t attr) {
  for (int r = std::max(0, top); r <= std::min(bottom, kRows - 1); ++r)
    for (int c = std::max(0, left); c <= std::min(right, kCols - 1); ++c) put(r, c, ' ', attr);
}

void Screen::clear() {
  clear_region(0, 0, kRows - 1, kCols - 1, colors_.standard());
  set_cursor(0, 0);
}

void Screen::scroll(int top, int left, int bottom, int right, int n, uint8_t attr) {
  top = std::max(0, top);
  left = std::max(0, left);
  bottom = std::min(bottom, kRows - 1);
  right = std::min(right, kCols - 1);
  int height = bottom - top + 1;
  // Shifting by the full height or more leaves no old row, so this case only blanks. It also
  // catches a rectangle that is empty after clamping.
  if (n == 0 || n >= height || -n >= height) {
    clear_region(top, left, bottom, right, attr);
    return;
  }
  if (n > 0) {
    // Copying runs top-down so each source row is read before it is overwritten. With rows 5 to 9
    // and n = 2, rows 7..9 move to 5..7 and 8..9 are blanked.
    for (int r = top; r <= bottom - n; ++r)
      for (int c = left; c <= right; ++c) {
        const Cell src = at(r + n, c);
        put(r, c, src.ch, src.attr);
      }
    clear_region(bottom - n + 1, left, bottom, right, attr);
  } else {
    int m = -n;
    // Moving down needs the reverse order, bottom row first, for the same reason.
    for (int r = bottom; r >= top + m; --r)
      for (int c = left; c <= right; ++c) {
        const Cell src = at(r - m, c);
        put(r, c, src.ch, src.attr);
      }
    clear_region(top, left, top + m - 1, right, attr);
  }
}

Region Screen::save(int top, int left, int bottom, int right) const {
  Region r;
  // Clamped because at() does not check its indexes; the region records the clamped bounds, which
  // restore must walk in the same row-by-row order.
  r.top = std::max(0, top);
  r.left = std::max(0, left);
  r.bottom = std::min(bottom, kRows - 1);
  r.right = std::min(right, kCols - 1);
  for (int row = r.top; row <= r.bottom; ++row)
    for (int c = r.left; c <= r.right; ++c) r.cells.push_back(at(row, c));
  return r;
}

void Screen::restore(const Region& r) {
  size_t i = 0;
  for (int row = r.top; row <= r.bottom; ++row)
    for (int c = r.left; c <= r.right; ++c) {
      if (i >= r.cells.size()) return;
      put(row, c, r.cells[i].ch, r.cells[i].attr);
      ++i;
    }
}

void Screen::set_cursor(int row, int col) {
  cur_row_ = std::clamp(row, 0, kRows - 1);
  cur_col_ = std::clamp(col, 0, kCols - 1);
}

std::string Screen::text(int row, int col, int len) const {
  std::string s;
  // A bad row gives an empty string, and a range past column 79 gives fewer than len characters.
  if (row < 0 || row >= kRows) return s;
  for (int c = col; c < col + len && c < kCols; ++c) s.push_back(static_cast<char>(at(row, c).ch));
  return s;
}

std::string Screen::row_utf8(int row) const { return cp437::to_utf8(text(row)); }

void Screen::clear_dirty() {
  for (auto& d : dirty_) d = DirtySpan{};
}

void Screen::mark_all_dirty() {
  for (auto& d : dirty_) d = DirtySpan{0, kCols - 1};
  // Bumped although no cell changed, so callers comparing versions still see a reason to flush.
  ++version_;
}

}  // namespace wp

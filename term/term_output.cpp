#include "term/term_output.h"

#include <algorithm>

#include "platform/cp437.h"

namespace wp::term {

const std::string& glyph_utf8(uint8_t c) {
  static const auto* table = [] {
    auto* t = new std::array<std::string, 256>;
    for (int i = 0; i < 256; ++i) cp437::append_utf8((*t)[i], cp437::to_unicode(static_cast<uint8_t>(i)));
    return t;
  }();
  return (*table)[c];
}

OutputEncoder::OutputEncoder(OutputCaps caps) : caps_(caps) {}

void OutputEncoder::invalidate() {
  full_ = true;
  attr_ = -1;
  row_ = col_ = -1;
  cursor_on_ = -1;
}

namespace {

struct Sgr {
  int fg, bg;
  bool bold;
};

Sgr sgr_codes(uint8_t attr, bool sixteen) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x0F;
  Sgr s;
  if (sixteen) {
    s.fg = ((fg & 8) ? 90 : 30) + kDosToAnsi[fg & 7];
    s.bg = ((bg & 8) ? 100 : 40) + kDosToAnsi[bg & 7];
    s.bold = false;
  } else {
    s.fg = 30 + kDosToAnsi[fg & 7];
    s.bg = 40 + kDosToAnsi[bg & 7];
    s.bold = (fg & 8) != 0;
  }
  return s;
}

void append_num(std::string& out, int n) { out += std::to_string(n); }

}  // namespace

std::string OutputEncoder::sgr(int from, uint8_t to) const {
  Sgr t = sgr_codes(to, caps_.sixteen_colors);
  std::string p;
  auto add = [&p](int n) {
    if (!p.empty()) p += ';';
    append_num(p, n);
  };
  if (from < 0) {
    add(0);
    if (t.bold) add(1);
    add(t.fg);
    add(t.bg);
  } else {
    Sgr f = sgr_codes(static_cast<uint8_t>(from), caps_.sixteen_colors);
    if (f.bold != t.bold) add(t.bold ? 1 : 22);
    if (f.fg != t.fg) add(t.fg);
    if (f.bg != t.bg) add(t.bg);
    if (p.empty()) return {};
  }
  return "\x1b[" + p + "m";
}

void OutputEncoder::move_to(std::string& out, int row, int col) {
  if (row == row_ && col == col_) return;
  if (row == row_ && col_ >= 0 && col > col_) {
    int n = col - col_;
    out += "\x1b[";
    if (n > 1) append_num(out, n);
    out += 'C';
  } else if (row == 0 && col == 0) {
    out += "\x1b[H";
  } else {
    out += "\x1b[";
    append_num(out, row + 1);
    if (col > 0) {
      out += ';';
      append_num(out, col + 1);
    }
    out += 'H';
  }
  row_ = row;
  col_ = col;
}

void OutputEncoder::put_cell(std::string& out, int row, int col, const Cell& c) {
  move_to(out, row, col);
  if (attr_ != c.attr) {
    out += sgr(attr_, c.attr);
    attr_ = c.attr;
  }
  out += glyph_utf8(c.ch);
  shown_[row * kCols + col] = c;
  if (++col_ >= kCols) row_ = col_ = -1;  // pending wrap: position not trusted
}

void OutputEncoder::scroll_if_cheaper(std::string& out, const Screen& screen) {
  constexpr int kMoveCost = 6;  // ESC [ r ; c H
  // About the bytes that bring shown row r + shift to screen row r: the
  // differing cells, and a cursor move for each run of them (runs a few
  // cells apart are sent as one).
  auto differing = [&](int r, int shift) {
    int n = 0, last = -100;
    for (int c = 0; c < kCols; ++c) {
      if (screen.at(r, c) == shown_[(r + shift) * kCols + c]) continue;
      n += c - last > 5 ? 1 + kMoveCost : c - last;
      last = c;
    }
    return n;
  };
  std::array<int, kRows> same{}, from_below{}, from_above{};
  for (int r = 0; r < kRows; ++r) {
    same[r] = differing(r, 0);
    from_below[r] = r + 1 < kRows ? differing(r, 1) : kCols;
    from_above[r] = r > 0 ? differing(r, -1) : kCols;
  }
  // The region's escape sequences; the row scrolled in is sent whole.
  constexpr int kOverhead = 20;
  int best_gain = 0, best_top = 0, best_bottom = 0;
  bool best_up = true;
  for (int top = 0; top < kRows; ++top) {
    int plain = same[top], up = 0, down = kCols;
    for (int bottom = top + 1; bottom < kRows; ++bottom) {
      plain += same[bottom];
      up += from_below[bottom - 1];  // rows top..bottom-1 come from one lower
      down += from_above[bottom];    // rows top+1..bottom come from one higher
      int gain_up = plain - (up + kCols + kOverhead);
      int gain_down = plain - (down + kOverhead);
      if (gain_up > best_gain) {
        best_gain = gain_up;
        best_top = top;
        best_bottom = bottom;
        best_up = true;
      }
      if (gain_down > best_gain) {
        best_gain = gain_down;
        best_top = top;
        best_bottom = bottom;
        best_up = false;
      }
    }
  }
  if (best_gain <= 0) return;
  out += "\x1b[";
  append_num(out, best_top + 1);
  out += ';';
  append_num(out, best_bottom + 1);
  out += 'r';
  row_ = col_ = -1;  // setting the region homes the cursor
  int in_row;
  if (best_up) {
    move_to(out, best_bottom, 0);
    out += "\x1b" "D";
    std::copy(shown_.begin() + (best_top + 1) * kCols, shown_.begin() + (best_bottom + 1) * kCols,
              shown_.begin() + best_top * kCols);
    in_row = best_bottom;
  } else {
    move_to(out, best_top, 0);
    out += "\x1b" "M";
    std::copy_backward(shown_.begin() + best_top * kCols, shown_.begin() + best_bottom * kCols,
                       shown_.begin() + (best_bottom + 1) * kCols);
    in_row = best_top;
  }
  out += "\x1b[r";
  row_ = col_ = -1;
  // The row scrolled in is blank in a colour that depends on the terminal:
  // it is sent whole.
  for (int c = 0; c < kCols; ++c) put_cell(out, in_row, c, screen.at(in_row, c));
}

std::string OutputEncoder::encode(const Screen& screen) {
  std::string out;
  bool full = full_;
  if (full) {
    out += "\x1b[0m\x1b[2J";
    attr_ = -1;
    row_ = col_ = -1;
    full_ = false;
  } else if (caps_.scroll_region) {
    scroll_if_cheaper(out, screen);
  }
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      const Cell& cell = screen.at(r, c);
      if (!full && cell == shown_[r * kCols + c]) continue;
      // A short gap on the same row is cheaper to send again than to skip
      // when its cells already have the current attribute.
      if (row_ == r && col_ >= 0 && col_ < c && c - col_ <= 4 && attr_ >= 0) {
        int n = c - col_;
        size_t bytes = 0;
        bool same_attr = true;
        for (int g = col_; g < c; ++g) {
          const Cell& gc = shown_[r * kCols + g];
          if (gc.attr != attr_) same_attr = false;
          bytes += glyph_utf8(gc.ch).size();
        }
        size_t skip_cost = n == 1 ? 3 : 4 + (n >= 10);
        if (same_attr && bytes <= skip_cost) {
          for (int g = col_; g < c; ++g) {
            const Cell gc = shown_[r * kCols + g];
            put_cell(out, r, g, gc);
          }
        }
      }
      put_cell(out, r, c, cell);
    }
  }
  bool vis = screen.cursor_visible();
  if (vis) {
    int r = std::clamp(screen.cursor_row(), 0, kRows - 1);
    int c = std::clamp(screen.cursor_col(), 0, kCols - 1);
    move_to(out, r, c);
  }
  if (cursor_on_ != static_cast<int>(vis)) {
    out += vis ? "\x1b[?25h" : "\x1b[?25l";
    cursor_on_ = vis;
  }
  return out;
}

}  // namespace wp::term

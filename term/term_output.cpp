#include "term/term_output.h"

#include <algorithm>
#include <map>

#include "platform/cp437.h"

namespace wp::term {

const std::string& glyph_utf8(uint8_t c) { return utf8_glyphs()[c].bytes; }

const GlyphTable& utf8_glyphs() {
  static const auto* table = [] {
    auto* t = new GlyphTable;
    for (int i = 0; i < 256; ++i) cp437::append_utf8((*t)[i].bytes, cp437::to_unicode(static_cast<uint8_t>(i)));
    (*t)[0].bytes = " ";
    return t;
  }();
  return *table;
}

namespace {

// The VT100 line-drawing character that stands for a code page 437 one
// (0 for none).  Double lines become single ones: the set has no others.
char vt100_for(uint8_t c) {
  // 0xB3..0xDA: the frames, in code page order.
  static constexpr char kFrames[] = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
  static_assert(sizeof kFrames - 1 == 0xDA - 0xB3 + 1);
  if (c >= 0xB3 && c <= 0xDA) return kFrames[c - 0xB3];
  switch (c) {
    case 0xB0: case 0xB1: case 0xB2: return 'a';  // shades: the checkerboard
    case 0xDB: return '0';                        // full block
    case 0x04: return '`';                        // diamond
    case 0xF8: return 'f';                        // degree
    case 0xF1: return 'g';                        // plus-minus
    case 0xF9: case 0xFA: return '~';             // centred dots
    case 0xF3: return 'y';                        // less or equal
    case 0xF2: return 'z';                        // greater or equal
    case 0xE3: return '{';                        // pi
    case 0x9C: return '}';                        // pound
    case 0x18: case 0x1E: return '-';             // arrows up
    case 0x19: case 0x1F: return '.';             // arrows down
    case 0x1A: case 0x10: return '+';             // arrows right
    case 0x1B: case 0x11: return ',';             // arrows left
    default: return 0;
  }
}

// An ASCII look-alike of a code page 437 character.
char ascii_for(uint8_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  // 0x80..0xAF: accented letters and signs, as their letter or a near sign.
  static constexpr char kLetters[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--?" "?!<>";
  static_assert(sizeof kLetters - 1 == 0xAF - 0x80 + 1);
  if (c >= 0x80 && c <= 0xAF) return kLetters[c - 0x80];
  if (c >= 0xB3 && c <= 0xDA) {
    char v = vt100_for(c);
    if (v == 'q') return c == 0xCD ? '=' : '-';
    if (v == 'x') return '|';
    return '+';
  }
  switch (c) {
    case 0x00: case 0xFF: return ' ';
    case 0xB0: case 0xFA: case 0xF9: return '.';
    case 0xB1: return ':';
    case 0xB2: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: return '#';
    case 0x18: case 0x1E: return '^';
    case 0x19: case 0x1F: return 'v';
    case 0x1A: case 0x10: return '>';
    case 0x1B: case 0x11: return '<';
    case 0x12: case 0x17: return '|';
    case 0x1D: return '-';
    case 0xF8: return 'o';
    case 0xF1: return '+';
    case 0xF6: return '/';
    case 0xF3: return '<';
    case 0xF2: return '>';
    case 0xE1: return 'B';
    case 0xE6: return 'u';
    case 0xFD: return '2';
    case 0x7F: return '^';
    case 0x07: case 0x09: case 0x0F: case 0x03: case 0x04: case 0x05: case 0x06: return '*';
    default: return '?';
  }
}

}  // namespace

GlyphTable narrow_glyphs(const std::function<std::string(char32_t)>& in_locale, std::string_view acsc) {
  std::map<char, char> line_set;  // VT100 character -> the terminal's
  for (size_t i = 0; i + 1 < acsc.size(); i += 2) line_set[acsc[i]] = acsc[i + 1];
  GlyphTable t;
  for (int i = 0; i < 256; ++i) {
    uint8_t c = static_cast<uint8_t>(i);
    Glyph& g = t[c];
    if (c >= 0x20 && c < 0x7F) {
      g.bytes = std::string(1, static_cast<char>(c));
      continue;
    }
    if (c != 0x00 && c != 0xFF && c != 0x7F) {
      std::string b = in_locale(cp437::to_unicode(c));
      bool printable = !b.empty() && std::none_of(b.begin(), b.end(), [](char ch) {
        auto u = static_cast<unsigned char>(ch);
        return u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0);
      });
      if (printable) {
        g.bytes = b;
        continue;
      }
    }
    char v = vt100_for(c);
    if (v == '0' && !line_set.count('0')) v = 'a';  // no full block: the checkerboard
    if (v && line_set.count(v)) {
      g.bytes = std::string(1, line_set[v]);
      g.acs = true;
      continue;
    }
    g.bytes = std::string(1, ascii_for(c));
  }
  return t;
}

OutputEncoder::OutputEncoder(OutputCaps caps)
    : caps_(std::move(caps)), table_(caps_.glyphs ? caps_.glyphs.get() : &utf8_glyphs()) {}

void OutputEncoder::invalidate() {
  full_ = true;
  attr_ = -1;
  row_ = col_ = -1;
  cursor_on_ = -1;
  acs_ = -1;
}

namespace {

// A glyph that REP may repeat: one byte, ASCII (in the line-drawing set
// too, where the byte is a VT100 letter).
bool repeatable(const Glyph& g) { return g.bytes.size() == 1 && static_cast<unsigned char>(g.bytes[0]) < 0x80; }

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

// The attributes a terminal without colours shows for a DOS attribute.
struct Mono {
  bool bold, reverse;
  bool operator==(const Mono&) const = default;
};
Mono mono_of(uint8_t attr) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x0F;
  bool reverse = (bg & 7) == 7;
  return {!reverse && (fg & 8) && (fg & 7) != 7, reverse};
}

std::string mono_sgr(int from, uint8_t to) {
  Mono t = mono_of(to);
  std::string p;
  if (from >= 0) {
    Mono f = mono_of(static_cast<uint8_t>(from));
    if (f == t) return {};
    if ((f.bold && !t.bold) || (f.reverse && !t.reverse)) {
      p = "0";
    } else {
      if (t.bold && !f.bold) p = "1";
      if (t.reverse && !f.reverse) p += p.empty() ? "7" : ";7";
      return "\x1b[" + p + "m";
    }
  } else {
    p = "0";
  }
  if (t.bold) p += ";1";
  if (t.reverse) p += ";7";
  return "\x1b[" + p + "m";
}

}  // namespace

std::string OutputEncoder::sgr(int from, uint8_t to) const {
  if (!caps_.colors) return mono_sgr(from, to);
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
  const Glyph& g = glyph(c.ch);
  if (g.acs != (acs_ == 1) && !caps_.smacs.empty()) {
    out += g.acs ? caps_.smacs : caps_.rmacs;
    acs_ = g.acs;
  }
  out += g.bytes;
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

int OutputEncoder::run_length(const Screen& screen, int row, int col, bool full) const {
  const Cell& first = screen.at(row, col);
  int end = col + 1, last_new = col;
  while (end < kCols && screen.at(row, end) == first) {
    if (full || !(shown_[row * kCols + end] == first)) last_new = end;
    ++end;
  }
  // Cells the terminal already shows at the run's end are left alone.
  return last_new - col + 1;
}

void OutputEncoder::clear_all(std::string& out, const Screen& screen) {
  out += "\x1b[0m";
  attr_ = -1;
  row_ = col_ = -1;
  if (!caps_.rmacs.empty()) {
    out += caps_.rmacs;
    acs_ = 0;
  }
  // Which blanks a clear leaves in a known look: with bce any colour (the
  // current background fills the screen); without colours any attribute
  // that is not reverse video.
  int best = -1, best_count = 0;
  if (caps_.bce || !caps_.colors) {
    std::array<int, 256> count{};
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        const Cell& cell = screen.at(r, c);
        if (cell.ch == ' ') ++count[cell.attr];
      }
    for (int a = 0; a < 256; ++a) {
      if (!caps_.colors && mono_of(static_cast<uint8_t>(a)).reverse) continue;
      if (count[a] > best_count) {
        best = a;
        best_count = count[a];
      }
    }
  }
  if (best < 0) {
    out += "\x1b[2J";
    return;  // every cell is sent
  }
  // Without colours the clear is done in plain video.
  uint8_t clear_attr = static_cast<uint8_t>(best);
  if (caps_.colors) {
    out += sgr(-1, clear_attr);
    attr_ = clear_attr;
  } else if (mono_of(clear_attr) == Mono{false, false}) {
    attr_ = clear_attr;  // the reset left the terminal in plain video
  }
  out += "\x1b[2J";
  shown_.fill(Cell{' ', clear_attr});
  full_ = false;
}

std::string OutputEncoder::encode(const Screen& screen) {
  std::string out;
  bool full = full_;
  if (full) {
    clear_all(out, screen);
    full = full_;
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
          if (glyph(gc.ch).acs != (acs_ == 1)) same_attr = false;
          bytes += glyph(gc.ch).bytes.size();
        }
        size_t skip_cost = n == 1 ? 3 : 4 + (n >= 10);
        if (same_attr && bytes <= skip_cost) {
          for (int g = col_; g < c; ++g) {
            const Cell gc = shown_[r * kCols + g];
            put_cell(out, r, g, gc);
          }
        }
      }
      int n = run_length(screen, r, c, full);
      // A run of blanks to the end of the row: erased in the current
      // background (the blank's attribute set first).
      if (n > 3 && c + n == kCols && cell.ch == ' ' && caps_.bce && caps_.colors) {
        move_to(out, r, c);
        if (attr_ != cell.attr) {
          out += sgr(attr_, cell.attr);
          attr_ = cell.attr;
        }
        out += "\x1b[K";
        std::fill(shown_.begin() + r * kCols + c, shown_.begin() + (r + 1) * kCols, cell);
        break;
      }
      put_cell(out, r, c, cell);
      // The rest of a run: REP, where it costs less than the cells, and
      // only after a character of one byte on the wire.  Hosts and
      // emulators that repeat at all repeat those (tmux drops the repeat
      // of a multibyte UTF-8 character, GNU screen repeats nothing and
      // gets no REP from its terminfo).
      int more = n - 1;
      size_t rep_cost = 3 + std::to_string(more).size();
      if (more > 0 && caps_.rep && repeatable(glyph(cell.ch)) && more > static_cast<int>(rep_cost)) {
        out += "\x1b[";
        append_num(out, more);
        out += 'b';
        std::fill(shown_.begin() + r * kCols + c + 1, shown_.begin() + r * kCols + c + n, cell);
        if (col_ >= 0) col_ += more;
        if (col_ >= kCols) row_ = col_ = -1;  // pending wrap
        c += more;
      }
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

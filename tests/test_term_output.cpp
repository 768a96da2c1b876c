// Terminal output: the diff flush must leave the terminal showing exactly
// what a full redraw shows, and cost little for small changes.  The bytes
// are played into a small virtual terminal that understands the escape
// subset the encoder emits (and fails the test on anything else).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "term/screen.h"
#include "term/term_output.h"

namespace {

using wp::kCols;
using wp::kRows;
using wp::Screen;
using wp::term::OutputCaps;
using wp::term::OutputEncoder;

// What a cell of the virtual terminal shows, in DOS colour numbers.
struct VCell {
  char32_t ch = U' ';
  int fg = -1;  // -1: the terminal's default colour
  int bg = -1;
  bool operator==(const VCell&) const = default;
};

class VirtualTerminal {
 public:
  // bce: erasing fills with the current colours, as xterm does.
  // repeat_multibyte false: REP after a character of several UTF-8 bytes
  // does nothing, as in tmux 3.3a and several IDE terminals.
  explicit VirtualTerminal(bool sixteen, bool bce = false, bool repeat_multibyte = true)
      : sixteen_(sixteen), bce_(bce), repeat_multibyte_(repeat_multibyte), cells_(kRows * kCols) {}

  void play(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1b) {
        i = escape(bytes, i);
      } else if (c == 0x0E || c == 0x0F) {  // shift out / in: the line-drawing set
        acs_ = c == 0x0E;
        ++i;
      } else {
        ASSERT_GE(c, 0x20) << "control byte in output at " << i;
        char32_t u;
        int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        u = len == 1 ? c : (c & (0x3F >> (len - 1)));
        for (int k = 1; k < len; ++k) u = (u << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        put(u);
        last_multibyte_ = len > 1;
        i += static_cast<size_t>(len);
      }
    }
  }

  const VCell& at(int r, int c) const { return cells_[r * kCols + c]; }
  int row() const { return row_; }
  int col() const { return col_; }
  bool cursor_on() const { return cursor_on_; }

  // The VT100 line-drawing set, as the terminal shows it.
  static char32_t line_drawing(char32_t u) {
    switch (u) {
      case 'q': return U'─'; case 'x': return U'│'; case 'l': return U'┌'; case 'k': return U'┐';
      case 'm': return U'└'; case 'j': return U'┘'; case 't': return U'├'; case 'u': return U'┤';
      case 'w': return U'┬'; case 'v': return U'┴'; case 'n': return U'┼'; case 'a': return U'▒';
      case '0': return U'█'; case '`': return U'◆'; case 'f': return U'°'; case 'g': return U'±';
      case '~': return U'·'; case '-': return U'↑'; case '.': return U'↓'; case '+': return U'→';
      case ',': return U'←';
      default: return u;
    }
  }

 private:
  void put(char32_t u) {
    if (acs_) u = line_drawing(u);
    last_ = u;
    if (col_ >= kCols) {  // autowrap, as xterm does it
      col_ = 0;
      row_ = std::min(row_ + 1, kRows - 1);
    }
    VCell& v = cells_[row_ * kCols + col_];
    v.ch = u;
    v.fg = fg_ < 0 ? -1 : (fg_ | (bold_ && !sixteen_ ? 8 : 0));
    v.bg = bg_;
    ++col_;
  }

  static int ansi_to_dos(int a) {
    static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kMap[a];
  }

  // Index and reverse index: one line down or up, the scrolling region
  // moving when the cursor is on its bottom or top row.  What scrolls in
  // is marked, so that a cell the encoder fails to send shows.
  void scroll_region(int dir) {
    auto row_at = [this](int r) { return cells_.begin() + r * kCols; };
    if (dir > 0) {
      std::copy(row_at(top_ + 1), row_at(bottom_ + 1), row_at(top_));
      std::fill(row_at(bottom_), row_at(bottom_ + 1), VCell{U'?', -1, bg_});
    } else {
      std::copy_backward(row_at(top_), row_at(bottom_), row_at(bottom_ + 1));
      std::fill(row_at(top_), row_at(top_ + 1), VCell{U'?', -1, bg_});
    }
  }

  VCell erased() const {
    if (!bce_) return VCell{};
    return VCell{U' ', fg_ < 0 ? -1 : (fg_ | (bold_ && !sixteen_ ? 8 : 0)), bg_};
  }

  size_t escape(const std::string& b, size_t i) {
    EXPECT_LT(i + 1, b.size());
    if (i + 2 < b.size() && b[i + 1] == '(') {  // G0: line drawing (0) or ASCII (B)
      acs_ = b[i + 2] == '0';
      return i + 3;
    }
    if (i + 1 < b.size() && (b[i + 1] == 'D' || b[i + 1] == 'M')) {
      bool down = b[i + 1] == 'D';
      if (down && row_ == bottom_) scroll_region(+1);
      else if (!down && row_ == top_) scroll_region(-1);
      else row_ = std::clamp(row_ + (down ? 1 : -1), 0, kRows - 1);
      return i + 2;
    }
    EXPECT_EQ(b[i + 1], '[') << "only CSI sequences, index and reverse index expected";
    size_t j = i + 2;
    bool priv = j < b.size() && b[j] == '?';
    if (priv) ++j;
    std::vector<int> p;
    int cur = -1;
    while (j < b.size() && ((b[j] >= '0' && b[j] <= '9') || b[j] == ';')) {
      if (b[j] == ';') {
        p.push_back(cur < 0 ? 0 : cur);
        cur = -1;
      } else {
        cur = (cur < 0 ? 0 : cur) * 10 + (b[j] - '0');
      }
      ++j;
    }
    if (cur >= 0 || !p.empty()) p.push_back(cur < 0 ? 0 : cur);
    EXPECT_LT(j, b.size()) << "unterminated sequence";
    char f = b[j];
    if (priv) {
      EXPECT_EQ(p, std::vector<int>{25});
      EXPECT_TRUE(f == 'h' || f == 'l');
      cursor_on_ = f == 'h';
    } else if (f == 'H') {
      row_ = (p.size() > 0 && p[0] > 0 ? p[0] : 1) - 1;
      col_ = (p.size() > 1 && p[1] > 0 ? p[1] : 1) - 1;
    } else if (f == 'C') {
      col_ = std::min(kCols - 1, col_ + (p.empty() || p[0] == 0 ? 1 : p[0]));
    } else if (f == 'r') {
      top_ = p.size() > 0 && p[0] > 0 ? p[0] - 1 : 0;
      bottom_ = p.size() > 1 && p[1] > 0 ? p[1] - 1 : kRows - 1;
      EXPECT_LT(top_, bottom_);
      row_ = col_ = 0;
    } else if (f == 'J') {
      EXPECT_EQ(p, std::vector<int>{2});
      for (auto& c : cells_) c = erased();
    } else if (f == 'K') {
      EXPECT_TRUE(p.empty());
      for (int c = std::min(col_, kCols - 1); c < kCols; ++c) cells_[row_ * kCols + c] = erased();
    } else if (f == 'b') {
      if (repeat_multibyte_ || !last_multibyte_)
        for (int n = p.empty() ? 1 : p[0]; n > 0; --n) put(last_);
    } else if (f == 'm') {
      if (p.empty()) p.push_back(0);
      for (int v : p) {
        if (v == 0) { fg_ = bg_ = -1; bold_ = false; }
        else if (v == 1) bold_ = true;
        else if (v == 22) bold_ = false;
        else if (v >= 30 && v <= 37) fg_ = ansi_to_dos(v - 30);
        else if (v >= 90 && v <= 97) { EXPECT_TRUE(sixteen_); fg_ = ansi_to_dos(v - 90) | 8; }
        else if (v >= 40 && v <= 47) bg_ = ansi_to_dos(v - 40);
        else if (v >= 100 && v <= 107) { EXPECT_TRUE(sixteen_); bg_ = ansi_to_dos(v - 100) | 8; }
        else ADD_FAILURE() << "unexpected SGR " << v;
      }
    } else {
      ADD_FAILURE() << "unexpected final byte " << f;
    }
    return j + 1;
  }

  bool sixteen_;
  bool bce_;
  bool repeat_multibyte_;
  bool last_multibyte_ = false;
  bool acs_ = false;
  char32_t last_ = U' ';
  std::vector<VCell> cells_;
  int row_ = 0, col_ = 0;
  int top_ = 0, bottom_ = kRows - 1;  // scrolling region
  int fg_ = -1, bg_ = -1;
  bool bold_ = false;
  bool cursor_on_ = true;
};

// The screen as the virtual terminal should show it.
// With a glyph table: the character it sends for each cell (one byte, or
// one of the line-drawing set).
void expect_shows(const VirtualTerminal& vt, const Screen& s, bool sixteen, const std::string& when,
                  const wp::term::GlyphTable* glyphs = nullptr) {
  int bad = 0;
  for (int r = 0; r < kRows && bad < 5; ++r)
    for (int c = 0; c < kCols && bad < 5; ++c) {
      const auto& cell = s.at(r, c);
      char32_t ch = wp::cp437::to_unicode(cell.ch);
      if (glyphs) {
        const auto& g = (*glyphs)[cell.ch];
        ch = static_cast<unsigned char>(g.bytes[0]);
        if (g.acs) ch = VirtualTerminal::line_drawing(ch);
      }
      VCell want{ch, cell.attr & 0x0F,
                 sixteen ? (cell.attr >> 4) : ((cell.attr >> 4) & 7)};
      const VCell& got = vt.at(r, c);
      if (!(got == want)) {
        ++bad;
        ADD_FAILURE() << when << ": cell " << r << "," << c << " shows U+" << std::hex
                      << static_cast<uint32_t>(got.ch) << " fg " << std::dec << got.fg << " bg "
                      << got.bg << ", want U+" << std::hex << static_cast<uint32_t>(want.ch)
                      << " fg " << std::dec << want.fg << " bg " << want.bg;
      }
    }
  EXPECT_EQ(vt.cursor_on(), s.cursor_visible()) << when;
  if (s.cursor_visible()) {
    EXPECT_EQ(vt.row(), std::clamp(s.cursor_row(), 0, kRows - 1)) << when;
    EXPECT_EQ(vt.col(), std::clamp(s.cursor_col(), 0, kCols - 1)) << when;
  }
}

// A change to a random screen: a few cells, a run, a box or a whole area.
void mutate(Screen& s, std::mt19937& rng) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Mostly a few attributes, as real screens have; sometimes any.
  auto attr = [&]() -> uint8_t {
    static constexpr uint8_t kCommon[] = {0x1F, 0x1B, 0x1E, 0x70, 0x07, 0x17};
    return pick(0, 3) ? kCommon[pick(0, 5)] : static_cast<uint8_t>(pick(0, 255));
  };
  switch (pick(0, 5)) {
    case 0:
      for (int n = pick(1, 4); n > 0; --n) s.put(pick(0, kRows - 1), pick(0, kCols - 1), static_cast<uint8_t>(pick(0, 255)), attr());
      break;
    case 1: {
      std::string text;
      for (int n = pick(1, 30); n > 0; --n) text.push_back(static_cast<char>(pick(32, 255)));
      s.write(pick(0, kRows - 1), pick(0, kCols - 1), text, attr());
      break;
    }
    case 2: {
      int t = pick(0, 20), l = pick(0, 70);
      s.box(t, l, pick(t + 1, kRows - 1), pick(l + 1, kCols - 1), pick(0, 1) ? wp::kDoubleFrame : wp::kSingleFrame, attr(), pick(0, 1) ? ' ' : -1);
      break;
    }
    case 3:
      s.clear_region(pick(0, 12), pick(0, 40), pick(12, kRows - 1), pick(40, kCols - 1), attr());
      break;
    case 4:
      s.scroll(0, 0, kRows - 1, kCols - 1, pick(-3, 3), attr());
      break;
    default:
      break;  // only the cursor changes
  }
  s.set_cursor(pick(0, kRows - 1), pick(0, kCols + 2));
  s.show_cursor(pick(0, 2) != 0);
}

class TermOutput : public ::testing::TestWithParam<bool> {};

// Random changes from a fixed seed; after each, the diff output must show
// what a full redraw shows.  Returns the bytes of diff and of full output.
std::pair<size_t, size_t> diff_against_full(const OutputCaps& caps, uint32_t seed) {
  const bool sixteen = caps.sixteen_colors, scroll_region = caps.scroll_region;
  std::mt19937 rng(seed);
  Screen s;
  OutputEncoder diff(caps);
  VirtualTerminal vt(sixteen, caps.bce);
  vt.play(diff.encode(s));
  size_t diff_bytes = 0, full_bytes = 0;
  for (int step = 0; step < 300; ++step) {
    mutate(s, rng);
    if (scroll_region && rng() % 3 == 0) {
      // A list window moving by a line, as the pick lists scroll.
      int top = static_cast<int>(rng() % 12), bottom = top + 2 + static_cast<int>(rng() % 10);
      s.scroll(top, 0, bottom, kCols - 1, rng() % 2 ? 1 : -1, 0x1F);
      s.write(rng() % 2 ? top : bottom, 3, "a new line of the list", 0x1E);
    }
    std::string d = diff.encode(s);
    diff_bytes += d.size();
    vt.play(d);
    expect_shows(vt, s, sixteen, "diff after step " + std::to_string(step), caps.glyphs.get());

    OutputEncoder fresh(caps);
    VirtualTerminal vt_full(sixteen, caps.bce);
    std::string f = fresh.encode(s);
    full_bytes += f.size();
    vt_full.play(f);
    expect_shows(vt_full, s, sixteen, "full redraw after step " + std::to_string(step), caps.glyphs.get());
    if (::testing::Test::HasFailure()) break;
  }
  return {diff_bytes, full_bytes};
}

// Diff output after every change shows the same as a full redraw, on
// random screens from a fixed seed, with and without 16 colours.
TEST_P(TermOutput, DiffFlushMatchesFullRedraw) {
  auto [diff_bytes, full_bytes] = diff_against_full(OutputCaps{GetParam(), false}, 20240611);
  if (HasFailure()) return;
  EXPECT_LT(diff_bytes * 3, full_bytes) << "diff output is not much smaller than full redraws";
}

// The same with a terminal that has a scrolling region, and windows that
// scroll by a line.
TEST_P(TermOutput, DiffFlushWithScrollingMatchesFullRedraw) {
  for (uint32_t seed : {20240611u, 17u, 99u}) {
    auto [diff_bytes, full_bytes] = diff_against_full(OutputCaps{GetParam(), true}, seed);
    if (HasFailure()) return;
    EXPECT_LT(diff_bytes * 3, full_bytes) << seed;
  }
}

// The same where the terminal repeats characters (REP) and erases in the
// background colour (bce), as xterm does: runs and blank row ends are sent
// short and the terminal still shows every cell.
TEST_P(TermOutput, DiffFlushWithRepAndBceMatchesFullRedraw) {
  for (uint32_t seed : {20240611u, 5u}) {
    OutputCaps caps{GetParam(), seed == 5u};
    caps.rep = true;
    caps.bce = true;
    auto [diff_bytes, full_bytes] = diff_against_full(caps, seed);
    if (HasFailure()) return;
    EXPECT_LT(diff_bytes * 3, full_bytes) << seed;
  }
}

// The same in an ASCII locale with a line-drawing set: shifting in and
// out of the set between cells never leaves a cell in the wrong set.
TEST_P(TermOutput, DiffFlushWithLineDrawingMatchesFullRedraw) {
  OutputCaps caps{GetParam(), true};
  caps.rep = GetParam();
  caps.glyphs = std::make_shared<wp::term::GlyphTable>(wp::term::narrow_glyphs(
      [](char32_t u) { return u < 0x80 ? std::string(1, static_cast<char>(u)) : std::string(); },
      "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"));
  caps.smacs = "\x0E";
  caps.rmacs = "\x0F";
  diff_against_full(caps, 31u);
}

// After invalidate() the terminal may show anything (a resize, a child
// process): the next output must repaint every cell.
TEST_P(TermOutput, InvalidateRepaintsOverGarbage) {
  bool sixteen = GetParam();
  std::mt19937 rng(7);
  Screen s;
  for (int i = 0; i < 20; ++i) mutate(s, rng);
  OutputEncoder enc(OutputCaps{sixteen});
  VirtualTerminal vt(sixteen);
  vt.play(enc.encode(s));
  vt.play("\x1b[0;31;42m\x1b[5;5Hgarbage written by someone else\x1b[?25h");
  enc.invalidate();
  vt.play(enc.encode(s));
  expect_shows(vt, s, sixteen, "after invalidate");
}

INSTANTIATE_TEST_SUITE_P(Colours, TermOutput, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Sixteen" : "BoldBright"; });

Screen typical_screen() {
  Screen s;
  s.clear_region(0, 0, kRows - 1, kCols - 1, 0x1F);
  s.box(0, 0, 24, 79, wp::kDoubleFrame, 0x1F);
  s.box(2, 20, 4, 59, wp::kDoubleFrame, 0x1B);
  s.write(3, 27, "WEDDING GUEST ENTRY SCREEN", 0x1B);
  for (int r = 6; r < 20; ++r) {
    s.write(r, 4, "LAST NAME:", 0x1F);
    s.write(r, 16, "                    ", 0x70);
  }
  s.write(22, 10, "USE THE \x18\x19 KEYS THEN PRESS ENTER", 0x1E);
  s.show_cursor(false);
  return s;
}

TEST(TermOutputCost, OneCellChangeCostsAFewBytes) {
  Screen s = typical_screen();
  OutputEncoder enc;
  std::string full = enc.encode(s);
  EXPECT_GT(full.size(), 2000u);
  EXPECT_EQ(enc.encode(s), "") << "nothing changed, nothing sent";

  s.put(12, 40, 'X', 0x70);
  std::string one = enc.encode(s);
  EXPECT_LE(one.size(), 24u) << one;
  EXPECT_NE(one.find("X"), std::string::npos);

  // A typed character in a field with the cursor shown after it.
  s.show_cursor(true);
  enc.encode(s);
  s.put(12, 17, 'Y', 0x70);
  s.set_cursor(12, 18);
  std::string typed = enc.encode(s);
  EXPECT_LE(typed.size(), 32u) << typed;

  // Only the cursor moved: one cursor position sequence.
  s.set_cursor(13, 16);
  EXPECT_EQ(enc.encode(s), "\x1b[14;17H");
}

TEST(TermOutputCost, NearbyChangesShareOneRun) {
  Screen s = typical_screen();
  OutputEncoder enc;
  enc.encode(s);
  // Two changes three cells apart in the same colour: one run, no second
  // cursor move.
  s.put(6, 16, 'A', 0x70);
  s.put(6, 20, 'B', 0x70);
  std::string out = enc.encode(s);
  EXPECT_EQ(out, "\x1b[7;17H\x1b[30;47mA   B") << out;
}

// A list in a box scrolled by one line, both ways: with a scrolling region
// the terminal moves the lines itself and only the line that comes in and
// the highlight are sent.
TEST(TermOutputCost, ListScrollByOneLineUsesTheScrollingRegion) {
  auto list_screen = [](int first, int current) {
    Screen s = typical_screen();
    s.box(4, 6, 19, 74, wp::kDoubleFrame, 0x1F);
    for (int r = 5; r <= 18; ++r) {
      int item = first + (r - 5);
      // Names that differ from line to line, as a guest list's do.
      static const char* const kParts[] = {"AN", "BER", "COR", "DAL", "EL", "FIN", "GOR", "HAN", "IS", "JON", "KEL"};
      std::string name = std::string("MR AND MRS ") + kParts[item % 11] + kParts[(item * 7) % 11] + kParts[(item * 3 + 1) % 11];
      std::string line = name + std::string(42 - name.size(), ' ') + std::to_string(item % 7 + 1) + "          " +
                         (item % 2 ? "BRIDE" : "GROOM");
      line.resize(67, ' ');
      s.write(r, 7, line, item == current ? 0x70 : 0x1F);
    }
    return s;
  };
  for (int dir : {+1, -1}) {
    SCOPED_TRACE(dir);
    Screen before = list_screen(20, dir > 0 ? 33 : 20);
    Screen after = list_screen(20 + dir, dir > 0 ? 34 : 19);
    size_t plain_bytes = 0, scrolled_bytes = 0;
    for (bool region : {false, true}) {
      OutputEncoder enc(OutputCaps{true, region});
      VirtualTerminal vt(true);
      vt.play(enc.encode(before));
      std::string step = enc.encode(after);
      vt.play(step);
      expect_shows(vt, after, true, region ? "scrolled" : "plain");
      (region ? scrolled_bytes : plain_bytes) = step.size();
      if (region) {
        EXPECT_NE(step.find(dir > 0 ? "\x1b" "D" : "\x1b" "M"), std::string::npos) << step;
      }
    }
    EXPECT_LT(scrolled_bytes, 200u) << "about the line that comes in and the highlight";
    EXPECT_LT(scrolled_bytes * 2, plain_bytes);
    std::printf("list scroll by one line (%s): %zu bytes plain, %zu with the scrolling region\n",
                dir > 0 ? "down" : "up", plain_bytes, scrolled_bytes);
  }
}

struct SgrCase {
  uint8_t attr;
  const char* sixteen;
  const char* bold;
};

TEST(TermOutputColours, DosColoursMapToAnsi) {
  const SgrCase cases[] = {
      {0x1F, "\x1b[0;97;44m", "\x1b[0;1;37;44m"},    // bright white on blue
      {0x1B, "\x1b[0;96;44m", "\x1b[0;1;36;44m"},    // bright cyan on blue
      {0x1E, "\x1b[0;93;44m", "\x1b[0;1;33;44m"},    // yellow on blue
      {0x70, "\x1b[0;30;47m", "\x1b[0;30;47m"},      // black on white
      {0x07, "\x1b[0;37;40m", "\x1b[0;37;40m"},
      {0x04, "\x1b[0;31;40m", "\x1b[0;31;40m"},      // red
      {0x06, "\x1b[0;33;40m", "\x1b[0;33;40m"},      // brown
      {0x25, "\x1b[0;35;42m", "\x1b[0;35;42m"},      // magenta on green
      {0x08, "\x1b[0;90;40m", "\x1b[0;1;30;40m"},    // dark grey
      {0xC1, "\x1b[0;34;101m", "\x1b[0;34;41m"},     // bright background
  };
  OutputEncoder sixteen(OutputCaps{true}), bold(OutputCaps{false});
  for (const auto& c : cases) {
    EXPECT_EQ(sixteen.sgr(-1, c.attr), c.sixteen) << std::hex << int(c.attr);
    EXPECT_EQ(bold.sgr(-1, c.attr), c.bold) << std::hex << int(c.attr);
  }
  // Changes send only what differs.
  EXPECT_EQ(sixteen.sgr(0x1F, 0x1E), "\x1b[93m");
  EXPECT_EQ(sixteen.sgr(0x1F, 0x7F), "\x1b[47m");
  EXPECT_EQ(bold.sgr(0x1F, 0x17), "\x1b[22m");
  EXPECT_EQ(bold.sgr(0x17, 0x1E), "\x1b[1;33m");
  EXPECT_EQ(bold.sgr(0x17, 0x97), "") << "bright background bit is not shown without 16 colours";
}

TEST(TermOutputGlyphs, CodePageGlyphsAsUnicode) {
  const std::pair<uint8_t, const char*> cases[] = {
      {0xC9, "╔"}, {0xCD, "═"}, {0xBB, "╗"}, {0xBA, "║"}, {0xDA, "┌"}, {0xC4, "─"},
      {0xB3, "│"}, {0xB0, "░"}, {0xB1, "▒"}, {0xB2, "▓"}, {0xDB, "█"}, {0x18, "↑"},
      {0x19, "↓"}, {0x12, "↕"}, {0x1D, "↔"}, {0x82, "é"}, {0x00, " "}, {'A', "A"},
  };
  for (const auto& [c, utf8] : cases) EXPECT_EQ(wp::term::glyph_utf8(c), utf8) << int(c);
}

}  // namespace

namespace {

// What a locale's character set holds: ASCII, or Latin-1 (Unicode below
// U+0100 as one byte).
std::string ascii_set(char32_t u) { return u < 0x80 ? std::string(1, static_cast<char>(u)) : ""; }
std::string latin1_set(char32_t u) { return u < 0x100 ? std::string(1, static_cast<char>(u)) : ""; }
constexpr const char kVt100Acsc[] = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

TEST(TermOutputGlyphs, NarrowSetsUseTheLocaleThenLineDrawingThenAscii) {
  auto acs = wp::term::narrow_glyphs(ascii_set, kVt100Acsc);
  auto latin1 = wp::term::narrow_glyphs(latin1_set, kVt100Acsc);
  auto bare = wp::term::narrow_glyphs(ascii_set, "");
  struct Case {
    uint8_t c;
    const char* acs;  // with vt100's line-drawing set ("~" prefix: from it)
    const char* latin1;
    const char* bare;  // no line-drawing set at all
  };
  const Case cases[] = {
      {0xDA, "~l", "~l", "+"}, {0xC9, "~l", "~l", "+"},  // single and double corners
      {0xC4, "~q", "~q", "-"}, {0xCD, "~q", "~q", "="},  // a double line as a single one
      {0xBA, "~x", "~x", "|"}, {0xCE, "~n", "~n", "+"},
      {0xB0, "~a", "~a", "."}, {0xB1, "~a", "~a", ":"}, {0xDB, "~a", "~a", "#"},  // vt100 lacks the block
      {0x82, "e", "\xE9", "e"}, {0x9C, "~}", "\xA3", "L"},  // e acute, pound
      {0xF8, "~f", "\xB0", "o"},                          // degree
      {0x18, "^", "^", "^"}, {0x19, "v", "v", "v"},        // vt100's set has no arrows
      {'A', "A", "A", "A"}, {0x00, " ", " ", " "}, {0xFF, " ", " ", " "},
  };
  auto shown = [](const wp::term::Glyph& g) { return (g.acs ? "~" : "") + g.bytes; };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(acs[c.c]), c.acs) << std::hex << int(c.c);
    EXPECT_EQ(shown(latin1[c.c]), c.latin1) << std::hex << int(c.c);
    EXPECT_EQ(shown(bare[c.c]), c.bare) << std::hex << int(c.c);
  }
  // Nothing above 0x7F for an ASCII locale, and no control byte anywhere.
  for (int i = 0; i < 256; ++i)
    for (const auto* t : {&acs, &bare, &latin1})
      for (unsigned char b : (*t)[i].bytes) {
        EXPECT_GE(b, 0x20) << i;
        if (t != &latin1) {
          EXPECT_LT(b, 0x80) << i;
        }
      }
  // A terminal with arrows in its set (tmux, linux) gets them from there.
  auto tmux = wp::term::narrow_glyphs(ascii_set, "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~");
  EXPECT_EQ(shown(tmux[0x18]), "~-");
  EXPECT_EQ(shown(tmux[0xDB]), "~0");
}

// A screen in an ASCII locale on vt100: boxes between the terminal's own
// shift-out and shift-in, the terminal shows the line-drawing characters,
// and no byte above 0x7F is sent.
TEST(TermOutputGlyphs, LineDrawingSetOnTheWire) {
  OutputCaps caps{false};
  caps.glyphs = std::make_shared<wp::term::GlyphTable>(wp::term::narrow_glyphs(ascii_set, kVt100Acsc));
  caps.smacs = "\x0E";
  caps.rmacs = "\x0F";
  Screen s = typical_screen();
  OutputEncoder enc(caps);
  std::string out = enc.encode(s);
  for (unsigned char b : out) ASSERT_LT(b, 0x80);
  VirtualTerminal vt(false);
  vt.play(out);
  EXPECT_EQ(vt.at(0, 0).ch, U'┌') << "a double corner as the set's single one";
  EXPECT_EQ(vt.at(0, 1).ch, U'─');
  EXPECT_EQ(vt.at(3, 27).ch, U'W') << "text after a frame is out of the set again";
  EXPECT_EQ(vt.at(22, 18).ch, U'^') << "arrows as ASCII look-alikes";
  // A later change inside the set and out of it.
  s.put(5, 5, 0xB3, 0x1F);
  s.put(5, 6, 'Z', 0x1F);
  vt.play(enc.encode(s));
  EXPECT_EQ(vt.at(5, 5).ch, U'│');
  EXPECT_EQ(vt.at(5, 6).ch, U'Z');
  // A full redraw starts from the ordinary set, whatever was left on.
  vt.play("\x0E");
  enc.invalidate();
  vt.play(enc.encode(s));
  EXPECT_EQ(vt.at(3, 27).ch, U'W');
}

TEST(TermOutputColours, WithoutColoursReverseAndBold) {
  OutputCaps caps{false};
  caps.colors = false;
  OutputEncoder mono(caps);
  const std::pair<uint8_t, const char*> from_reset[] = {
      {0x1F, "\x1b[0m"},      // normal text: bright white on blue
      {0x17, "\x1b[0m"},
      {0x70, "\x1b[0;7m"},    // selected item, field: black on white
      {0x7F, "\x1b[0;7m"},
      {0x1E, "\x1b[0;1m"},    // yellow key names and warnings
      {0x1B, "\x1b[0;1m"},    // bright cyan titles
      {0x4F, "\x1b[0m"},
  };
  for (const auto& [attr, want] : from_reset) EXPECT_EQ(mono.sgr(-1, attr), want) << std::hex << int(attr);
  EXPECT_EQ(mono.sgr(0x1F, 0x17), "") << "the same look, nothing sent";
  EXPECT_EQ(mono.sgr(0x1F, 0x70), "\x1b[7m");
  EXPECT_EQ(mono.sgr(0x1F, 0x1E), "\x1b[1m");
  EXPECT_EQ(mono.sgr(0x70, 0x1F), "\x1b[0m") << "vt100 has no 27: reset";
  EXPECT_EQ(mono.sgr(0x1E, 0x70), "\x1b[0;7m");
  // No colour code in a whole screen.
  std::string out = mono.encode(typical_screen());
  std::regex sgr_re("\x1b\\[([0-9;]*)m");
  int seen = 0;
  for (std::sregex_iterator it(out.begin(), out.end(), sgr_re), end; it != end; ++it, ++seen) {
    std::string params = (*it)[1];
    std::regex param_re("[0-9]+");
    for (std::sregex_iterator p(params.begin(), params.end(), param_re); p != end; ++p)
      EXPECT_TRUE(p->str() == "0" || p->str() == "1" || p->str() == "7") << "SGR " << params;
  }
  EXPECT_GT(seen, 2);
}

// A screen of long runs (a shaded background in a frame, blank row ends,
// a rule of ASCII dashes) on xterm's capabilities (REP and bce).  REP
// follows only a character of one byte: in UTF-8 the shading goes out
// whole, so that a host that repeats only ASCII (tmux 3.3a) shows every
// cell; in an ASCII locale the shading is the line-drawing set's one byte
// and is repeated.  Blank row ends are erased and ASCII runs repeated in
// both.
TEST(TermOutputCost, RunsAreRepeatedOnlyAfterOneByteCharacters) {
  Screen s;
  s.clear_region(0, 0, kRows - 1, kCols - 1, 0x1F);
  s.box(1, 0, 22, 79, wp::kDoubleFrame, 0x1F);
  for (int r = 2; r < 20; ++r) s.write(r, 1, std::string(78, '\xB1'), 0x1F);
  s.write(20, 1, std::string(60, '-'), 0x1E);
  s.write(0, 0, "ADD DATA  EDIT DATA", 0x70);
  s.write(23, 52, "SELECTED PRINTER PORT: LPT1.", 0x1F);  // to the row end
  s.show_cursor(false);
  auto ascii_locale = std::make_shared<wp::term::GlyphTable>(wp::term::narrow_glyphs(
      [](char32_t u) { return u < 0x80 ? std::string(1, static_cast<char>(u)) : std::string(); },
      "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"));
  struct Case {
    const char* name;
    std::shared_ptr<const wp::term::GlyphTable> glyphs;
    size_t at_most;  // bytes of the whole screen
  };
  const Case cases[] = {
      {"UTF-8", nullptr, 5100},
      {"ASCII locale with the line-drawing set", ascii_locale, 400},
  };
  for (const Case& c : cases) {
    OutputCaps plain_caps{true};
    plain_caps.glyphs = c.glyphs;
    OutputCaps xterm = plain_caps;
    xterm.rep = true;
    xterm.bce = true;
    if (c.glyphs) xterm.smacs = "\x0E", xterm.rmacs = "\x0F";
    OutputEncoder plain(plain_caps), rep(xterm);
    size_t plain_bytes = plain.encode(s).size();
    std::string out = rep.encode(s);
    VirtualTerminal vt(true, true, false);
    vt.play(out);
    expect_shows(vt, s, true, c.name, c.glyphs.get());
    // No REP right after a byte of a multibyte character.
    std::regex after_multibyte("[\x80-\xBF]\x1b\\[[0-9]+b");
    EXPECT_FALSE(std::regex_search(out, after_multibyte)) << c.name;
    EXPECT_NE(out.find("-\x1b[59b"), std::string::npos) << c.name << ": the dashes are not repeated";
    EXPECT_LE(out.size(), c.at_most) << c.name;
    std::printf("shaded screen, %s: %zu bytes plain, %zu with REP and bce\n", c.name, plain_bytes, out.size());
    // A line that goes: the blank row end is erased.
    Screen after = s;
    after.write(23, 52, std::string(28, ' '), 0x1F);
    std::string erase = rep.encode(after);
    vt.play(erase);
    expect_shows(vt, after, true, std::string(c.name) + ", line erased", c.glyphs.get());
    EXPECT_NE(erase.find("\x1b[K"), std::string::npos) << c.name << ": the row end is not erased";
    EXPECT_LT(erase.size(), 20u) << c.name;
  }
}

}  // namespace

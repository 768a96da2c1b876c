// Turning the 80x25 screen into terminal output.  Pure code: it produces
// the bytes, the terminal backend writes them.
//
// The encoder keeps a copy of what the terminal shows.  encode() compares
// the screen with it and emits only the cells that differ, in runs along a
// row, remembering the attribute and cursor position it left the terminal
// in, so that a small change of the screen costs a few bytes.  After a
// full redraw is requested (start, resize, return from a child process)
// the next encode() clears the terminal and sends every cell.
//
// Escape subset emitted (ECMA-48 / xterm):
//   ESC [ r ; c H    cursor position (1-based); ESC [ H for the home cell
//   ESC [ n C        cursor forward within a row
//   ESC [ ... m      SGR: 0 reset, 1 bold, 22 normal intensity,
//                    30-37 / 90-97 foreground, 40-47 / 100-107 background
//   ESC [ 2 J        erase the whole terminal (full redraw)
//   ESC [ ? 25 h/l   cursor shown / hidden
//   ESC [ t ; b r    scrolling region rows t..b (ESC [ r: the whole screen;
//                    either moves the cursor home), with ESC D (index, at
//                    the bottom row: the region moves up one line) and
//                    ESC M (reverse index, at the top row: down one line),
//                    only when OutputCaps::scroll_region says so
//   ESC [ n b        repeat the last character n more times (REP), only
//                    when OutputCaps::rep says so, and only after an ASCII
//                    character (or one of the line-drawing set): never
//                    after a character of several UTF-8 bytes
//   ESC [ K          erase to the end of the row, only with OutputCaps::bce
//                    (the erased cells take the current background colour)
//   smacs / rmacs    the terminal's own strings around line-drawing
//                    characters, when the glyph table uses them
// Text is UTF-8 (each code page 437 byte as its Unicode glyph) unless the
// caps give a glyph table for another character set (narrow_glyphs).
// A run of equal one-byte cells is sent as one cell and REP where the
// terminal has it; with bce a full redraw clears the screen in the commonest blank's
// colour and leaves those blanks out.
//
// Colours: DOS colour numbers (0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 light grey, 8..15 their bright forms) are mapped to
// the ANSI order.  A terminal with 16 or more colours gets the bright
// foregrounds as 90-97 and the bright backgrounds as 100-107; with fewer,
// a bright foreground is bold plus 30-37 and a bright background is shown
// as its dark form.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "term/screen.h"

namespace wp::term {

// What the terminal is sent for one code page 437 character: bytes in the
// locale's character set, or (acs) a character of the terminal's
// line-drawing set, sent between smacs and rmacs.
struct Glyph {
  std::string bytes;
  bool acs = false;
};
using GlyphTable = std::array<Glyph, 256>;

// Every character as UTF-8.
const GlyphTable& utf8_glyphs();
// Glyphs for a locale whose character set is not UTF-8.  `in_locale` gives
// a Unicode character's bytes in that set ("" when it has none); `acsc` is
// terminfo's list of line-drawing pairs (VT100 character, the terminal's
// character).  Each character is sent as the locale has it, else as a
// line-drawing character (double lines as single ones), else as an ASCII
// look-alike ("+", "-", "|", "#", the letter without its accent, "?").
GlyphTable narrow_glyphs(const std::function<std::string(char32_t)>& in_locale, std::string_view acsc);

struct OutputCaps {
  bool sixteen_colors = true;  // terminfo "colors" >= 16
  // The terminal has a scrolling region (terminfo "csr", with "ind" and
  // "ri"): rows that moved up or down by one are scrolled, not resent.
  bool scroll_region = false;
  bool colors = true;  // false: no colours at all (terminfo has no "colors")
  bool rep = false;    // terminfo "rep" in its ECMA-48 form (ESC [ n b)
  bool bce = false;    // terminfo "bce": erasing fills with the background colour
  std::shared_ptr<const GlyphTable> glyphs = nullptr;  // null: UTF-8
  std::string smacs = {}, rmacs = {};  // enter and leave the line-drawing set
};

// ANSI colour index (0..7) of a DOS colour number's low three bits.
constexpr std::array<int, 8> kDosToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

class OutputEncoder {
 public:
  explicit OutputEncoder(OutputCaps caps = {});

  // Bytes that bring the terminal from what it shows to `screen`, cursor
  // position and visibility included.  Empty when nothing changed.  The
  // terminal is assumed to show exactly what earlier calls produced.
  std::string encode(const Screen& screen);
  // Forget what the terminal shows; the next encode() redraws everything.
  void invalidate();
  bool needs_full_redraw() const { return full_; }

  const OutputCaps& caps() const { return caps_; }
  // SGR sequence that switches the terminal from attribute `from` to `to`;
  // from < 0 means unknown (everything is set from a reset).
  std::string sgr(int from, uint8_t to) const;

 private:
  void move_to(std::string& out, int row, int col);
  // When rows of the screen are what the terminal shows one row lower or
  // higher, and scrolling them costs less than sending them: scroll, and
  // send the row that comes in whole.
  void scroll_if_cheaper(std::string& out, const Screen& screen);
  void put_cell(std::string& out, int row, int col, const Cell& c);
  // Cells from col on that equal the one there and may be sent with it.
  int run_length(const Screen& screen, int row, int col, bool full) const;
  // A full redraw: clear the terminal, where that leaves blanks in a known
  // colour, in the colour of the commonest blank.
  void clear_all(std::string& out, const Screen& screen);
  const Glyph& glyph(uint8_t c) const { return (*table_)[c]; }

  OutputCaps caps_;
  const GlyphTable* table_;
  std::array<Cell, kRows * kCols> shown_{};
  bool full_ = true;
  int attr_ = -1;      // attribute the terminal is set to, -1 unknown
  int row_ = -1;       // cursor position of the terminal, -1 unknown
  int col_ = -1;
  int cursor_on_ = -1; // cursor visibility last sent, -1 unknown
  int acs_ = -1;       // line-drawing set on (1) or off (0), -1 unknown
};

// UTF-8 form of a code page 437 byte as the screen shows it.
const std::string& glyph_utf8(uint8_t c);

}  // namespace wp::term

// The emulated 80x25 PC text screen.  A cell is one code page 437 byte and
// one attribute byte (foreground in the low nibble, background in the high
// nibble, DOS colour numbers).  Drawing only changes this buffer; a backend
// shows it when the program next waits for input (Screen::flush), so one
// change of the screen reaches the terminal as one write.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wp {

constexpr int kRows = 25;
constexpr int kCols = 80;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// A colour set in the xBase notation "7+/1,0/7,1/1,,0/7": up to five
// comma-separated slots (standard, enhanced, border, background, unselected),
// each "fg/bg" with colours as numbers 0..15 or letters (N B G BG R RB GR W,
// U underline, I inverse, X blank) and "+" for bright (anywhere in the slot).
struct ColorSet {
  enum Slot { Standard = 0, Enhanced = 1, Border = 2, Background = 3, Unselected = 4 };
  std::array<uint8_t, 5> attr{0x07, 0x70, 0x07, 0x07, 0x70};
  std::string text;  // the notation it was parsed from
  uint8_t standard() const { return attr[Standard]; }
  uint8_t enhanced() const { return attr[Enhanced]; }
};

// Parse a colour set; empty or missing slots keep the defaults above.
ColorSet parse_colors(std::string_view notation);
// Attribute of one "fg/bg" pair.
uint8_t parse_color_pair(std::string_view pair, uint8_t fallback);

// Frames of eight characters: top-left, top, top-right, right, bottom-right,
// bottom, bottom-left, left (the xBase box string order).
inline constexpr char kSingleFrame[] = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
inline constexpr char kDoubleFrame[] = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";

// A saved rectangle of cells (SAVESCREEN / RESTSCREEN).
struct Region {
  int top = 0, left = 0, bottom = -1, right = -1;
  std::vector<Cell> cells;
};

class Screen {
 public:
  Screen();

  // --- drawing -----------------------------------------------------------
  // Write text (code page 437 bytes) at row, col in the given attribute;
  // text past column 79 is cut.  The cursor moves to just after the text.
  void write(int row, int col, std::string_view text, uint8_t attr);
  // Write in the standard / enhanced colour of the current colour set.
  void say(int row, int col, std::string_view text);
  void say_enhanced(int row, int col, std::string_view text);
  // Put one character without moving the cursor.
  void put(int row, int col, uint8_t ch, uint8_t attr);
  void put(int row, int col, uint8_t ch) { put(row, col, ch, colors_.standard()); }

  // Frame from (top, left) to (bottom, right) with eight frame characters;
  // when fill is given, the inside is filled with it.
  void box(int top, int left, int bottom, int right, std::string_view frame, uint8_t attr,
           int fill = -1);
  void single_box(int top, int left, int bottom, int right) {
    box(top, left, bottom, right, kSingleFrame, colors_.standard());
  }
  void double_box(int top, int left, int bottom, int right) {
    box(top, left, bottom, right, kDoubleFrame, colors_.standard());
  }
  // Blank a rectangle in the given attribute.
  void clear_region(int top, int left, int bottom, int right, uint8_t attr);
  void clear_region(int top, int left, int bottom, int right) {
    clear_region(top, left, bottom, right, colors_.standard());
  }
  // Blank all 25 rows in the standard colour and put the cursor at 0,0.
  void clear();
  // Scroll a rectangle up (n > 0) or down (n < 0) by n rows; the rows that
  // come in are blank in attr.  n == 0 blanks the rectangle.
  void scroll(int top, int left, int bottom, int right, int n, uint8_t attr);

  Region save(int top, int left, int bottom, int right) const;
  Region save_all() const { return save(0, 0, kRows - 1, kCols - 1); }
  void restore(const Region& r);

  // --- colours -----------------------------------------------------------
  void set_colors(const ColorSet& c) { colors_ = c; }
  void set_colors(std::string_view notation) { colors_ = parse_colors(notation); }
  const ColorSet& colors() const { return colors_; }

  // --- cursor ------------------------------------------------------------
  void set_cursor(int row, int col);
  int cursor_row() const { return cur_row_; }
  int cursor_col() const { return cur_col_; }
  void show_cursor(bool on) { cursor_on_ = on; }
  bool cursor_visible() const { return cursor_on_; }

  // --- reading back ------------------------------------------------------
  const Cell& at(int row, int col) const { return cells_[row * kCols + col]; }
  // The characters of a row range as code page 437 text.
  std::string text(int row, int col = 0, int len = kCols) const;
  std::string row_utf8(int row) const;  // whole row as UTF-8, for test messages

  // --- change tracking for the backends ----------------------------------
  // Columns [first, last] of a row changed since the last take_dirty(); a
  // row with first > last is clean.
  struct DirtySpan { int first = kCols, last = -1; };
  const std::array<DirtySpan, kRows>& dirty() const { return dirty_; }
  void clear_dirty();
  void mark_all_dirty();
  // Counter bumped on every change, so callers can tell whether anything
  // needs flushing.
  uint64_t version() const { return version_; }

 private:
  void touch(int row, int first, int last);
  std::vector<Cell> cells_;
  std::array<DirtySpan, kRows> dirty_{};
  ColorSet colors_;
  int cur_row_ = 0, cur_col_ = 0;
  bool cursor_on_ = true;
  uint64_t version_ = 0;
};

}  // namespace wp

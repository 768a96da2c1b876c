/*
 * Sizes a centred box to the console's key list, saves the region beneath it, the cursor and the
 * last key, then draws, waits for Esc and puts all three back.
 */
#include "input/key_help.h"

#include <algorithm>
#include <string>
#include <vector>

#include "input/ui.h"
#include "term/keys.h"

namespace wi {
namespace {

constexpr int kLeft = 12, kRight = 67;
constexpr int kNameWidth = 11;
constexpr int kMostLines = 18;

}  // namespace

void KEY_HELP(Ui& ui) {
  wp::Screen& scr = ui.scr();
  wp::Console& con = ui.con();
  std::vector<wp::KeyHelp> keys = con.key_help();
  // Keys past the eighteenth are dropped from the end; 18 keys make a box of 22 rows, which spans
  // rows 1 to 22 of a 25-row screen.
  if (keys.size() > static_cast<size_t>(kMostLines)) keys.resize(kMostLines);
  const int n = static_cast<int>(keys.size());
  const int top = std::max(0, (wp::kRows - (n + 4)) / 2);
  const int bottom = top + n + 3;
  const wp::Region saved = scr.save(top, kLeft, bottom, kRight);
  const bool cursor = scr.cursor_visible();
  const int cursor_row = scr.cursor_row(), cursor_col = scr.cursor_col();
  const int last_key = con.last_key();
  const uint8_t normal = scr.colors().standard(), marked = scr.colors().enhanced();
  scr.show_cursor(false);
  scr.clear_region(top, kLeft, bottom, kRight, normal);
  scr.double_box(top, kLeft, bottom, kRight);
  scr.write(top, kLeft + 2, " KEYS OF THIS SCREEN ", marked);
  // The text starts at column 25 and gets 41 columns, so it ends at 65, leaving a blank before the
  // frame at 67.
  const int width = kRight - kLeft - 3 - kNameWidth;
  for (int i = 0; i < n; ++i) {
    const int row = top + 2 + i;
    scr.write(row, kLeft + 2, wp::key_name(keys[static_cast<size_t>(i)].key), marked);
    scr.write(row, kLeft + 2 + kNameWidth,
              keys[static_cast<size_t>(i)].text.substr(0, static_cast<size_t>(width)), normal);
  }
  if (n == 0) scr.write(top + 1, kLeft + 2, "NO KEYS ARE BOUND ON THIS SCREEN", normal);
  scr.write(bottom, kLeft + 2, " PRESS Esc TO RETURN ", marked);
  while (con.wait_key() != wp::key::Esc) {
  }
  scr.restore(saved);
  scr.set_cursor(cursor_row, cursor_col);
  scr.show_cursor(cursor);
  // Callers may still test the key from before the help, so Esc must not replace it.
  con.set_last_key(last_key);
}

}  // namespace wi

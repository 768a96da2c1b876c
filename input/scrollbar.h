// Scroll bar of the list chooser (SCROLLBARN / SCROLLBARD / SCROLLBARU).
// A vertical bar is an up arrow (code 24) on its top row, a down arrow (25)
// on its bottom row and the track (176) between, with the thumb (219) on
// one track row; a horizontal bar has left (27) and right (26) arrows.
#pragma once
#include <cstdint>
#include <string>

namespace wi {

class Ui;

struct ScrollBar {
  int top = 0, left = 0, bottom = 0, right = 0;  // vertical: left == right
  std::string color = "R/W";
  uint8_t attr = 0x74;
  int thumb = 1;   // offset of the thumb from the first cell
  int orient = 2;  // 2 vertical, otherwise horizontal
  bool vertical() const { return orient == 2; }
  // Track span: cells of the track minus one (0 for a one-cell track).
  int span() const;
};

constexpr uint8_t kArrowUp = 24, kArrowDown = 25, kArrowRight = 26, kArrowLeft = 27;
constexpr uint8_t kTrack = 176, kThumb = 219;

// Make a bar from (first row, first column) to the last row of a vertical
// bar or the last column of a horizontal one.
ScrollBar SCROLLBARN(int top, int left, int last, const std::string& color = "R/W", int thumb = 1,
                     int orient = 2);
// Draw the arrows and the track (the thumb is placed by SCROLLBARU).
void SCROLLBARD(Ui& ui, const ScrollBar& bar);
// Place the thumb for item `current` of `total`; redraws only when the
// thumb moves, or always when `force`.
void SCROLLBARU(Ui& ui, ScrollBar& bar, int current, int total, bool force = false);

// Whole number nearest to x, halves away from zero.
int round_half_away(double x);

}  // namespace wi

/*
 * Paints a text-mode scroll bar and keeps its thumb in step with a list position. SCROLLBARN fills
 * in the bar, SCROLLBARD paints arrows and bare track, and SCROLLBARU then places the thumb. The
 * offset kept in the bar tells SCROLLBARU which cell to turn back into track.
 */
#include "input/scrollbar.h"

#include <algorithm>
#include <cmath>

#include "input/ui.h"

namespace wi {

int ScrollBar::span() const {
  int s = vertical() ? (bottom - top) - 2 : (right - left) - 2;
  return std::max(0, s);
}

int round_half_away(double x) { return static_cast<int>(x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5)); }

ScrollBar SCROLLBARN(int top, int left, int last, const std::string& color, int thumb, int orient) {
  ScrollBar b;
  b.top = top;
  b.left = left;
  b.orient = orient;
  if (b.vertical()) {
    b.bottom = last;
    b.right = left;
  } else {
    b.bottom = top;
    b.right = last;
  }
  b.color = color.empty() ? "R/W" : color;
  b.attr = wp::parse_color_pair(b.color, 0x74);
  b.thumb = thumb;
  return b;
}

void SCROLLBARD(Ui& ui, const ScrollBar& b) {
  wp::Screen& scr = ui.scr();
  if (b.vertical()) {
    scr.put(b.top, b.left, kArrowUp, b.attr);
    for (int r = b.top + 1; r < b.bottom; ++r) scr.put(r, b.left, kTrack, b.attr);
    scr.put(b.bottom, b.left, kArrowDown, b.attr);
  } else {
    scr.put(b.top, b.left, kArrowLeft, b.attr);
    for (int c = b.left + 1; c < b.right; ++c) scr.put(b.top, c, kTrack, b.attr);
    scr.put(b.top, b.right, kArrowRight, b.attr);
  }
}

void SCROLLBARU(Ui& ui, ScrollBar& b, int current, int total, bool force) {
  total = std::max(1, total);
  current = std::clamp(current, 1, total);
  // With top 5 and bottom 15 the span is 8, so item 3 of 5 gives 2 / 4 * 8 = 4, offset 5, row 10.
  // The inner max keeps a one-item list from dividing by zero.
  double r = static_cast<double>(current - 1) / std::max(1, total - 1) * b.span();
  int offset = 1 + round_half_away(r);
  // A bar made with thumb 1 needs force to show its first thumb at item 1.
  if (offset == b.thumb && !force) return;
  wp::Screen& scr = ui.scr();
  if (b.vertical()) {
    if (b.top + b.thumb > b.top && b.top + b.thumb < b.bottom) scr.put(b.top + b.thumb, b.left, kTrack, b.attr);
    scr.put(b.top + offset, b.left, kThumb, b.attr);
  } else {
    if (b.thumb > 0 && b.left + b.thumb < b.right) scr.put(b.top, b.left + b.thumb, kTrack, b.attr);
    scr.put(b.top, b.left + offset, kThumb, b.attr);
  }
  b.thumb = offset;
}

}  // namespace wi

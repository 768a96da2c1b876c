// List chooser (PICK_LIST): a window of items with a highlight, moved with
// the keys and the mouse, optionally with a scroll bar in the column right
// of the window.  The state of the running list lives in Ui::list and is
// saved and restored around every call, so lists nest (a hot-key handler
// may run another list).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/scrollbar.h"
#include "input/textlist.h"
#include "term/screen.h"

namespace wi {

class Ui;

// The items of a running list, as its caller holds them (nothing is
// copied): a vector of strings or a TextList.
struct ListItems {
  const std::vector<std::string>* strings = nullptr;
  const TextList* packed = nullptr;
  size_t size() const { return strings ? strings->size() : packed ? packed->size() : 0; }
  std::string_view operator[](size_t i) const {
    return strings ? std::string_view((*strings)[i]) : (*packed)[i];
  }
  bool given() const { return strings || packed; }
};

struct ListState {
  int top = 0, left = 0, bottom = -1, right = -1;
  int width = 0;
  // The caller's items, padded with blanks or cut to the width as each is
  // drawn.  The caller keeps them as they are while the list runs; a
  // hot-key handler that changes them ends the list (LIST_KILL).
  ListItems items;
  int count = 0;
  bool bar_shown = false;
  int window_top = 1;  // number of the item on the window's top row
  int height = 0;      // window rows in use: min(rows, count)
  int current = 1;
  int cur_row = 0;     // row offset of the current item in the window
  uint8_t standard = 0x07, enhanced = 0x70;
  ScrollBar bar;
  std::string proc;    // caller, for hot-key handlers
  int line = 0;
  bool kill = false;   // LIST_KILL
  // Typing to find: each item's text to match (the items themselves when
  // none are given; folded as they are compared: upper case, no accents),
  // the letters typed so far (folded), when the last one came, and the
  // frame cells the typed text covers.
  ListItems keys;
  std::string typed;
  double typed_at = 0;
  std::optional<wp::Region> under_typed;
};

// Moves of the current item (SCROLLDISP); each is drawn as one screen
// update: the old item in the standard colour, the lines brought into view,
// the new item in the enhanced colour.
enum class ListMove {
  By,            // by n items, scrolling the window as a block when needed
  First,         // item 1 on the top row
  Last,          // last item on the bottom row
  WindowTop,     // top row of the window, no scrolling
  WindowBottom,  // bottom row of the window, no scrolling
  PageUp,        // window and item up by height - 1
  PageDown,
};
void SCROLLDISP(Ui& ui, ListMove move, int n = 0);

// A press on the list's scroll bar at row, col with button status b (1 left:
// one item; 2 right: one page; 3 both: first / last item; left on the
// track: the item at that point of the track).
void MOUSESCROL(Ui& ui, int row, int col, int buttons);

// Show the items in the window top..bottom, left..right and let the user
// choose one.  Letters typed find an item: one letter goes to the next item
// after the current one that starts with it (wrapping round); more letters
// go to the first item that starts with all of them, ignoring case and
// accents.  The typed text shows on the row above the window; Backspace
// shortens it, and a pause of two seconds or a movement key starts afresh.
// Returns the chosen item's number, 0 when cancelled (Esc, Left, Right, a
// left click outside the list) or when there are no items.
// An initial item below 1 or above the count means 1.  The scroll bar is
// shown when asked for and the window has more than 2 rows.  Hot-key
// handlers get {proc, line}.
int PICK_LIST(Ui& ui, int top, int left, int bottom, int right, const std::vector<std::string>& items,
              int initial = 1, bool scrollbar = false, const std::string& proc = "", int line = 0);
// Ends the running list as soon as the hot-key handler that calls it has
// returned, as Esc does (the list's items no longer stand for what they
// showed: its caller builds it again).
void LIST_KILL(Ui& ui);
// The same list, found by typing against `keys` (one for each item, as the
// list is ordered: a guest's last name where the line shows the formal
// name) rather than against the items' own text.
int PICK_LIST(Ui& ui, int top, int left, int bottom, int right, const std::vector<std::string>& items,
              const std::vector<std::string>& keys, int initial = 1, bool scrollbar = false,
              const std::string& proc = "", int line = 0);
// The same on a TextList of items (a long list), found by typing against
// `keys` (nullptr: the items' own text).
int PICK_LIST(Ui& ui, int top, int left, int bottom, int right, const TextList& items, const TextList* keys,
              int initial = 1, bool scrollbar = false, const std::string& proc = "", int line = 0);
// Text folded for typing to find: upper case, accented letters as their
// base letter.
std::string find_fold(const std::string& text);
// Items are the entries before the first missing one.
int PICK_LIST(Ui& ui, int top, int left, int bottom, int right,
              const std::vector<std::optional<std::string>>& items, int initial = 1, bool scrollbar = false,
              const std::string& proc = "", int line = 0);

}  // namespace wi

#include "input/picklist.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "input/ui.h"
#include "platform/cp437.h"
#include "term/keys.h"

namespace wi {
namespace {

// Each byte folded for typing to find: upper case, an accented letter as
// its base letter.
const std::array<unsigned char, 256>& fold_table() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i) {
      unsigned char c = static_cast<unsigned char>(i);
      if (c >= 0x80)
        if (auto base = wp::cp437::nearest_letter(wp::cp437::to_unicode(c))) c = *base;
      t[static_cast<size_t>(i)] = static_cast<unsigned char>(wp::cp437::upper(c));
    }
    return t;
  }();
  return table;
}

char fold(char c) { return static_cast<char>(fold_table()[static_cast<unsigned char>(c)]); }

// Does the text, folded, start with `folded`?
bool starts_folded(std::string_view text, const std::string& folded) {
  if (text.size() < folded.size()) return false;
  for (size_t i = 0; i < folded.size(); ++i)
    if (fold(text[i]) != folded[i]) return false;
  return true;
}

void draw_item(Ui& ui, int item, bool current) {
  ListState& L = ui.list;
  int row = L.top + (item - L.window_top);
  if (item < 1 || item > L.count || static_cast<size_t>(item) > L.items.size() || row < L.top ||
      row >= L.top + L.height)
    return;
  const size_t width = static_cast<size_t>(L.width);
  std::string line(L.items[static_cast<size_t>(item - 1)].substr(0, width));
  line.resize(width, ' ');
  ui.scr().write(row, L.left, line, current ? L.enhanced : L.standard);
}

// All visible items in the standard colour; the caller highlights the
// current one afterwards.
void draw_window(Ui& ui) {
  ListState& L = ui.list;
  for (int r = 0; r < L.height; ++r) draw_item(ui, L.window_top + r, false);
}

int last_top(const ListState& L) { return std::max(1, L.count - L.height + 1); }

// Scroll the window so that `item` comes into view, writing only the lines
// that come in.
void bring_into_view(Ui& ui, int item) {
  ListState& L = ui.list;
  int bottom_item = L.window_top + L.height - 1;
  int first = L.top, last = L.top + L.height - 1;
  if (item < L.window_top) {
    int d = L.window_top - item;
    L.window_top = item;
    if (d >= L.height) {
      draw_window(ui);
      return;
    }
    ui.scr().scroll(first, L.left, last, L.right, -d, L.standard);
    for (int i = 0; i < d; ++i) draw_item(ui, item + i, false);
  } else if (item > bottom_item) {
    int d = item - bottom_item;
    L.window_top += d;
    if (d >= L.height) {
      draw_window(ui);
      return;
    }
    ui.scr().scroll(first, L.left, last, L.right, d, L.standard);
    for (int i = 0; i < d; ++i) draw_item(ui, item - i, false);
  }
}

// Move the window's top to `top`, rewriting the window when it moves.
void set_window_top(Ui& ui, int top) {
  ListState& L = ui.list;
  if (L.window_top == top) return;
  L.window_top = top;
  draw_window(ui);
}

enum class PressOutcome { Ignored, Handled, Choose, Cancel };

bool in_items(const ListState& L, int r, int c) {
  return r >= L.top && r < L.top + L.height && c >= L.left && c <= L.right;
}
bool on_bar(const ListState& L, int r, int c) {
  return L.bar_shown && c == L.right + 1 && r >= L.top && r < L.top + L.height;
}
bool in_area(const ListState& L, int r, int c) { return in_items(L, r, c) || on_bar(L, r, c); }

void update_thumb(Ui& ui) {
  ListState& L = ui.list;
  if (L.bar_shown) SCROLLBARU(ui, L.bar, L.current, L.count, false);
}

// One press in the list (buttons, position and time in `p`).  Returns how
// it ended; Handled and Ignored leave the list waiting.
PressOutcome list_press(Ui& ui, const Press& p) {
  ListState& L = ui.list;
  wp::Console& con = ui.con();
  wp::MouseDriver& m = ui.sys.mouse();

  if (p.buttons == 1) {
    bool outside = !in_area(L, p.row, p.col);
    bool entered_items = false;
    for (;;) {
      int r = m.row(), c = m.col();
      bool held = m.held();
      if (outside) {
        if (in_area(L, r, c)) {
          outside = false;
        } else if (!held) {
          return PressOutcome::Cancel;
        } else {
          con.wait_mouse_change(-1);
          continue;
        }
      }
      if (in_items(L, r, c)) {
        // The highlight follows the pointer row by row; a release on the
        // highlighted row chooses it.
        entered_items = true;
        int item = L.window_top + (r - L.top);
        if (item != L.current) {
          SCROLLDISP(ui, ListMove::By, item - L.current);
          update_thumb(ui);
        }
        if (!held) return PressOutcome::Choose;
        con.wait_mouse_change(-1);
        continue;
      }
      if (on_bar(L, r, c) && !entered_items) {
        if (!held) return PressOutcome::Handled;
        int before = L.current;
        MOUSESCROL(ui, r, c, 1);
        // The first repetition comes a sleep after the press, the next ones
        // at once (the sleep is then over) -- one move per screen update.
        SLEEP(ui, ui.mouse.default_sleep, p.time);
        if (L.current == before && m.held())
          con.wait_mouse_change(-1);  // at the end of the list: nothing to repeat
        else
          con.pump(0);
        continue;
      }
      if (!held) return PressOutcome::Handled;
      con.wait_mouse_change(-1);
    }
  }
  if (on_bar(L, p.row, p.col)) {
    MOUSESCROL(ui, p.row, p.col, p.buttons);
    SLEEP(ui, 0.2, p.time);
    return PressOutcome::Handled;
  }
  return PressOutcome::Ignored;
}

// The text typing finds item i (from 0) by.
std::string_view key_of(const ListState& L, size_t i) { return i < L.keys.size() ? L.keys[i] : L.items[i]; }

// The items searched: never past the caller's.
int searched(const ListState& L) { return std::min(L.count, static_cast<int>(L.items.size())); }

// Typing to find.  One letter: the next item after the current one whose
// text starts with it, wrapping round to the current one.  More letters:
// the first item that starts with all of them; the same letter typed again
// where no item starts with the repeat goes on to the next item with that
// letter.  0 when none.
int next_with_letter(const ListState& L, char want) {
  const int count = searched(L);
  for (int step = 1; step <= count; ++step) {
    int item = (L.current - 1 + step) % count + 1;
    std::string_view t = key_of(L, static_cast<size_t>(item - 1));
    if (!t.empty() && fold(t[0]) == want) return item;
  }
  return 0;
}

int first_with(const ListState& L, const std::string& typed) {
  const int count = searched(L);
  for (int item = 1; item <= count; ++item)
    if (starts_folded(key_of(L, static_cast<size_t>(item - 1)), typed)) return item;
  return 0;
}

bool one_letter_repeated(const std::string& s) {
  return !s.empty() && s.find_first_not_of(s[0]) == std::string::npos;
}

int search_item(const ListState& L, const std::string& typed) {
  if (typed.empty() || searched(L) == 0) return 0;
  if (typed.size() == 1) return next_with_letter(L, typed[0]);
  if (int hit = first_with(L, typed)) return hit;
  if (one_letter_repeated(typed)) return next_with_letter(L, typed[0]);
  return 0;
}

// The typed text on the row above the window (below it when the window
// starts on the top row), over the frame; the frame comes back when the
// text goes.
int typed_row(const ListState& L) { return L.top > 0 ? L.top - 1 : L.bottom + 1; }

void hide_typed(Ui& ui) {
  ListState& L = ui.list;
  if (L.under_typed) ui.scr().restore(*L.under_typed);
  L.under_typed.reset();
}

void show_typed(Ui& ui) {
  ListState& L = ui.list;
  hide_typed(ui);
  if (L.typed.empty() || L.width < 3) return;
  const int row = typed_row(L);
  if (row < 0 || row >= wp::kRows) return;
  std::string text = " " + L.typed + " ";
  if (static_cast<int>(text.size()) > L.width) text = text.substr(text.size() - static_cast<size_t>(L.width));
  const int col = L.left + 1;
  const int last = std::min(col + static_cast<int>(text.size()) - 1, wp::kCols - 1);
  L.under_typed = ui.scr().save(row, col, row, last);
  ui.scr().write(row, col, text, L.enhanced);
}

void forget_typed(Ui& ui) {
  ui.list.typed.clear();
  hide_typed(ui);
}

constexpr double kTypingPause = 2.0;

double now(Ui& ui) { return ui.con().backend().clock().monotonic(); }

// A key typed to find an item; false when the key is no part of a search.
// Backspace only shortens the text: the current item starts with what is
// left as it did with more.
bool typing_step(Ui& ui, int k) {
  ListState& L = ui.list;
  if (k == wp::key::Backspace) {
    if (L.typed.empty()) return false;
    L.typed.pop_back();
  } else if (wp::key::is_char(k)) {
    if (!L.typed.empty() && now(ui) - L.typed_at >= kTypingPause) L.typed.clear();
    if (L.typed.empty() && k == ' ') return false;
    L.typed += find_fold(std::string(1, static_cast<char>(k)));
    int hit = search_item(L, L.typed);
    if (hit > 0 && hit != L.current) SCROLLDISP(ui, ListMove::By, hit - L.current);
  } else {
    return false;
  }
  L.typed_at = now(ui);
  show_typed(ui);
  return true;
}

}  // namespace

void SCROLLDISP(Ui& ui, ListMove move, int n) {
  ListState& L = ui.list;
  if (L.count < 1) return;
  int old = L.current;
  draw_item(ui, old, false);
  int target = old;
  switch (move) {
    case ListMove::By:
      target = std::clamp(old + n, 1, L.count);
      bring_into_view(ui, target);
      break;
    case ListMove::First:
      target = 1;
      set_window_top(ui, 1);
      break;
    case ListMove::Last:
      target = L.count;
      set_window_top(ui, last_top(L));
      break;
    case ListMove::WindowTop:
      target = L.window_top;
      break;
    case ListMove::WindowBottom:
      target = L.window_top + L.height - 1;
      break;
    case ListMove::PageUp:
    case ListMove::PageDown: {
      int page = L.height - 1;
      int top = move == ListMove::PageDown ? std::min(L.window_top + page, last_top(L))
                                           : std::max(L.window_top - page, 1);
      int delta = top - L.window_top;
      if (delta == 0) {
        // The window cannot move: go to the first / last item.
        target = move == ListMove::PageDown ? L.count : 1;
        set_window_top(ui, move == ListMove::PageDown ? last_top(L) : 1);
      } else {
        target = old + delta;
        L.window_top = top;
        draw_window(ui);
      }
      break;
    }
  }
  L.current = target;
  L.cur_row = target - L.window_top;
  draw_item(ui, target, true);
}

void MOUSESCROL(Ui& ui, int row, int col, int b) {
  ListState& L = ui.list;
  const ScrollBar& bar = L.bar;
  if (!L.bar_shown || col != bar.left || row < bar.top || row > bar.bottom) return;
  bool up = row == bar.top, down = row == bar.bottom;
  if (up || down) {
    if (b == 1) {
      SCROLLDISP(ui, ListMove::By, up ? -1 : 1);
    } else if (b == 2) {
      SCROLLDISP(ui, up ? ListMove::PageUp : ListMove::PageDown);
    } else if (b == 3) {
      SCROLLDISP(ui, up ? ListMove::First : ListMove::Last);
      update_thumb(ui);
      ui.con().wait_release();
    }
  } else if (b == 1) {
    int s = std::max(1, bar.span());
    int item = round_half_away(1 + static_cast<double>((row - bar.top - 1) * std::max(1, L.count - 1)) / s);
    SCROLLDISP(ui, ListMove::By, item - L.current);
    update_thumb(ui);
    ui.con().wait_release();
  }
  update_thumb(ui);
}

namespace {

// The list's state for a new run: its window, its items (the caller's),
// the colours of the moment.
void set_up_list(Ui& ui, int top, int left, int bottom, int right, ListItems items, ListItems keys,
                 bool scrollbar, const std::string& proc, int line) {
  wp::Screen& scr = ui.scr();
  ListState& L = ui.list;
  L = ListState{};
  L.top = top;
  L.left = left;
  L.bottom = bottom;
  L.right = right;
  L.width = std::max(0, right - left + 1);
  L.proc = proc;
  L.line = line;
  int rows = bottom - top + 1;
  L.bar_shown = scrollbar && rows > 2;
  L.count = static_cast<int>(items.size());
  L.height = std::max(0, std::min(rows, L.count));
  L.items = items;
  L.keys = keys;
  L.standard = scr.colors().standard();
  L.enhanced = scr.colors().enhanced();
}

// The window with the initial item highlighted (1 when out of range), and
// the scroll bar.
void show_list(Ui& ui, int initial) {
  ListState& L = ui.list;
  if (initial < 1 || initial > L.count) initial = 1;
  L.current = initial;
  L.window_top = std::min(initial, last_top(L));
  L.cur_row = L.current - L.window_top;
  draw_window(ui);
  draw_item(ui, L.current, true);
  if (L.bar_shown) {
    L.bar = SCROLLBARN(L.top, L.right + 1, L.bottom, "R/W");
    SCROLLBARD(ui, L.bar);
    SCROLLBARU(ui, L.bar, L.current, L.count, true);
  }
}

// What one step of the list's wait ended with: the list goes on waiting
// (empty), or it ends with the item chosen (0 for none).
using ListStep = std::optional<int>;

// A mouse press: a hot spot of the lists first, then the list itself.
ListStep press_step(Ui& ui, const Press& press) {
  ListState& L = ui.list;
  wp::Console& con = ui.con();
  wp::MouseDriver& mouse = ui.sys.mouse();
  mouse.take_releases(0);
  if (hotspot_dispatch(ui, ui.mouse.lists, press.buttons, press.row, press.col, press.time, true)) {
    if (L.kill) return 0;
    if (mouse.held() && ui.sys.clock().seconds() <= press.time) con.wait_mouse_change(-1);
    return std::nullopt;
  }
  switch (list_press(ui, press)) {
    case PressOutcome::Choose:
      return L.current;
    case PressOutcome::Cancel:
      return 0;
    case PressOutcome::Ignored:
      // A button held where it does nothing: wait for the mouse to
      // change rather than taking the same press again at once.
      if (mouse.held()) con.wait_mouse_change(-1);
      break;
    case PressOutcome::Handled:
      break;
  }
  return std::nullopt;
}

// A key: the list's own moves, Enter and the keys that leave first, then a
// hot key, then the first-letter search.
ListStep key_step(Ui& ui, int k) {
  ListState& L = ui.list;
  if (!wp::key::is_char(k) && k != wp::key::Backspace) forget_typed(ui);
  switch (k) {
    case wp::key::Down: SCROLLDISP(ui, ListMove::By, 1); break;
    case wp::key::Up: SCROLLDISP(ui, ListMove::By, -1); break;
    case wp::key::PgDn: SCROLLDISP(ui, ListMove::PageDown); break;
    case wp::key::PgUp: SCROLLDISP(ui, ListMove::PageUp); break;
    case wp::key::Home:
    case wp::key::CtrlPgUp: SCROLLDISP(ui, ListMove::First); break;
    case wp::key::End:
    case wp::key::CtrlPgDn: SCROLLDISP(ui, ListMove::Last); break;
    case wp::key::CtrlHome: SCROLLDISP(ui, ListMove::WindowTop); break;
    case wp::key::CtrlEnd: SCROLLDISP(ui, ListMove::WindowBottom); break;
    case wp::key::Enter: return L.current;
    case wp::key::Esc:
    case wp::key::Left:
    case wp::key::Right: return 0;
    default: {
      if (wp::HotKeyHandler h = ui.con().binding(k)) {
        h(wp::HotKeyCall{L.proc, L.line, ""});
        if (L.kill) return 0;
        break;
      }
      typing_step(ui, k);
      break;
    }
  }
  return std::nullopt;
}

// While typed text shows: wait for the next event at most until the typing
// pause is over, then take the text away.
void wait_typing_pause(Ui& ui) {
  wp::Console& con = ui.con();
  while (con.typeahead_size() == 0 && !con.mouse().held()) {
    double left = ui.list.typed_at + kTypingPause - now(ui);
    if (left <= 0) {
      forget_typed(ui);
      return;
    }
    con.pump(static_cast<int>(std::ceil(left * 1000)));
  }
}

int run_list(Ui& ui, int top, int left, int bottom, int right, ListItems items, ListItems keys, int initial,
             bool scrollbar, const std::string& proc, int line);

}  // namespace

std::string find_fold(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) out.push_back(fold(c));
  return out;
}

int PICK_LIST(Ui& ui, int top, int left, int bottom, int right, const std::vector<std::string>& items, int initial,
              bool scrollbar, const std::string& proc, int line) {
  return run_list(ui, top, left, bottom, right, ListItems{&items, nullptr}, ListItems{}, initial, scrollbar,
                  proc, line);
}

int PICK_LIST(Ui& ui, int top, int left, int bottom, int right, const std::vector<std::string>& items,
              const std::vector<std::string>& keys, int initial, bool scrollbar, const std::string& proc,
              int line) {
  return run_list(ui, top, left, bottom, right, ListItems{&items, nullptr}, ListItems{&keys, nullptr},
                  initial, scrollbar, proc, line);
}

int PICK_LIST(Ui& ui, int top, int left, int bottom, int right, const TextList& items, const TextList* keys,
              int initial, bool scrollbar, const std::string& proc, int line) {
  return run_list(ui, top, left, bottom, right, ListItems{nullptr, &items}, ListItems{nullptr, keys}, initial,
                  scrollbar, proc, line);
}

namespace {

int run_list(Ui& ui, int top, int left, int bottom, int right, ListItems items, ListItems keys, int initial,
             bool scrollbar, const std::string& proc, int line) {
  wp::Screen& scr = ui.scr();
  wp::Console& con = ui.con();

  // The list that was running (a list nests inside a hot key of another)
  // and the cursor come back whatever way this one ends.
  struct Restore {
    Ui& ui;
    ListState saved;
    bool cursor;
    ~Restore() {
      ui.list = std::move(saved);
      ui.scr().show_cursor(cursor);
    }
  } restore{ui, ui.list, scr.cursor_visible()};
  scr.show_cursor(false);
  wp::KeyScope own(con);
  own.describe(wp::key::Enter, "CHOOSE THE HIGHLIGHTED ENTRY");
  own.describe(wp::key::Esc, "LEAVE THE LIST");
  own.describe(wp::key::PgUp, "PREVIOUS PAGE");
  own.describe(wp::key::PgDn, "NEXT PAGE");
  own.describe(wp::key::Home, "FIRST ENTRY");
  own.describe(wp::key::End, "LAST ENTRY");
  own.describe(wp::key::None, "TYPED: GO TO THE FIRST ENTRY STARTING WITH THEM");
  own.describe(wp::key::Backspace, "TAKE BACK THE LAST LETTER TYPED");

  set_up_list(ui, top, left, bottom, right, items, keys, scrollbar, proc, line);
  scr.clear_region(top, left, bottom, right, ui.list.standard);
  if (ui.list.count == 0) return 0;
  show_list(ui, initial);

  bool use_mouse = !ui.mouse.ignore_lists && MOUSE_INIT(ui);
  if (use_mouse) con.wait_release();

  for (;;) {
    update_thumb(ui);
    if (!ui.list.typed.empty()) wait_typing_pause(ui);
    Press press;
    const bool key = wait_key_or_press(ui, use_mouse, press);
    if (!key) forget_typed(ui);
    ListStep step = key ? key_step(ui, con.inkey()) : press_step(ui, press);
    if (step) {
      forget_typed(ui);
      return *step;
    }
  }
}

}  // namespace

void LIST_KILL(Ui& ui) { ui.list.kill = true; }

int PICK_LIST(Ui& ui, int top, int left, int bottom, int right, const std::vector<std::optional<std::string>>& items,
              int initial, bool scrollbar, const std::string& proc, int line) {
  std::vector<std::string> present;
  for (const auto& it : items) {
    if (!it) break;
    present.push_back(*it);
  }
  return PICK_LIST(ui, top, left, bottom, right, present, initial, scrollbar, proc, line);
}

}  // namespace wi

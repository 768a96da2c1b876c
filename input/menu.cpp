#include "input/menu.h"

#include <algorithm>
#include <optional>

#include "input/ui.h"
#include "platform/cp437.h"
#include "term/keys.h"

namespace wi {
namespace {

// What one step of the menu's wait ended with: the menu goes on waiting
// (empty), or it ends with the prompt chosen (0 for none).
using MenuStep = std::optional<int>;

// Who runs the menu, as its hot-key handlers are told.
struct MenuCaller {
  const std::string& proc;
  int line;
  const std::string& var_name;
};

// One run of a menu.  The colours and the message settings are taken when
// the run starts and kept here, so a nested run cannot disturb them.
struct MenuRun {
  Ui& ui;
  std::vector<MenuPrompt> prompts;
  uint8_t standard = 0x07;
  uint8_t enhanced = 0x70;
  int message_row = 0;
  bool message_center = false;
  int cur = 0;  // the highlighted prompt

  int count() const { return static_cast<int>(prompts.size()); }

  int message_col(int len) const {
    return message_center ? std::max(0, (79 - len) / 2) : 0;
  }

  void draw(int n, bool current) {
    const MenuPrompt& p = prompts[n - 1];
    wp::Screen& scr = ui.scr();
    scr.write(p.row, p.col, p.text, current ? enhanced : standard);
    if (p.message_len == 0 || message_row <= 0) return;
    int col = message_col(p.message_len);
    if (current)
      scr.write(message_row, col, p.message, standard);
    else
      scr.write(message_row, col, std::string(static_cast<size_t>(p.message_len) + 1, ' '), standard);
  }

  // Move the highlight from prompt a (0: none) to prompt b.
  void change(int a, int b) {
    if (a > 0) draw(a, false);
    draw(b, true);
  }

  // The prompt whose columns on `row` contain `col`, 0 when none.
  int prompt_at(int row, int col) const {
    for (int i = 0; i < count(); ++i) {
      const MenuPrompt& p = prompts[i];
      if (p.row == row && col >= p.col && col <= p.last_col) return i + 1;
    }
    return 0;
  }

  // Move the highlight to prompt `to` (the variable follows).
  void go(int to, int& var) {
    if (to != cur) change(cur, to);
    cur = to;
    var = cur;
  }

  // A mouse press: a hot spot of the menus first; a left press then
  // follows the pointer over the prompts, and a release on one chooses it.
  MenuStep press_step(const Press& press, int& var) {
    wp::Console& con = ui.con();
    wp::MouseDriver& mouse = ui.sys.mouse();
    if (hotspot_dispatch(ui, ui.mouse.menus, press.buttons, press.row, press.col, press.time, true)) {
      // With no sleep and no release wait, a spot held down would be
      // taken again at once; wait for the mouse to change first.
      if (mouse.held() && ui.sys.clock().seconds() <= press.time) con.wait_mouse_change(-1);
      return std::nullopt;
    }
    if (press.buttons == 1) {
      bool over = false;
      for (;;) {
        int at = prompt_at(mouse.row(), mouse.col());
        over = at != 0;
        if (over) go(at, var);
        if (!mouse.held()) break;
        con.wait_mouse_change(-1);
      }
      if (over) return cur;
    }
    con.wait_release();
    return std::nullopt;
  }

  // A key: the menu's moves (Left and Right among them, before any hot
  // key), Enter, PgUp, PgDn and Esc, then a hot key, then a prompt's first
  // character, which chooses it.
  MenuStep key_step(int k, int& var, const MenuCaller& caller) {
    const int n = count();
    const bool wrap = ui.sys.set().wrap;
    switch (k) {
      case wp::key::Esc:
        return 0;
      case wp::key::Down:
      case wp::key::Right:
        if (cur < n || wrap) change_to(cur < n ? cur + 1 : 1);
        return std::nullopt;
      case wp::key::Up:
      case wp::key::Left:
        if (cur > 1 || wrap) change_to(cur > 1 ? cur - 1 : n);
        return std::nullopt;
      case wp::key::PgDn:
      case wp::key::PgUp:
      case wp::key::Enter:
        return cur;
      case wp::key::Home:
        change_to(1);
        return std::nullopt;
      case wp::key::End:
        change_to(n);
        return std::nullopt;
      default:
        break;
    }
    if (wp::HotKeyHandler h = ui.con().binding(k)) {
      h(wp::HotKeyCall{caller.proc, caller.line, caller.var_name});
      return std::nullopt;
    }
    int hit = prompt_for_key(k);
    if (hit == 0) return std::nullopt;
    go(hit, var);
    return cur;
  }

  // A move by key: the variable takes it at the next wait.
  void change_to(int next) {
    if (next != cur) {
      change(cur, next);
      cur = next;
    }
  }

  // First prompt whose first non-blank character matches the key, 0 when none.
  int prompt_for_key(int k) const {
    if (k < 1 || k > 255) return 0;
    uint8_t want = wp::cp437::upper(static_cast<uint8_t>(k));
    for (int i = 0; i < count(); ++i) {
      const std::string& t = prompts[i].text;
      size_t at = t.find_first_not_of(' ');
      if (at == std::string::npos) continue;
      if (wp::cp437::upper(static_cast<uint8_t>(t[at])) == want) return i + 1;
    }
    return 0;
  }
};

}  // namespace

void MENU_PROMPT(Ui& ui, int row, int col, std::string text, std::string message) {
  MenuState& m = ui.menu;
  if (!m.building) {
    m.levels.emplace_back();
    m.building = true;
  }
  MenuPrompt p;
  p.row = row;
  p.col = col;
  p.last_col = col + static_cast<int>(text.size()) - 1;
  p.message_len = static_cast<int>(message.size());
  p.text = std::move(text);
  p.message = std::move(message);
  ui.scr().write(p.row, p.col, p.text, ui.scr().colors().standard());
  m.levels.back().push_back(std::move(p));
}

int MENU_CHOOSE(Ui& ui, int& var, const std::string& var_name, const std::string& proc, int line) {
  MenuState& ms = ui.menu;
  wp::Screen& scr = ui.scr();
  wp::Console& con = ui.con();
  wp::MouseDriver& mouse = ui.sys.mouse();

  // A run without a level of its own (no MENU_PROMPT since the last run)
  // has no prompts.
  if (!ms.building) return 0;
  ms.building = false;
  size_t level = ms.levels.size() - 1;

  MenuRun run{ui, ms.levels[level]};
  run.standard = scr.colors().standard();
  run.enhanced = scr.colors().enhanced();
  run.message_row = ui.sys.set().message_row;
  run.message_center = ui.sys.set().message_center;

  bool cursor_was = scr.cursor_visible();
  scr.show_cursor(false);
  struct Leave {
    MenuState& ms;
    size_t level;
    wp::Screen& scr;
    bool cursor;
    ~Leave() {
      if (ms.levels.size() > level) ms.levels.resize(level);
      ms.building = false;
      scr.show_cursor(cursor);
    }
  } leave{ms, level, scr, cursor_was};

  if (run.count() == 0) return 0;
  run.cur = std::clamp(var, 1, run.count());
  bool use_mouse = !ui.mouse.ignore_menus && MOUSE_INIT(ui);
  run.change(0, run.cur);

  for (;;) {
    var = run.cur;
    if (use_mouse)
      for (int b = 0; b < 3; ++b) mouse.take_releases(b);
    Press press;
    MenuStep step = wait_key_or_press(ui, use_mouse, press, /*esc_first=*/true)
                        ? run.key_step(con.inkey(), var, MenuCaller{proc, line, var_name})
                        : run.press_step(press, var);
    if (step) return *step;
  }
}

}  // namespace wi

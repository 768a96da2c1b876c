#include "labels/screens.h"

#include <algorithm>

#include "core/app.h"
#include "input/menu.h"
#include "sys/alert.h"
#include "term/keys.h"

namespace app {

int menu_screen(App& app, const MenuScreen& m) {
  auto& scr = app.scr();
  app.cls();
  app.color(app.g.COLOR_COMP);
  scr.double_box(0, 0, 20, 79);
  app.color(app.g.HELP_TEXT);
  scr.double_box(3, m.title_left, 5, m.title_right);
  scr.say(4, m.title_col, m.title);
  app.color(app.g.COLOR_COMP);
  scr.single_box(17, 1, 19, 78);
  scr.say(18, 5, "USE THE    KEYS THEN PRESS ENTER, OR PRESS THE # OF THE MENU SELECTION");
  scr.put(18, 13, 24);
  scr.put(18, 14, 25);
  scr.say(20, 24, std::string(30, ' '));
  if (!m.note.empty()) {
    app.color(app.g.HELP_TEXT);
    scr.say(m.note_row, m.note_col, m.note);
    app.color(app.g.COLOR_COMP);
  }
  for (const auto& p : m.prompts) wi::MENU_PROMPT(app.ui, p.row, p.col, p.text, p.message);
  int choice = 1;
  return wi::MENU_CHOOSE(app.ui, choice, "choice");
}

void message_box(App& app, const std::vector<std::string>& lines) {
  auto& scr = app.scr();
  size_t width = 0;
  for (const auto& l : lines) width = std::max(width, l.size());
  const int w = static_cast<int>(std::min<size_t>(width, 74));
  const int left = (80 - (w + 4)) / 2;
  const int bottom = 10 + static_cast<int>(lines.size()) + 1;
  scr.show_cursor(false);
  app.color(app.g.STAND_OUT);
  scr.box(10, left, bottom, left + w + 3, wp::kDoubleFrame, scr.colors().standard(), ' ');
  for (size_t i = 0; i < lines.size(); ++i) scr.say(11 + static_cast<int>(i), left + 2, lines[i]);
  app.con().wait_key();
  app.color(app.g.COLOR_COMP);
  scr.show_cursor(true);
}

LabelScreens::LabelScreens(App& app) : app_(app) {
  auto& set = app.sys.set();
  set.message_row = 20;
  set.message_center = true;
  app.con().unbind(wp::key::Left);
  app.con().unbind(wp::key::Right);
  app.cls();
  wp::guarded(app.sys, [&] { app.db().flush_all(); });
}

LabelScreens::~LabelScreens() {
  app_.sys.set().message_row = 22;
  app_.sys.set().message_center = true;
  app_.cls();
}

}  // namespace app

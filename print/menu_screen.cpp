#include "print/menu_screen.h"

#include "core/app.h"
#include "input/menu.h"

namespace app {
namespace {

// The title box in HELP_TEXT colours.
void draw_menu_title(App& app, int left, int right, int text_col, const std::string& title) {
  auto& scr = app.scr();
  app.color(app.g.HELP_TEXT);
  scr.double_box(3, left, 5, right);
  scr.say(4, text_col, title);
  app.color(app.g.COLOR_COMP);
}

// "USE THE    KEYS THEN PRESS ENTER, OR PRESS THE # OF THE MENU SELECTION"
// in its single box, the arrows in its gap, and `blanks` blanks at row 20,
// column 24; COLOR_COMP colours.
void draw_menu_hint(App& app, int blanks) {
  auto& scr = app.scr();
  app.color(app.g.COLOR_COMP);
  scr.single_box(17, 1, 19, 78);
  scr.say(18, 5, "USE THE    KEYS THEN PRESS ENTER, OR PRESS THE # OF THE MENU SELECTION");
  scr.put(18, 13, 24);
  scr.put(18, 14, 25);
  scr.say(20, 24, std::string(static_cast<size_t>(blanks), ' '));
}

}  // namespace

void draw_settings_screen(App& app, const std::string& title, int title_left, int title_right, int title_col,
                          const std::string& hint) {
  auto& scr = app.scr();
  app.color(app.g.COLOR_COMP);
  scr.double_box(0, 0, 20, 79);
  draw_menu_title(app, title_left, title_right, title_col, title);
  scr.single_box(17, 1, 19, 78);
  scr.say(18, 5, hint);
}

int run_menu_screen(App& app, const MenuScreen& m, int first, const char* var, const char* proc) {
  auto& scr = app.scr();
  app.color(app.g.COLOR_COMP);
  scr.double_box(0, 0, 20, 79);
  draw_menu_title(app, m.title_left, m.title_right, m.title_col, m.title);
  draw_menu_hint(app, m.hint_blanks);
  if (!m.note.empty()) {
    app.color(app.g.HELP_TEXT);
    scr.say(m.note_row, m.note_col, m.note);
    app.color(app.g.COLOR_COMP);
  }
  for (const auto& p : m.prompts) wi::MENU_PROMPT(app.ui, p.row, p.col, p.text, p.message);
  int choice = first;
  return wi::MENU_CHOOSE(app.ui, choice, var ? var : "", proc ? proc : "");
}

}  // namespace app

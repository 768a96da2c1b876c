/*
 * Draws the shared parts of the label and envelope screens: a menu screen, boxes that wait for a
 * key, and number fields tied to a caller's variables. A LabelScreens object spans one entry and
 * moves the menu messages while it lives. All of them work on the screen and settings held by App,
 * so each change must be undone for the next screen.
 */
#include "labels/screens.h"

#include <algorithm>

#include "core/app.h"
#include "input/menu.h"
#include "print/printer.h"
#include "sys/alert.h"
#include "term/keys.h"

namespace app {

int menu_screen(App& app, const MenuScreen& m) {
  app.cls();
  CHECK_PSEL(app);  // the port line on row 24, as on the report screens
  return run_menu_screen(app, m, 1, "choice");
}

int message_box(App& app, const std::vector<std::string>& lines) {
  auto& scr = app.scr();
  size_t width = 0;
  for (const auto& l : lines) width = std::max(width, l.size());
  // 74 characters and 4 for frame and padding make 78 of the 80 columns; a longer line is not cut
  // here.
  const int w = static_cast<int>(std::min<size_t>(width, 74));
  const int left = (80 - (w + 4)) / 2;
  const int bottom = 10 + static_cast<int>(lines.size()) + 1;
  scr.show_cursor(false);
  app.color(app.g.STAND_OUT);
  scr.box(10, left, bottom, left + w + 3, wp::kDoubleFrame, scr.colors().standard(), ' ');
  for (size_t i = 0; i < lines.size(); ++i) scr.say(11 + static_cast<int>(i), left + 2, lines[i]);
  const int key = app.con().wait_key();
  app.color(app.g.COLOR_COMP);
  scr.show_cursor(true);
  return key;
}

wi::Field number_field(int row, int col, double& var, const char* name, const char* picture, int width,
                       int decimals) {
  wi::Field f;
  f.row = row;
  f.col = col;
  f.picture = picture;
  f.type = 'N';
  f.width = width;
  f.decimals = decimals;
  f.name = name;
  // Both closures hold a reference, so var must outlive the field.
  f.get = [&var] { return wp::Value::N(var); };
  f.set = [&var](const wp::Value& v) { var = v.num; };
  return f;
}

void read_settings_fields(App& app) {
  bool& on = app.sys.set().scoreboard;
  struct Restore {
    bool& on;
    bool was;
    ~Restore() { on = was; }
  } restore{on, on};
  // Restore puts the setting back even when FORM_READ throws.
  on = false;
  wi::FORM_READ(app.ui);
}

LabelScreens::LabelScreens(App& app) : app_(app) {
  auto& set = app.sys.set();
  set.message_row = 20;
  set.message_center = true;
  app.cls();
  wp::guarded(app.sys, [&] { app.db().flush_all(); });
}

LabelScreens::~LabelScreens() {
  app_.sys.set().message_row = 22;
  app_.sys.set().message_center = true;
  app_.cls();
}

}  // namespace app

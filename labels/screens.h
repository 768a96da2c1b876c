// The look the label and envelope screens share with the report screens:
// the menu screen (double frame, a title box in HELP_TEXT, the hint box,
// prompts with their message lines on row 20) and message boxes.
#pragma once
#include <string>
#include <vector>

#include "print/menu_screen.h"

namespace app {
class App;

// Clear the screen, show the printer port line on row 24, draw the menu
// screen and run its menu from prompt 1;
// the chosen prompt's number, 0 for Esc.
int menu_screen(App& app, const MenuScreen& menu);

// A message in STAND_OUT in a double box from row 10, as wide as its
// longest line, centred; waits for a key.  The caller clears it.
void message_box(App& app, const std::vector<std::string>& lines);

// The frame of every LABELS and INVITATIONS entry: menu messages on row
// 20, the menu's Left and Right jumps released, the screen cleared and the
// tables flushed; afterwards messages back on row 22 and the screen
// cleared.
class LabelScreens {
 public:
  explicit LabelScreens(App& app);
  ~LabelScreens();
  LabelScreens(const LabelScreens&) = delete;
  LabelScreens& operator=(const LabelScreens&) = delete;

 private:
  App& app_;
};

}  // namespace app

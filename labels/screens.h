// The look the label and envelope screens share with the report screens:
// the menu screen (double frame, a title box in HELP_TEXT, the hint box,
// prompts with their message lines on row 20) and message boxes.
#pragma once
#include <string>
#include <vector>

#include "input/form.h"
#include "print/menu_screen.h"

namespace app {
class App;

// Clear the screen, show the printer port line on row 24, draw the menu
// screen and run its menu from prompt 1;
// the chosen prompt's number, 0 for Esc.
int menu_screen(App& app, const MenuScreen& menu);

// A message in STAND_OUT in a double box from row 10, as wide as its
// longest line, centred; waits for a key, which it returns.  The caller
// clears it.
int message_box(App& app, const std::vector<std::string>& lines);

// A number entry field at row, col bound to `var`, with its mask ("99",
// "99.99"), for the settings screens of the labels (sheet offset, envelope
// size); `name` is the variable the hot-key handlers see.
wi::Field number_field(int row, int col, double& var, const char* name, const char* picture, int width,
                       int decimals);
// Read the fields defined on the screen without the scoreboard's
// insert-mode note, which would write into a settings screen's top frame.
void read_settings_fields(App& app);

// The frame of every LABELS and INVITATIONS entry: menu messages on row
// 20, the screen cleared and the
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

// The look of the printing screens (printer setup, the report menus and
// destination, the label and envelope menus): a double frame over rows 0
// to 20, a title in a double box in HELP_TEXT over rows 3 to 5, the hint
// box over rows 17 to 19, and prompts whose messages show on row 20.
#pragma once
#include <string>
#include <vector>

namespace app {
class App;

struct ScreenPrompt {
  int row, col;
  std::string text, message;
};

struct MenuScreen {
  std::string title;
  int title_left, title_right, title_col;  // title box columns (rows 3 to 5) and the title's column
  std::vector<ScreenPrompt> prompts;
  std::string note = "";  // a line in HELP_TEXT under the prompts (none when empty)
  int note_row = 0, note_col = 0;
  int hint_blanks = 30;  // blanks written at row 20, column 24 (the message row under the frame)
};

// Draw the screen over what is there and run its menu from prompt `first`
// (the answer is also left in the memory variable `var` when one is
// named, and the menu's help goes by `proc`); the chosen prompt's number,
// 0 for Esc.
int run_menu_screen(App& app, const MenuScreen& menu, int first = 1, const char* var = nullptr,
                    const char* proc = nullptr);

// The frame of a settings screen of the same look (the envelope size, the
// label sheet offset): the double frame, the title box and `hint` in the
// hint box; COLOR_COMP colours after it.
void draw_settings_screen(App& app, const std::string& title, int title_left, int title_right, int title_col,
                          const std::string& hint);

}  // namespace app

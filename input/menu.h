// Prompt menu: MENU_PROMPT registers the prompts of a menu (and writes
// them), MENU_CHOOSE runs them.  The prompts live on a stack of levels, one
// per menu being built or run, so a menu run from a hot-key handler of
// another menu gets its own prompts and leaves the outer one intact.
#pragma once
#include <string>
#include <vector>

namespace wi {

class Ui;

struct MenuPrompt {
  int row = 0, col = 0, last_col = 0;  // last_col = col + text length - 1
  std::string text;
  std::string message;
  int message_len = 0;  // 0: no message
};

struct MenuState {
  std::vector<std::vector<MenuPrompt>> levels;
  bool building = false;  // a MENU_PROMPT after this starts a new level when false
};

// Register one prompt of the menu being built and write its text at row,
// col in the standard colour of the current colour set.
void MENU_PROMPT(Ui& ui, int row, int col, std::string text, std::string message = "");

// Run the menu built by the preceding MENU_PROMPT calls.  Starts on `var`
// (below 1: the first prompt, above the count: the last), keeps `var` on the
// current prompt while the highlight moves (also after Esc), and returns the
// number of the chosen prompt or 0 on Esc (0 as well for a menu without
// prompts).  Hot-key handlers get {proc, line, var_name}.
int MENU_CHOOSE(Ui& ui, int& var, const std::string& var_name = "", const std::string& proc = "",
                int line = 0);

}  // namespace wi

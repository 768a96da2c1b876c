// The application shell: start-up, the pull-down main menu, the status
// panel of the main screen and the shutdown.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/procs.h"
#include "print/printer.h"

namespace app {
class App;

// --- start-up (wedding.cpp) -------------------------------------------------
// Does `dir` hold at least one of the program's tables?  A folder with none
// is no data folder: the program says so and starts nothing there.
bool is_data_folder(const std::string& dir);
// The entry procedure: prepares the run, hands the menu tree to PULLDOWN and
// returns when the user has quit and the shutdown has run.
void WEDDING(App& app);
// Start-up steps 1 to 14 (everything before the menu).
void startup(App& app);
// Steps 4 to 14: run state, settings, global variables, settings files,
// mouse.  (What a test calls to get a program ready without the logo.)
void prepare_run(App& app);

// --- menu (pulldown.cpp) ------------------------------------------------------
struct MenuItem {
  std::string text;
  std::string message;
  std::function<void()> action;  // empty: only closes the pull-down (EXIT)
};
struct MenuPad {
  std::string title;
  std::string message;
  std::vector<MenuItem> items;   // a pull-down, or
  std::function<void()> action;  // an action; neither: QUIT
};
using Menu = std::vector<MenuPad>;

Menu menu_tree(App& app);
void PULLDOWN(App& app, const Menu& menu);
void JUMPLEFT(App& app, int& selection, int count);
void JUMPRIGHT(App& app, int& selection, int count);
// Draw the main screen and the status panel (what each pass of the menu
// loop does before the bar runs).
void draw_main_screen(App& app);

// --- status panel (status.cpp; CHECK_PSEL is in print/printer.h) -------------
void FILL_SCREE(App& app);
void CHECK_DATE(App& app);
void ENTER_WDAT(App& app);
// CHECK_WDAT and countdown_line are in core/procs.h.

// --- shutdown (shutdown.cpp) ---------------------------------------------------
void shutdown(App& app);
// Compact the table of a work area through NEW_FILE (records not marked
// deleted, in the order of its current index); its memo file goes with it.
void compact_table(App& app, int area);

}  // namespace app

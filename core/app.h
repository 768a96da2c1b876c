// The running program: the platform, the input layer and the global
// variables, passed to every procedure of the program's modules.
#pragma once
#include <string>

#include "core/globals.h"
#include "input/ui.h"
#include "sys/sys.h"

namespace app {

class App {
 public:
  App(wp::Backend& backend, std::string data_dir);
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  wp::Sys sys;
  wi::Ui ui;
  Globals g;

  wp::Screen& scr() { return sys.scr(); }
  wp::Console& con() { return sys.con(); }
  wp::db::WorkAreas& db() { return sys.db(); }
  std::string path(std::string_view name) const { return sys.path(name); }

  // Select one of the colour sets by its text (COLOR_COMP, HELP_TEXT ...).
  void color(const std::string& set) { sys.scr().set_colors(set); }
  // Clear the screen: all 25 rows blank, cursor at row 0, column 0.
  void cls() { sys.scr().clear(); }
  int today() { return sys.clock().today(); }
};

}  // namespace app

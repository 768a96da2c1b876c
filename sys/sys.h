// Everything the platform layer gives the program, in one object: the
// screen, the console (keyboard, mouse, hot keys), the clock, the work
// areas of the table layer and the run settings.
#pragma once
#include <memory>
#include <string>

#include "db/table.h"
#include "term/backend.h"
#include "term/console.h"
#include "term/screen.h"

namespace wp {

// The run settings of an xBase program (SET ...).
struct Settings {
  bool confirm = false;         // a full field is left only with Enter or a cursor key
  bool wrap = false;            // menus wrap around
  bool deleted_hidden = false;  // records marked deleted are hidden
  bool scoreboard = true;       // form reader notes on row 0
  bool century = false;         // dates as mm/dd/yyyy
  bool bell = true;
  bool escape = true;           // Esc ends a read
  bool read_exit = false;       // Up on the first / Down on the last field end a read
  bool intensity = true;
  int message_row = 0;          // 0: menus show no message
  bool message_center = false;
  std::string printer_device = "LPT1";  // where printer output goes
  bool printer_on = false;
  double printer_timeout = 0;           // seconds a printer may stall (0: not set)
};

class Sys {
 public:
  Sys(Backend& backend, std::string data_dir = ".");
  ~Sys();
  Sys(const Sys&) = delete;
  Sys& operator=(const Sys&) = delete;

  Backend& backend() { return backend_; }
  Screen& scr() { return screen_; }
  Console& con() { return console_; }
  MouseDriver& mouse() { return console_.mouse(); }
  Clock& clock() { return backend_.clock(); }
  db::WorkAreas& db() { return *db_; }
  Settings& set() { return settings_; }
  const std::string& dir() const { return dir_; }
  // Path of a bare file name in the data directory (case ignored).
  std::string path(std::string_view name) const;

 private:
  Backend& backend_;
  Screen screen_;
  Console console_;
  std::string dir_;
  std::unique_ptr<db::WorkAreas> db_;
  Settings settings_;
};

}  // namespace wp

// The printer setup screens, the ready check before printing and the port
// line of the status panel.
#include "print/printer.h"

#include <cmath>

#include "core/app.h"
#include "core/procs.h"
#include "input/menu.h"
#include "print/menu_screen.h"
#include "term/keys.h"

namespace app {

std::string INT_TO_ST(long number) { return std::to_string(number); }

int port_code(const App& app) {
  double code = app.g.PRINTER_PO;
  if (!(code >= 1 && code <= 5) || std::floor(code) != code) return 0;
  return static_cast<int>(code);
}

std::string port_device(int port) {
  switch (port) {
    case 1: return "LPT1";
    case 2: return "LPT2";
    case 3: return "LPT3";
    case 4: return "COM1";
    case 5: return "COM2";
    default: return "";
  }
}

void set_printer(App& app, const std::string& device) { app.sys.set().printer_device = device; }

void CHECK_PSEL(App& app) {
  auto& scr = app.scr();
  app.color(app.g.STAND_OUT);
  scr.say(24, 26, "SELECTED PRINTER PORT: ");
  app.color(app.g.COLOR_COMP);
  int port = port_code(app);
  if (port == 0) return;
  std::string device = port_device(port);
  scr.say(24, 49, device);
  if (is_serial_port(port)) INIT_PORT(app, port);
  set_printer(app, device);
}

namespace {

const MenuScreen kPortMenu{"PRINTER PORT SELECTIONS", 27, 53, 29,
                           {{8, 31, "1.- LPT1 I/O PORT", "SELECTS LPT1 PARRALLEL PORT FOR PRINTING"},
                            {9, 31, "2.- LPT2 I/O PORT", "SELECTS LPT2 PARRALLEL PORT FOR PRINTING"},
                            {10, 31, "3.- LPT3 I/O PORT", "SELECTS LPT3 PARRALLEL PORT FOR PRINTING"},
                            {11, 31, "4.- COM1 I/O PORT", " SELECTS COM1 SERIAL PORT FOR PRINTING  "},
                            {12, 31, "5.- COM2 I/O PORT", " SELECTS COM2 SERIAL PORT FOR PRINTING  "}},
                           "", 0, 0, 30};

const MenuScreen kOptionsMenu{"PRINT OPTIONS", 32, 50, 35,
                              {{8, 29, "1.- RETURN TO PREVIOUS MENU", "RETURN CONTROL TO THE PREVIOUS MENU"},
                               {10, 29, "2.- SELECT PRINTER PORT    ", "SELECT THE PRINTER PORT YOU WISH TO USE"}},
                              "", 0, 0, 32};

}  // namespace

void PRN_PORT(App& app) {
  app.cls();
  CHECK_PSEL(app);
  // A port code that is not one of the five starts on the first prompt.
  int first = port_code(app);
  if (first == 0) first = 1;
  int chosen = run_menu_screen(app, kPortMenu, first, "CHOICE", "PRN_PORT");
  if (chosen >= Globals::PLPT1 && chosen <= Globals::PCOM2) {
    app.g.PRINTER_PO = chosen;
    if (is_serial_port(chosen)) INIT_PORT(app, chosen);
  }
  // Saved also after Esc, with the values unchanged.
  save_vars(app, "PSETUP.MEM", "printer_*");
}

void SET_PRINT(App& app) {
  for (;;) {
    app.cls();
    CHECK_PSEL(app);
    int chosen = run_menu_screen(app, kOptionsMenu, 1, "CHOICE", "SET_PRINT");
    if (chosen == 1) {
      app.cls();
      break;
    }
    if (chosen == 2) PRN_PORT(app);
  }
  save_vars(app, "PSETUP.MEM", "printer_*");
}

namespace {

// The not-ready message of CHECK_PRN: box, three lines, a key.  The box is
// left on the screen for the caller to clear.
void show_not_ready(App& app) {
  auto& scr = app.scr();
  scr.show_cursor(false);
  app.color(app.g.STAND_OUT);
  // The inside is blanked so that the message reads clearly over whatever
  // screen the check is made from.
  scr.box(10, 8, 14, 73, wp::kDoubleFrame, scr.colors().standard(), ' ');
  scr.say(11, 10, "THE PRINTER IS NOT SELECTED, OR IS OUT OF PAPER! PLEASE VERIFY");
  scr.say(12, 10, "THAT THE PRINTER IS SELECTED, AND IS LOADED WITH PAPER. PRESS");
  scr.say(13, 10, "ANY KEY TO CONTINUE.");
  app.con().wait_key();
  app.color(app.g.COLOR_COMP);
}

}  // namespace

bool CHECK_PRN(App& app) {
  std::optional<bool> ready = CHKPRN(app, port_code(app));
  if (ready.value_or(false)) {
    app.color(app.g.COLOR_COMP);
    app.scr().show_cursor(true);
    return true;
  }
  show_not_ready(app);
  return false;
}

}  // namespace app

// Pick-list demo for the end-to-end tests, in a real terminal: a prompt
// menu ("1.GUEST LIST" / "2.QUIT"), then a list of 30 guests with a scroll
// bar.  It shows "CHOSEN n" (0 when the list was cancelled) on row 22 and
// ends at the next key with exit code 0.
#include <cstdio>
#include <string>
#include <vector>

#include "input/menu.h"
#include "input/picklist.h"
#include "input/ui.h"
#include "platform/errors.h"
#include "sys/sys.h"
#include "term/term_backend.h"

int main() {
  try {
    wp::TermBackend term;
    wp::Sys sys(term, ".");
    wi::Ui ui(sys);
    sys.set().wrap = true;
    sys.set().message_row = 24;
    sys.set().message_center = true;
    wp::Screen& scr = sys.scr();
    scr.set_colors("7+/1,0/7,1/1,,0/7");
    scr.clear();
    scr.double_box(0, 28, 2, 51);
    scr.say(1, 30, "PICK LIST DEMO");
    wi::MENU_PROMPT(ui, 5, 30, "1.GUEST LIST", "CHOOSE A GUEST");
    wi::MENU_PROMPT(ui, 6, 30, "2.QUIT      ", "END THE DEMO");
    int choice = 1;
    if (wi::MENU_CHOOSE(ui, choice, "CHOICE") != 1) return 0;

    scr.clear_region(5, 30, 6, 41);
    scr.clear_region(24, 0, 24, 79);
    std::vector<std::string> guests;
    for (int i = 1; i <= 30; ++i) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "GUEST %02d", i);
      guests.push_back(buf);
    }
    scr.single_box(3, 9, 18, 40);
    int chosen = wi::PICK_LIST(ui, 4, 10, 17, 38, guests, 1, true, "DEMO", 1);
    scr.say(22, 10, "CHOSEN " + std::to_string(chosen) + "  LAST KEY " + std::to_string(sys.con().last_key()));
    sys.con().wait_key();
  } catch (const wp::QuitProgram& q) {
    return q.code;
  }
  return 0;
}

// The input layer's context: the platform plus the state of the prompt
// menu, the list chooser, the form reader and the mouse layer.  Every
// component saves and restores its own state so that they nest (a hot-key
// handler may run a menu, a list or a form inside another one).
#pragma once
#include <vector>

#include "input/form.h"
#include "input/menu.h"
#include "input/mouse_layer.h"
#include "input/picklist.h"
#include "sys/sys.h"

namespace wi {

class Ui {
 public:
  explicit Ui(wp::Sys& s) : sys(s) {}
  wp::Sys& sys;
  MouseLayer mouse;   // MOUSE_INIT, hot spots, SLEEP (mouse_layer.h)
  MenuState menu;     // MENU_PROMPT / MENU_CHOOSE (menu.h)
  ListState list;     // PICK_LIST (picklist.h)
  FormState form;     // FORM_READ and the pending fields (form.h)

  wp::Screen& scr() { return sys.scr(); }
  wp::Console& con() { return sys.con(); }
};

}  // namespace wi

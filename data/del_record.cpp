/*
 * Turns one key press into the answer that confirmed tests.
 */
#include "data/del_record.h"

#include "core/app.h"

namespace app {

std::string DEL_RECORD(App& app) {
  auto& scr = app.scr();
  app.color(app.g.HELP_TEXT);
  scr.double_box(11, 2, 13, 77);
  scr.say(12, 4, "ARE YOU SURE YOU WANT TO DELETE THIS RECORD?(ENTER Y OR N, OR PRESS Esc)");
  // Any key ends the wait; confirmed accepts only Y or y.
  int k = app.con().wait_key();
  app.g.PERMISSION = std::string(1, static_cast<char>(k & 0xFF));
  app.color(app.g.COLOR_COMP);
  return app.g.PERMISSION;
}

}  // namespace app

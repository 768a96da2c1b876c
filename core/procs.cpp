#include "core/procs.h"

#include <string>
#include <vector>

#include "core/app.h"
#include "db/memfile.h"
#include "input/form.h"
#include "platform/cp437.h"
#include "platform/date.h"
#include "platform/files.h"
#include "sys/alert.h"
#include "term/keys.h"

namespace app {
void EMPTY_KB(App& app) { app.con().discard_typeahead(); }

void PASS_READ(App& app) { wi::FORM_KILL(app.ui); }

void save_vars(App& app, const std::string& file, const std::string& pattern) {
  std::vector<wp::mem::Var> vars;
  for (auto& v : app.g.named_vars())
    if (wp::mem::name_matches(v.name, pattern)) vars.push_back(v);
  wp::guarded(app.sys, [&] { wp::mem::write(app.path(file), vars); });
}

bool restore_vars(App& app, const std::string& file) {
  std::vector<wp::mem::Var> vars;
  bool ok = wp::guarded(app.sys, [&] { vars = wp::mem::read(app.path(file)); });
  if (!ok) return false;
  for (const auto& v : vars) app.g.assign(v.name, v.value);
  return true;
}

bool ABRTMON(App& app, const std::function<void()>& before_question) {
  app.g.ABORT = " ";
  int k = app.con().inkey();
  if (k != wp::key::Esc) return true;
  if (before_question) before_question();
  auto& scr = app.scr();
  app.color(app.g.HELP_TEXT);
  // The box is blanked inside, so that nothing of what it is drawn over
  // shows through beside the question or in the answer field.
  scr.box(1, 11, 3, 69, wp::kDoubleFrame, scr.colors().standard(), ' ');
  scr.say(2, 13, "IF YOU WISH TO ABORT ENTER Y, OTHERWISE PRESS ANY KEY");
  std::string answer = " ";
  wi::GET(app.ui, wi::text_var(2, 67, answer, 1, "A", "ABORT"));
  wi::FORM_READ(app.ui);
  wi::CLEAR_GETS(app.ui);
  app.g.ABORT = answer;
  scr.box(1, 11, 3, 69, "        ", scr.colors().standard(), ' ');
  app.color(app.g.COLOR_COMP);
  if (answer == "Y" || answer == "y") {
    app.cls();
    return false;
  }
  return true;
}

std::string countdown_line(int wedding, int today) {
  if (wedding == 0) {
    // A blanked wedding date has no weekday, month or day count.
    return "YOUR WEDDING DATE HAS NOT BEEN SET. USE ADD DATA, 5.WEDDING DAY";
  }
  std::string weekday = wp::cp437::upper(wp::date::day_name(wp::date::dow(wedding)));
  std::string month = wp::cp437::upper(wp::date::month_name(wp::date::month(wedding)));
  return "YOUR WEDDING DATE IS " + weekday + " " + month + " " +
         std::to_string(wp::date::day(wedding)) + ", " + std::to_string(wp::date::year(wedding)) +
         ". YOU HAVE " + std::to_string(wedding - today) + " DAYS TO GO.";
}

void CHECK_WDAT(App& app) {
  if (!wp::fs::exists(app.sys.dir(), "WEDDATE.MEM")) return;
  if (!restore_vars(app, "WEDDATE.MEM")) return;
  std::string line = countdown_line(app.g.WEDDING_DA, app.today());
  int col = (79 - static_cast<int>(line.size())) / 2;
  if (col < 0) col = 0;
  app.color(app.g.STAND_OUT);
  app.scr().say(14, col, line);
  app.color(app.g.COLOR_COMP);
}

}  // namespace app

#include "core/procs.h"

#include <string>
#include <vector>

#include "core/app.h"
#include "db/memfile.h"
#include "input/form.h"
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

bool ABRTMON(App& app) {
  app.g.ABORT = " ";
  int k = app.con().inkey();
  if (k != wp::key::Esc) return true;
  auto& scr = app.scr();
  app.color(app.g.HELP_TEXT);
  scr.box(1, 11, 3, 69, "        ", scr.colors().standard());
  scr.double_box(1, 11, 3, 69);
  scr.say(2, 13, "IF YOU WISH TO ABORT ENTER Y, OTHERWISE PRESS ANY KEY");
  std::string answer = " ";
  wi::GET(app.ui, wi::text_var(2, 67, answer, 1, "A", "ABORT"));
  wi::FORM_READ(app.ui);
  wi::CLEAR_GETS(app.ui);
  app.g.ABORT = answer;
  scr.box(1, 11, 3, 69, "        ", scr.colors().standard());
  app.color(app.g.COLOR_COMP);
  if (answer == "Y" || answer == "y") {
    app.cls();
    return false;
  }
  return true;
}

}  // namespace app

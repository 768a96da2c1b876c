#include "core/procs.h"

#include <cmath>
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

namespace {

bool whole_in(const wp::Value& v, int low, int high) {
  return v.is_num() && v.num == static_cast<double>(static_cast<long long>(v.num)) && v.num >= low && v.num <= high;
}

// What is wrong with a settings variable's value ("" when nothing): each
// variable of the program's settings files has its type, and the printer
// codes their ranges.
std::string settings_fault(const wp::mem::Var& v) {
  const std::string name = wp::cp437::upper(v.name);
  if (name == "WEDDING_DA") return v.value.is_date() ? "" : name + " is not a date";
  if (name == "PRINTER_TY") return whole_in(v.value, 1, 2) ? "" : name + " is not a printer type 1 to 2";
  if (name == "PRINTER_PO") return whole_in(v.value, 1, 5) ? "" : name + " is not a port code 1 to 5";
  if (name == "ENVELOPE_L" || name == "ENVELOPE_W")
    return v.value.is_num() && std::isfinite(v.value.num) ? "" : name + " is not a number";
  return "";
}

}  // namespace

bool restore_vars(App& app, const std::string& file) {
  std::vector<wp::mem::Var> vars;
  // A value of the wrong type or out of range is damage, like a malformed
  // file: the alert names the file and the variable, and nothing is taken.
  bool ok = wp::guarded(app.sys, [&] {
    vars = wp::mem::read(app.path(file));
    for (const auto& v : vars)
      if (std::string fault = settings_fault(v); !fault.empty())
        throw wp::FileError("Damaged settings: " + fault, app.path(file), wp::dos::InvalidData, true, true);
  });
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

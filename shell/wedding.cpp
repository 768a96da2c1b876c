#include <string>

#include "core/app.h"
#include "data/openers.h"
#include "data/steps.h"
#include "data/tables.h"
#include "db/memfile.h"
#include "db/table.h"
#include "input/form.h"
#include "input/key_help.h"
#include "input/mouse_layer.h"
#include "platform/date.h"
#include "platform/files.h"
#include "print/printer.h"
#include "shell/shell.h"
#include "sys/alert.h"
#include "sys/run_command.h"
#include "term/keys.h"
#include "wparty/wparty.h"

namespace app {

void startup(App& app) {
  auto& scr = app.scr();
  scr.set_colors(app.g.COLOR_COMP);
  app.cls();
  wi::CLEAR_GETS(app.ui);
  wp::run_command(app.sys, "logo");
  scr.show_cursor(false);
  scr.say(12, 16, "<----NOW INITIALIZING THE SYSTEM/DATA BASES---->");
  app.con().flush();
  prepare_run(app);
}

void prepare_run(App& app) {
  auto& scr = app.scr();
  auto& set = app.sys.set();
  // A clean run state: no tables, fresh variables, no pending fields.
  app.db().close_all();
  app.g = Globals{};
  wi::CLEAR_GETS(app.ui);
  set.printer_on = false;
  // Run settings and the program-wide F10.
  set.confirm = true;
  set.wrap = true;
  set.deleted_hidden = true;
  app.db().set_hide_deleted(true);
  set.scoreboard = true;
  set.century = true;
  app.con().bind(wp::key::F10, [&app](const wp::HotKeyCall&) { PASS_READ(app); },
                 "END THE FORM, KEEPING WHAT IS TYPED");
  // F1 shows the keys of whatever screen is waiting for one.
  app.con().bind(wp::key::F1, [&app](const wp::HotKeyCall&) { wi::KEY_HELP(app.ui); }, "THIS HELP ON THE KEYS");
  app.g.WEDDING_DA = app.today();
  app.color(app.g.COLOR_COMP);
  INIT(app);
  // What a failed or interrupted write left behind goes before anything is
  // written (a partial copy may be what keeps the disk full).
  // Among them the temporaries of the program's own steps: the shutdown
  // compaction's NEW_FILE and a report or label file being written.
  wp::db::clean_stale_files(app.sys.dir(),
                            {"NEW_FILE.DBF", "NEW_FILE.DBT", "*.RPT.new", "LABELS.TXT.new", "ENVELOPE.TXT.new"});
  // Then the steps a death interrupted: member and guest copy brought in
  // step, the blank record of an add form that was open removed.
  // (Not while another copy of the program works on the folder: its steps
  // are under way.)
  if (!wp::db::directory_in_use(app.sys.dir())) {
    // The tables added since the folder was made, written empty where it
    // lacks them, before any step or screen reads them.
    wp::guarded(app.sys, [&] { create_missing_tables(app.sys.dir()); });
    // The records past a table's header count: the end of an append a
    // death cut short goes, another program's uncounted records are kept
    // aside and named.
    std::vector<std::string> said;
    wp::guarded(app.sys, [&] { said = settle_uncounted_records(app.sys.dir()); });
    for (const auto& line : said)
      wp::error_alert(app.sys, wp::FileError(line, app.sys.dir(), wp::dos::InvalidData, false, true));
    recover_steps(app);
  }
  // Settings files: the saved wedding date, and the envelope size and
  // printer set-up, whose defaults are written when a file is missing.
  if (wp::fs::exists(app.sys.dir(), "WEDDATE.MEM")) restore_vars(app, "WEDDATE.MEM");
  if (!wp::fs::exists(app.sys.dir(), "ESIZE.MEM") || !restore_vars(app, "ESIZE.MEM")) {
    app.g.ENVELOPE_L = 6.5;
    app.g.ENVELOPE_W = 5.0;
    save_vars(app, "ESIZE.MEM", "envelope_*");
  }
  if (!wp::fs::exists(app.sys.dir(), "PSETUP.MEM") || !restore_vars(app, "PSETUP.MEM")) {
    app.g.PRINTER_TY = Globals::STANDARD;
    app.g.PRINTER_PO = Globals::PLPT1;
    set_printer(app, "LPT1");
    save_vars(app, "PSETUP.MEM", "printer_*");
  }
  wi::MOUSE_INIT(app.ui);
  app.g.INTENSE_TE = "W/+" + app.g.COLOR_COMP.substr(3);
  scr.show_cursor(true);
}

bool is_data_folder(const std::string& dir) {
  for (const TableDef& t : all_tables())
    if (wp::fs::exists(dir, t.file)) return true;
  return false;
}

void WEDDING(App& app) {
  startup(app);
  PULLDOWN(app, menu_tree(app));
}

}  // namespace app

#include "core/app.h"
#include "data/fileback.h"
#include "data/snapshots.h"
#include "data/steps.h"
#include "data/tables.h"
#include "db/table.h"
#include "input/form.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "shell/shell.h"
#include "sys/alert.h"

namespace app {

void compact_table(App& app, int area) {
  auto& db = app.db();
  db.select(area);
  wp::db::Table* t = db.table(area);
  if (!t) return;
  std::string table_path = t->path();
  std::string new_path = app.path("NEW_FILE.DBF");
  wp::guarded(app.sys, [&] {
    t->copy_to(new_path);
    db.close();
    // The memo file and then the table file take NEW_FILE's contents, as
    // one step that a death at any moment cannot split.
    wp::db::replace_table_files(new_path, table_path);
  });
}

void shutdown(App& app) {
  auto& scr = app.scr();
  auto& g = app.g;
  app.cls();
  scr.show_cursor(false);
  FILE_BACK(app);
  app.cls();
  wi::CLEAR_GETS(app.ui);
  scr.say(12, 10, "<----NOW PACKING DATABASES AND RETURNING CONTROL TO DOS---->");
  app.con().flush();
  // Every step of the run is over; the compaction renumbers the records
  // that a note could name.
  wp::fs::remove_file(app.path(kStepsFile));
  if (g.DELETE_WPA != 0) compact_table(app, table_def(WPARTY).area);
  if (g.DELETE_COS != 0) compact_table(app, table_def(COSTS).area);
  if (g.DELETE_DAT != 0) compact_table(app, table_def(DATES).area);
  if (g.DELETE_CUS != 0) compact_table(app, table_def(CUSTOM).area);
  if (g.DELETE_PER != 0) compact_table(app, table_def(PERSONS).area);
  app.db().close_all();
  // The run's data kept as a snapshot in backups/, when it wrote anything
  // since the last one.  One that cannot be written (a full disk) may be
  // gone without (Default): the tables themselves are whole.
  wp::guarded(app.sys, [&] {
    const std::string dir = app.sys.dir();
    try {
      if (differs_from_newest_snapshot(dir))
        take_snapshot(dir, {app.today(), static_cast<int>(app.sys.clock().seconds())});
    } catch (const wp::FileError& e) {
      throw wp::FileError(e.description(), e.file(), e.dos_code(), true, true);
    }
  });
  scr.show_cursor(true);
  app.db().select(1);
  app.cls();
  app.con().flush();
}

}  // namespace app

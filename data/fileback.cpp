#include "data/fileback.h"

#include <unistd.h>

#include "core/app.h"
#include "platform/files.h"
#include "sys/alert.h"

namespace app {

void FILE_BACK(App& app) {
  static const char* const kPairs[][2] = {
      {"wparty.dbf", "wparty.bkf"}, {"guests.dbf", "guests.bkf"}, {"costs.dbf", "costs.bkf"},
      {"dates.dbf", "dates.bkf"},   {"rrunin.dbf", "rrunin.bkf"}, {"costs.dbt", "costs.bkt"},
      {"dates.dbt", "dates.bkt"},   {"wparty.dbt", "wparty.bkt"},
      {"custom.dbf", "custom.bkf"}, {"custom.dbt", "custom.bkt"}, {"persons.dbf", "persons.bkf"},
  };
  auto& scr = app.scr();
  scr.show_cursor(false);
  app.color(app.g.STAND_OUT);
  scr.double_box(10, 24, 12, 56);
  scr.say(11, 26, "DATA BASE BACK UP IN PROGRESS");
  app.color(app.g.COLOR_COMP);
  app.con().flush();

  // The copies take the bytes on disk, so the open tables are flushed first.
  wp::guarded(app.sys, [&] { app.db().flush_all(); });

  for (const auto& pair : kPairs) {
    std::string data = app.path(pair[0]);
    if (::access(data.c_str(), R_OK) != 0) continue;  // not there (rrunin.dbf usually): skipped
    auto data_size = wp::fs::size_of(data);
    if (!data_size) continue;
    std::string backup = app.path(pair[1]);
    auto backup_size = wp::fs::size_of(backup);
    if (backup_size && *data_size <= *backup_size) continue;
    wp::guarded(app.sys, [&] { wp::fs::copy_atomic(data, backup); });
  }
}

}  // namespace app

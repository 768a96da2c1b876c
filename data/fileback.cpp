#include "data/fileback.h"

#include <unistd.h>

#include "core/app.h"
#include "data/tables.h"
#include "platform/files.h"
#include "sys/alert.h"

namespace app {
namespace {

// A name with another extension ("guests.dbf", ".bkf" -> "guests.bkf").
std::string with_extension(const std::string& name, const char* ext) {
  auto dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ext;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> backup_pairs() {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const TableDef& t : all_tables()) {
    pairs.emplace_back(t.file, with_extension(t.file, ".bkf"));
    if (!t.memo.empty()) pairs.emplace_back(t.memo, with_extension(t.memo, ".bkt"));
  }
  // A table of the original program's that this one does not make: backed
  // up when it is there.
  pairs.emplace_back("rrunin.dbf", "rrunin.bkf");
  return pairs;
}

void back_up_tables(App& app) {
  for (const auto& [file, bk] : backup_pairs()) {
    std::string data = app.path(file);
    if (::access(data.c_str(), R_OK) != 0) continue;  // not there (rrunin.dbf usually): skipped
    auto data_size = wp::fs::size_of(data);
    if (!data_size) continue;
    std::string backup = app.path(bk);
    auto backup_size = wp::fs::size_of(backup);
    if (backup_size && *data_size <= *backup_size) continue;
    wp::guarded(app.sys, [&] { wp::fs::copy_atomic(data, backup); });
  }
}

void FILE_BACK(App& app) {
  auto& scr = app.scr();
  scr.show_cursor(false);
  app.color(app.g.STAND_OUT);
  scr.double_box(10, 24, 12, 56);
  scr.say(11, 26, "DATA BASE BACK UP IN PROGRESS");
  app.color(app.g.COLOR_COMP);
  app.con().flush();

  // The copies take the bytes on disk, so the open tables are flushed first.
  wp::guarded(app.sys, [&] { app.db().flush_all(); });
  back_up_tables(app);
}

}  // namespace app

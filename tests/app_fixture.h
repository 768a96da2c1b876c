// A whole program on the headless backend, in a fresh data directory that
// holds the shipped empty tables.  Flow tests script keys on `be`, call a
// procedure of the program and look at the screen and the files.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/app.h"
#include "data/fields.h"
#include "data/tables.h"
#include "db/table.h"
#include "shell/shell.h"
#include "term/headless.h"
#include "term/keys.h"

namespace fld = app::fld;

namespace fixture {

// A temporary directory removed when the object goes.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "wedding-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The shipped empty tables, written from the table definitions.
inline void make_empty_tables(const std::string& dir) {
  for (const auto& t : app::all_tables()) wp::db::create_table(dir + "/" + t.file, t.fields);
}

struct AppFixture {
  TempDir dir;
  wp::HeadlessBackend be;
  std::unique_ptr<app::App> program;

  explicit AppFixture(bool ready = true) {
    make_empty_tables(dir.path());
    program = std::make_unique<app::App>(be, dir.path());
    if (ready) app::prepare_run(*program);
  }
  app::App& app() { return *program; }
  const wp::Screen& shown() const { return be.shown(); }
  // Text of a screen row (code page 437) as last shown.
  std::string row(int r, int col = 0, int len = wp::kCols) const { return be.shown().text(r, col, len); }
  // Text of the program's screen buffer now.
  std::string now(int r, int col = 0, int len = wp::kCols) { return program->scr().text(r, col, len); }

  // Append a record directly to a table (opened in its work area when it
  // is not), the given fields put, flushed.
  void add_record(app::TableId id, const std::vector<std::pair<const char*, wp::Value>>& values) {
    const app::TableDef& def = app::table_def(id);
    auto& db = program->db();
    if (!db.table(def.area)) {
      db.select(def.area);
      db.use(def.file, def.alias, true);
    }
    auto& t = *db.table(def.area);
    t.append_blank();
    for (const auto& [field, v] : values) t.put(field, v);
    t.flush();
  }
  // Append a guest directly to the table (the table is opened if needed).
  void add_guest(const std::string& lname, const std::string& fname, const std::string& affil = " ",
                 int number = 0, const std::string& tblid = "NONE") {
    add_record(app::GUESTS, {{fld::G_LNAME, wp::Value::C(lname)},
                             {fld::G_FNAME, wp::Value::C(fname)},
                             {fld::G_AFFIL, wp::Value::C(affil)},
                             {fld::G_NUMBER, wp::Value::N(number)},
                             {fld::G_TBLID, wp::Value::C(tblid)},
                             {fld::G_S_GDESC, wp::Value::C("NONE")},
                             {fld::G_W_GDESC, wp::Value::C("NONE")},
                             {fld::G_PHONE, wp::Value::C("(000)000-0000")},
                             {fld::GA_PHONE, wp::Value::C("(000)000-0000")}});
  }
  // Close everything and read a table afresh: its live records' field.
  std::vector<std::string> column(const std::string& file, const std::string& field) {
    program->db().close_all();
    auto t = wp::db::Table::open(dir.file(file), false);
    t->set_hide_deleted(true);
    std::vector<std::string> out;
    for (t->go_top(); !t->eof(); t->skip(1)) out.push_back(wp::trim_right(t->get(field).str));
    return out;
  }
};

}  // namespace fixture

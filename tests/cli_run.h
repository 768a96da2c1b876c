// A `wedding` command run in the test's own process on a folder, as the
// command line runs it: its status and what it wrote to standard output and
// standard error; and the folders and table contents the command tests
// look at.
#pragma once
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "cli/commands.h"
#include "db/table.h"
#include "platform/cp437.h"

namespace cli_run {

struct Run {
  int status;
  std::string out, err;
};

inline Run wedding(const std::string& dir, std::vector<std::string> args) {
  std::ostringstream out, err;
  cli::Io io{dir, out, err};
  int st = cli::dispatch(args, io);
  return {st, out.str(), err.str()};
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A data folder of the shipped empty tables.
struct Folder {
  fixture::TempDir dir;
  Folder() { fixture::make_empty_tables(dir.path()); }
  std::string file(const std::string& n) const { return dir.file(n); }
  const std::string& path() const { return dir.path(); }
};

// The live records of a table, each as field name -> value, in file order.
inline std::vector<std::map<std::string, wp::Value>> records(const std::string& dbf) {
  auto t = wp::db::Table::open_to_read(dbf);
  t->set_hide_deleted(true);
  std::vector<std::map<std::string, wp::Value>> out;
  for (t->go_top(); !t->eof(); t->skip(1)) {
    std::map<std::string, wp::Value> r;
    for (size_t i = 0; i < t->fields().size(); ++i) r[t->fields()[i].name] = t->get(static_cast<int>(i));
    out.push_back(std::move(r));
  }
  return out;
}

// A text in UTF-8 as the tables store it (code page 437).
inline std::string cp(const std::string& utf8) { return *wp::cp437::from_utf8(utf8); }

}  // namespace cli_run

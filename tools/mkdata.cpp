// Writes the empty tables and memo files that ship with the program
// (share/wedding) from the table definitions in data/tables.cpp.
//   mkdata <directory>
#include <cstdio>
#include <string>

#include "data/tables.h"
#include "platform/errors.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdata <directory>\n");
    return 2;
  }
  std::string dir = argv[1];
  try {
    for (const auto& t : app::all_tables()) {
      wp::db::create_table(dir + "/" + t.file, t.fields);
      std::printf("%s/%s\n", dir.c_str(), t.file.c_str());
    }
  } catch (const wp::FileError& e) {
    std::fprintf(stderr, "mkdata: %s\n", e.what());
    return 1;
  }
  return 0;
}

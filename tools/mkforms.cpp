// Writes the report definitions that ship with the program (share/wedding)
// from print/report_defs.cpp.
//   mkforms <directory>
#include <cstdio>
#include <exception>
#include <string>

#include "platform/files.h"
#include "print/report_defs.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkforms <directory>\n");
    return 2;
  }
  std::string dir = argv[1];
  try {
    for (const auto& f : app::shipped_forms()) {
      std::string path = dir + "/" + f.name + ".frm";
      wp::fs::write_atomic(path, app::frm_bytes(f.form));
      std::printf("%s\n", path.c_str());
    }
  } catch (const std::exception& e) {  // a file error, or a definition the layout cannot hold
    std::fprintf(stderr, "mkforms: %s\n", e.what());
    return 1;
  }
  return 0;
}

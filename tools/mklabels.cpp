// Writes the label definition files that ship with the program
// (share/wedding) from the sheets in labels/sheets.cpp.
//   mklabels <directory>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "labels/labels.h"
#include "platform/errors.h"
#include "print/label_form.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mklabels <directory>\n");
    return 2;
  }
  std::string dir = argv[1];
  try {
    for (const auto& sheet : app::label_sheets()) {
      app::write_label_form(dir + "/" + sheet.file, sheet.form);
      std::printf("%s/%s\n", dir.c_str(), sheet.file.c_str());
    }
  } catch (const wp::FileError& e) {
    std::fprintf(stderr, "mklabels: %s\n", e.what());
    return 1;
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "mklabels: %s\n", e.what());
    return 1;
  }
  return 0;
}

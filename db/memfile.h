// Settings files (.MEM): named memory variables with their values, in the
// dBASE III .MEM layout.  (Layout described at the top of memfile.cpp.)
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "db/value.h"

namespace wp::mem {

struct Var {
  std::string name;  // upper case, at most 10 characters
  Value value;       // Char, Num, Date or Logical
};

// True when name matches pattern ignoring case; "*" matches any run of
// characters and "?" one character ("wed*", "printer_*").
bool name_matches(std::string_view name, std::string_view pattern);

// Read a whole file.  A damaged file (truncated, unknown type byte, name
// not terminated, lengths that run past the end) throws FileError with DOS
// code 13 naming the file; nothing is returned half-read.  A missing file
// throws FileError with code 2.
std::vector<Var> read(const std::string& path);

// Write the variables (atomically: temporary file, fsync, rename).
void write(const std::string& path, const std::vector<Var>& vars);

// The bytes write() puts in a file (for tests and for write()).
std::string encode(const std::vector<Var>& vars);
std::vector<Var> decode(std::string_view bytes, const std::string& name_for_errors);

}  // namespace wp::mem

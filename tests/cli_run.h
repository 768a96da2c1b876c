// A `wedding` command run in the test's own process on a folder, as the
// command line runs it: its status and what it wrote to standard output and
// standard error.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"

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

}  // namespace cli_run

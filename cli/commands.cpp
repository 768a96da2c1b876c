#include "cli/commands.h"

#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <ostream>
#include <string_view>

#include "cli/budget.h"
#include "cli/chart.h"
#include "cli/interchange.h"
#include "data/steps.h"
#include "platform/errors.h"

#ifndef WEDDING_VERSION
#define WEDDING_VERSION "0"
#endif

namespace cli {

const char* version() { return WEDDING_VERSION; }

const std::vector<Command>& commands() {
  static const std::vector<Command> all = {
      {"budget", "budget AMOUNT", "set the whole budget of the wedding", budget_command},
      {"export", "export TABLE [-o FILE] [--bom]",
       "write a table as CSV (guests, party, costs, dates, custom)", export_command},
      {"import", "import TABLE FILE [--ignore-unknown] [--allow-duplicates]",
       "append the rows of a CSV file to a table", import_command},
      {"report", "report NAME [-o FILE]", "write one of the planner's reports as text (report --help lists them)",
       report_command},
      {"seating-chart", "seating-chart [-o FILE] [--paper a4|letter]",
       "draw the reception tables and their guests (PDF or SVG)", seating_chart},
  };
  return all;
}

namespace {

void usage(std::ostream& os) {
  os << "usage: wedding                 the full-screen planner, on the data folder\n"
        "                               of the current directory\n";
  for (const auto& c : commands()) os << "       wedding " << c.synopsis << "\n";
  os << "       wedding --help | --version\n";
  if (!commands().empty()) {
    os << "\ncommands (each works on the current directory; COMMAND --help for more):\n";
    size_t width = 0;
    for (const auto& c : commands()) width = std::max(width, std::string_view(c.name).size());
    for (const auto& c : commands())
      os << "  " << c.name << std::string(width - std::string_view(c.name).size() + 2, ' ') << c.summary << "\n";
  }
}

}  // namespace

bool is_data_file_name(const std::string& name) {
  static const char* const kinds[] = {"dbf", "dbt", "mem", "frm", "lbl", "bkf", "bkt", "idx"};
  auto slash = name.rfind('/');
  auto dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const char* k : kinds)
    if (ext == k) return true;
  return false;
}

std::string folder_name(const std::string& dir) {
  char buf[PATH_MAX];
  if (::realpath(dir.empty() ? "." : dir.c_str(), buf)) return buf;
  return dir;
}

int dispatch(const std::vector<std::string>& args, Io& io) {
  const std::string& first = args.front();
  if (first == "--help" || first == "-h") {
    usage(io.out);
    return Done;
  }
  if (first == "--version") {
    io.out << "wedding " << version() << "\n";
    return Done;
  }
  for (const auto& c : commands()) {
    if (first == c.name) return c.run(std::vector<std::string>(args.begin() + 1, args.end()), io);
  }
  io.err << "wedding: " << (first.rfind("-", 0) == 0 ? "unknown option " : "unknown command ")
         << first << "\n";
  usage(io.err);
  return Refused;
}

std::optional<Args> read_command_line(Io& io, const CommandLine& line,
                                      const std::vector<std::string>& words, int* status) {
  const std::string who = std::string("wedding ") + line.name + ": ";
  *status = Refused;
  Args args;
  try {
    args = parse_args(words, line.options);
  } catch (const UsageError& e) {
    io.err << who << e.what() << "\n" << line.usage;
    return std::nullopt;
  }
  if (args.help) {
    io.out << line.usage;
    *status = Done;
    return std::nullopt;
  }
  if (args.positional.size() != line.words) {
    if (line.words == 0) {
      io.err << who << "unexpected word " << args.positional.front() << "\n" << line.usage;
    } else {
      io.err << who << line.what_words << "\n" << line.usage;
    }
    return std::nullopt;
  }
  return args;
}

std::optional<wp::fs::FolderLock> lock_folder(Io& io, const char* command,
                                              wp::fs::FolderLock::Mode mode) {
  try {
    using Mode = wp::fs::FolderLock::Mode;
    // A reader must not see an import that a death cut short halfway
    // through moving its tables in (the guest list new, the party old):
    // the move is finished first, under the lock a writer takes.
    if (mode == Mode::Shared && app::import_cut_short(io.dir)) {
      if (auto writer = wp::fs::FolderLock::acquire(io.dir, Mode::Exclusive)) app::settle_import(io.dir);
    }
    auto lock = wp::fs::FolderLock::acquire(io.dir, mode);
    if (!lock) {
      io.err << "wedding " << command << ": the wedding planner is running on "
             << folder_name(io.dir) << "; try again when it has ended\n";
    }
    return lock;
  } catch (const wp::FileError& e) {
    io.err << "wedding " << command << ": " << e.what() << "\n";
    return std::nullopt;
  }
}

}  // namespace cli

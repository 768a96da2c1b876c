/*
 * Runs one `wedding` command line and supplies what the commands share. dispatch() passes the
 * words to run_words(), which finds the first one in commands() and calls that entry's function;
 * dispatch() then checks that standard output took everything and may change the exit status. A
 * command such as export calls back into read_command_line() for its options and lock_folder()
 * before it reads the data folder. When the lock is taken, folder_holder() works out from /proc
 * whom to name in the message.
 */
#include "cli/commands.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <ostream>
#include <string_view>

#include "cli/budget.h"
#include "cli/chart.h"
#include "cli/cmdfiles.h"
#include "cli/interchange.h"
#include "data/steps.h"
#include "platform/errors.h"

#ifndef WEDDING_VERSION
// Lets a build that does not define the macro compile; --version then prints "wedding 0".
#define WEDDING_VERSION "0"
#endif

namespace cli {

const char* version() { return WEDDING_VERSION; }

// Built on the first call and kept for the whole run. A row added here is at once run by
// run_words(), listed by usage() and recognised by folder_holder() in another process's command
// line.
const std::vector<Command>& commands() {
  static const std::vector<Command> all = {
      {"budget", "budget AMOUNT", "set the whole budget of the wedding", budget_command},
      {"export", "export TABLE [-o FILE] [--bom] | all -o DIR",
       "write a table as CSV (guests, party, costs, dates, custom, tables, persons)", export_command},
      {"import", "import TABLE FILE|--columns [--ignore-unknown] [--allow-duplicates] | all DIR",
       "append the rows of a CSV file to a table", import_command},
      {"report", "report NAME [-o FILE]", "write one of the planner's reports as text (report --help lists them)",
       report_command},
      {"seating-chart", "seating-chart [-o FILE] [--paper a4|letter] [--title TEXT] [--meals]",
       "draw the reception tables and their guests (PDF or SVG)", seating_chart},
      {"backup", "backup [-o FILE]", "write the folder's data as one zip archive", backup_command},
      {"restore", "restore SOURCE | --list",
       "bring the folder back to a snapshot or a backup archive; list the snapshots", restore_command},
      {"seat", "seat [--dry-run] [--keep-apart FILE]",
       "seat every household not yet seated at a table with room", seat_command},
      {"place-cards", "place-cards [-o FILE] [--paper a4|letter]",
       "draw a folded place card for every seated guest (PDF)", place_cards},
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
    // The longest name sets the column: with "seating-chart" (13 letters), "seat" is followed by
    // 13 - 4 + 2 = 11 blanks.
    size_t width = 0;
    for (const auto& c : commands()) width = std::max(width, std::string_view(c.name).size());
    for (const auto& c : commands())
      os << "  " << c.name << std::string(width - std::string_view(c.name).size() + 2, ' ') << c.summary << "\n";
  }
}

}  // namespace

std::string folder_name(const std::string& dir) {
  char buf[PATH_MAX];
  // A path that cannot be resolved, such as a folder not made yet, comes back as it was given.
  if (::realpath(dir.empty() ? "." : dir.c_str(), buf)) return buf;
  return dir;
}

namespace {

// `args` must not be empty. `who` changes only when a command is found, so that dispatch() can
// name that command if its output is lost.
int run_words(const std::vector<std::string>& args, Io& io, std::string& who) {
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
    if (first == c.name) {
      who = std::string("wedding ") + c.name;
      return c.run(std::vector<std::string>(args.begin() + 1, args.end()), io);
    }
  }
  io.err << "wedding: " << (first.rfind("-", 0) == 0 ? "unknown option " : "unknown command ")
         << first << "\n";
  usage(io.err);
  return Refused;
}

}  // namespace

int dispatch(const std::vector<std::string>& args, Io& io) {
  std::string who = "wedding";
  int status = run_words(args, io, who);
  // What did not reach standard output (a full disk, /dev/full, a closed
  // descriptor) makes the run a failure, whatever the command did.
  bool failed_before = !io.out;
  // Cleared so that an error number left by earlier work is not reported as the reason the flush
  // failed.
  errno = 0;
  io.out.flush();
  if (io.out) return status;
  // If the stream had failed before the flush, the reason is no longer known and the message goes
  // without one.
  int why = failed_before ? 0 : errno;
  io.err << who << ": cannot write to standard output" << (why ? std::string(": ") + std::strerror(why) : "")
         << "\n";
  // A command that already failed keeps its own status; only Done is turned into a failure.
  return status == Done ? BadData : status;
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
  // Looked at before the words are counted, so `wedding export --help` prints the usage although
  // no table is named.
  if (args.help) {
    io.out << line.usage;
    *status = Done;
    return std::nullopt;
  }
  if (args.positional.size() != line.words) {
    // The count differs from zero here, so there is at least one positional word to show.
    if (line.words == 0) {
      io.err << who << "unexpected word " << args.positional.front() << "\n" << line.usage;
    } else {
      io.err << who << line.what_words << "\n" << line.usage;
    }
    return std::nullopt;
  }
  // *status still holds Refused at this point; it has a meaning only when nothing is returned.
  return args;
}

namespace {

// The processes that hold a lock on the file (device and inode), from the
// kernel's list of locks.
std::vector<long> lock_holders(const struct stat& st) {
  // Stays empty when /proc/locks cannot be read; folder_holder() then falls back to its general
  // wording.
  std::vector<long> out;
  std::ifstream locks("/proc/locks");
  char want[64];
  // The kernel writes the device numbers in hex and the inode in decimal: major 8, minor 1, inode
  // 1234 gives "08:01:1234".
  std::snprintf(want, sizeof want, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream words(line);
    std::string id, type, advisory, how, pid, file;
    words >> id >> type;
    if (type == "->") continue;  // a waiter, not a holder
    words >> advisory >> how >> pid >> file;
    if (type == "FLOCK" && file == want) out.push_back(std::atol(pid.c_str()));
  }
  return out;
}

// The kernel ends each argument with a NUL byte. The result is empty when the process has ended or
// its entry cannot be read.
std::vector<std::string> command_line_of(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::vector<std::string> argv;
  std::string word;
  while (std::getline(in, word, '\0')) argv.push_back(word);
  return argv;
}

}  // namespace

std::string folder_holder(const std::string& dir) {
  const std::string name = folder_name(dir);
  struct stat st;
  if (::stat(dir.empty() ? "." : dir.c_str(), &st) == 0) {
    for (long pid : lock_holders(st)) {
      std::vector<std::string> argv = command_line_of(pid);
      if (argv.empty()) continue;
      // The part after the last slash: "/usr/bin/wedding" gives "wedding", and a name without a
      // slash is kept whole.
      const std::string program = argv[0].substr(argv[0].rfind('/') == std::string::npos ? 0 : argv[0].rfind('/') + 1);
      const std::string process = " (process " + std::to_string(pid) + ")";
      if (program == "wedding" && argv.size() >= 2) {
        for (const auto& c : commands()) {
          // A first argument that names no command falls through to the full-screen planner's
          // message below.
          if (argv[1] != c.name) continue;
          std::string line = "wedding";
          for (size_t i = 1; i < argv.size(); ++i) line += " " + argv[i];
          return line + process + " is working on " + name;
        }
      }
      if (program == "wedding") return "the wedding planner is running on " + name + process;
      return "the wedding planner is running on " + name + " (the folder's lock is held by " + program + ", process " +
             std::to_string(pid) + ")";
    }
  }
  // Reached when no holder could be identified, for instance because it ended after the lock was
  // refused.
  return "the wedding planner or one of its commands is working on " + name;
}

std::optional<wp::fs::FolderLock> lock_folder(Io& io, const char* command,
                                              wp::fs::FolderLock::Mode mode) {
  try {
    using Mode = wp::fs::FolderLock::Mode;
    // A reader must not see an import that a death cut short halfway
    // through moving its tables in (the guest list new, the party old):
    // the move is finished first, under the lock a writer takes.
    if (mode == Mode::Shared && app::import_cut_short(io.dir)) {
      // `writer` lives only for this statement, so it is gone before the shared lock is asked for
      // below. If the exclusive lock is not to be had, the settling is skipped.
      if (auto writer = wp::fs::FolderLock::acquire(io.dir, Mode::Exclusive)) app::settle_import(io.dir);
    }
    auto lock = wp::fs::FolderLock::acquire(io.dir, mode);
    if (!lock) io.err << "wedding " << command << ": " << folder_holder(io.dir) << "; try again when it has ended\n";
    return lock;
  } catch (const wp::FileError& e) {
    // A file error gives the caller the same empty result as a folder in use; only the message
    // tells them apart.
    io.err << "wedding " << command << ": " << plain_words(e) << "\n";
    return std::nullopt;
  }
}

}  // namespace cli

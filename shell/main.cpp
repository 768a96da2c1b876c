// The wedding planner.  Without arguments: the full-screen program, on the
// data files of the directory it is started from.  With arguments: one of
// the commands of cli/ (export, import, ...), --help or --version.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/app.h"
#include "platform/errors.h"
#include "platform/folder_lock.h"
#include "shell/shell.h"
#include "term/term_backend.h"

namespace {

int full_screen() {
  // One run of the program on a folder at a time; the commands that write
  // the tables wait their turn, those that read share it.
  std::optional<wp::fs::FolderLock> lock;
  try {
    lock = wp::fs::FolderLock::acquire(".", wp::fs::FolderLock::Mode::Exclusive);
  } catch (const wp::FileError& e) {
    std::fprintf(stderr, "wedding: %s\n", e.what());
    return cli::Refused;
  }
  if (!lock) {
    std::fprintf(stderr, "wedding: %s is in use by another run of the program or of a command\n",
                 cli::folder_name(".").c_str());
    return cli::Refused;
  }
  // A folder without any of the tables is not a data folder: nothing is
  // opened or written there.
  if (!app::is_data_folder(".")) {
    std::fprintf(stderr,
                 "wedding: %s is not a wedding data folder (it holds none of the tables); "
                 "make one with: wedding-newdata DIR\n",
                 cli::folder_name(".").c_str());
    return cli::Refused;
  }
  // Without a terminal to draw on (output redirected, input from a file or
  // a pipe, TERM unset or dumb) nothing is written: the start of a run
  // writes settings files and indexes.
  if (std::string why = wp::terminal_refusal(); !why.empty()) {
    std::fprintf(stderr, "wedding: %s\n", why.c_str());
    return cli::Refused;
  }
  int code = 0;
  try {
    wp::TermBackend backend;
    app::App program(backend, ".");
    try {
      app::WEDDING(program);
    } catch (const wp::QuitProgram& q) {
      code = q.code;
    }
    // Whatever ended the run, the tables are flushed and closed before the
    // terminal is given back.
    try {
      program.db().close_all();
    } catch (const std::exception&) {
    }
  } catch (const wp::QuitProgram& q) {
    code = q.code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wedding: %s\n", e.what());
    return 1;
  }
  return code;
}

}  // namespace

// Standard descriptors the program was started without are taken by
// /dev/null, so that no file the program opens gets one of their numbers
// (a table written where output was meant to go).  A closed standard
// output is opened for reading only: writing to it still fails, and says so.
void hold_standard_descriptors() {
  static constexpr struct {
    int fd, flags;
  } kStd[] = {{0, O_RDONLY}, {1, O_RDONLY}, {2, O_WRONLY}};
  for (auto [fd, flags] : kStd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int got = ::open("/dev/null", flags);
    if (got >= 0 && got != fd) {
      ::dup2(got, fd);
      ::close(got);
    }
  }
}

int main(int argc, char** argv) {
  hold_standard_descriptors();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return full_screen();
  cli::Io io{".", std::cout, std::cerr};
  try {
    return cli::dispatch(args, io);
  } catch (const std::exception& e) {
    std::cerr << "wedding: " << e.what() << "\n";
    return cli::BadData;
  }
}

/*
 * Starts a program from the data directory and waits for it to end. The path is settled first;
 * then the backend is suspended and a forked child executes the file, while a pipe tells the
 * parent whether that worked. Once the child is reaped the backend resumes, and only then is a
 * failed start reported.
 */
#include "sys/run_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/files.h"
#include "sys/sys.h"

namespace wp {
namespace {

// access with X_OK also accepts a directory that may be searched, hence the test for a regular
// file.
bool is_executable_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

void report_bad_command(Screen& screen) {
  int row = std::clamp(screen.cursor_row(), 0, kRows - 1);
  uint8_t attr = screen.colors().standard();
  screen.clear_region(row, 0, row, kCols - 1, attr);
  screen.write(row, 0, "Bad command or file name", attr);
  if (row == kRows - 1) {
    screen.scroll(0, 0, kRows - 1, kCols - 1, 1, attr);
  } else {
    ++row;
  }
  screen.set_cursor(row, 0);
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_child(const std::string& path, const std::string& name, int err_fd) {
  // exec resets caught signals by itself, but ignored signals and the signal mask are inherited,
  // so both are reset here. SIGKILL and SIGSTOP cannot be changed.
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    signal(sig, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  char* argv[] = {const_cast<char*>(name.c_str()), nullptr};
  ::execv(path.c_str(), argv);
  int e = errno;
  [[maybe_unused]] ssize_t n = ::write(err_fd, &e, sizeof e);
  // _exit skips the exit handlers and stdio buffers the child copied from its parent.
  _exit(127);
}

}  // namespace

std::string find_command(const std::string& name, const std::string& data_dir) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return {};
  std::string local = fs::resolve(data_dir, name);
  if (local.find('/') == std::string::npos) local = "./" + local;
  if (is_executable_file(local)) return local;
  return {};
}

int run_command(Backend& backend, Screen& screen, const std::string& name,
                const std::string& data_dir) {
  std::string path = find_command(name, data_dir);
  if (path.empty()) {
    report_bad_command(screen);
    return kCommandNotRun;
  }
  int err_pipe[2];
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    report_bad_command(screen);
    return kCommandNotRun;
  }
  std::fflush(nullptr);
  // From here on the parent passes through resume on every path, also when fork fails.
  backend.suspend();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(err_pipe[0]);
    exec_child(path, name, err_pipe[1]);
  }
  ::close(err_pipe[1]);
  int exec_errno = 0;
  int status = 0;
  bool started = pid > 0;
  if (started) {
    // The pipe closes on a successful exec; otherwise the child sends errno.
    ssize_t n;
    // The parent has closed its own write end, so a successful exec gives end of file, n = 0. An
    // errno from the child gives n > 0; that child has still to be reaped below.
    do {
      n = ::read(err_pipe[0], &exec_errno, sizeof exec_errno);
    } while (n < 0 && errno == EINTR);
    if (n > 0) started = false;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(err_pipe[0]);
  backend.resume(screen);
  if (!started) {
    report_bad_command(screen);
    return kCommandNotRun;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A command ended by SIGKILL, signal 9, gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return kCommandNotRun;
}

int run_command(Sys& sys, const std::string& name) {
  return run_command(sys.backend(), sys.scr(), name, sys.dir());
}

}  // namespace wp

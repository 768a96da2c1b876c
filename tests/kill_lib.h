// Kill tests: run a step in a child process and kill it at a chosen moment.
//
// System-call exact where the machine allows tracing: the child runs under
// ptrace and gets SIGKILL just before its n-th system call that changes a
// file (write, pwrite, rename, unlink, truncate, an open that creates or
// truncates...).  Where tracing is refused, the child dies at its n-th
// crash_point() of the platform's file layer instead.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/files.h"

namespace killer {

inline bool mutating(const __ptrace_syscall_info& info) {
  const auto nr = static_cast<long>(info.entry.nr);
  const auto flags = [&](int arg) { return static_cast<long>(info.entry.args[arg]); };
  switch (nr) {
    case SYS_write: case SYS_pwrite64: case SYS_writev: case SYS_pwritev: case SYS_pwritev2:
    case SYS_rename: case SYS_renameat: case SYS_renameat2: case SYS_unlink: case SYS_unlinkat:
    case SYS_truncate: case SYS_ftruncate: case SYS_link: case SYS_linkat: case SYS_symlink:
    case SYS_fallocate:
      return true;
    case SYS_open: return (flags(1) & (O_CREAT | O_TRUNC)) != 0;
    case SYS_openat: return (flags(2) & (O_CREAT | O_TRUNC)) != 0;
    case SYS_creat: return true;
    default: return false;
  }
}

// Can this process trace a child of its own?  Asked once.
inline bool tracing_allowed() {
  static const bool allowed = [] {
    pid_t pid = ::fork();
    if (pid == 0) {
      if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(9);
      ::raise(SIGSTOP);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) return false;
    ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }();
  return allowed;
}

// Run `step` in a child killed at its n-th changing system call (or n-th
// crash point; always so when `exact` is false, which is quicker); true
// when the child finished the step before that.  A step that throws fails
// the test.
inline bool run_killed_at(int n, const std::function<void()>& step, bool exact = true) {
  const bool traced = exact && tracing_allowed();
  pid_t pid = ::fork();
  if (pid == 0) {
    if (traced) {
      ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
      ::raise(SIGSTOP);
    } else {
      int count = 0;
      wp::fs::set_crash_hook([&count, n](const char*) {
        if (++count == n) ::_exit(42);
      });
    }
    try {
      step();
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  int status = 0;
  if (traced) {
    ::waitpid(pid, &status, 0);
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
    int count = 0;
    for (;;) {
      ::waitpid(pid, &status, 0);
      if (WIFEXITED(status) || WIFSIGNALED(status)) break;
      int deliver = 0;
      if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
        __ptrace_syscall_info info{};
        ::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info);
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY && mutating(info) && ++count == n) {
          ::kill(pid, SIGKILL);
          ::waitpid(pid, &status, 0);
          return false;
        }
      } else if (WSTOPSIG(status) != SIGSTOP && WSTOPSIG(status) != SIGTRAP) {
        deliver = WSTOPSIG(status);
      }
      ::ptrace(PTRACE_SYSCALL, pid, nullptr, deliver);
    }
  } else {
    ::waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(WIFEXITED(status)) << "the step died by a signal of its own at " << n;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  EXPECT_TRUE(code == 0 || code == 42) << "the step failed with " << code << " at " << n;
  return code == 0;
}

}  // namespace killer

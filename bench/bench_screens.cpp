// Bytes per screen of the real program on a pseudo-terminal, per terminal
// type: what a slow link carries for each screen.
//   Screens/TERM: the program started in a fresh data folder copy; the
//   counters are the bytes written for
//     main_full      the main screen redrawn whole (SIGWINCH)
//     pulldown       the ADD DATA pull-down opening (Enter)
//     guest_form     the guest entry form replacing the main screen (1)
//     guest_full     the guest entry form redrawn whole
//   and ratio_to_target, main_full against the 3000 bytes the main screen
//   is to stay under on xterm-256color (about 3 s at 9600 bit/s).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr double kMainScreenTarget = 3000;

// Bytes the program writes until it has been quiet for quiet_ms.
size_t read_until_quiet(int fd, int quiet_ms) {
  size_t n = 0;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, quiet_ms) <= 0) return n;
    char buf[8192];
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r <= 0) return n;
    n += static_cast<size_t>(r);
  }
}

void BM_Screens(benchmark::State& state, const char* term) {
  const fs::path data = fs::temp_directory_path() / ("wp_bench_screens_" + std::to_string(::getpid()));
  size_t main_full = 0, pulldown = 0, guest_form = 0, guest_full = 0;
  for (auto _ : state) {
    fs::remove_all(data);
    fs::create_directories(data);
    fs::copy(fs::path(WEDDING_SOURCE_DIR) / "share/wedding", data, fs::copy_options::recursive);
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
      state.SkipWithError("forkpty failed");
      break;
    }
    if (pid == 0) {
      if (::chdir(data.c_str()) != 0) _exit(127);
      ::setenv("TERM", term, 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      ::setenv("ESCDELAY", "50", 1);
      std::string bin = std::string(WEDDING_BINARY_DIR) + "/wedding";
      ::execl(bin.c_str(), "wedding", static_cast<char*>(nullptr));
      _exit(127);
    }
    read_until_quiet(master, 2500);  // the logo, then the main screen
    ::kill(pid, SIGWINCH);
    main_full = read_until_quiet(master, 500);
    [[maybe_unused]] ssize_t w = ::write(master, "\r", 1);
    pulldown = read_until_quiet(master, 500);
    w = ::write(master, "1", 1);
    guest_form = read_until_quiet(master, 800);
    ::kill(pid, SIGWINCH);
    guest_full = read_until_quiet(master, 500);
    ::kill(pid, SIGTERM);
    read_until_quiet(master, 300);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    fs::remove_all(data);
  }
  state.counters["main_full"] = static_cast<double>(main_full);
  state.counters["pulldown"] = static_cast<double>(pulldown);
  state.counters["guest_form"] = static_cast<double>(guest_form);
  state.counters["guest_full"] = static_cast<double>(guest_full);
  state.counters["ratio_to_target"] = static_cast<double>(main_full) / kMainScreenTarget;
}

BENCHMARK_CAPTURE(BM_Screens, xterm_256color, "xterm-256color")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Screens, tmux_256color, "tmux-256color")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Screens, linux, "linux")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Screens, vt100, "vt100")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// Costs of the input layer.
//
// PickListDown*: bytes the terminal encoder sends for one Down in a
// 100-item pick list (12-row window, 20 columns, scroll bar), against the
// floor of the text of the lines that change.  The screen is driven
// headless; every present also runs the terminal's output encoder, so the
// byte counts are those a real terminal would get.
//
// PickListDownScrollRegion: the scrolling step again on a terminal with a
// scrolling region.
//
// IdleCpu*: CPU time used while a menu / a pick list waits for a key, with
// the real terminal backend on a pseudo-terminal; a second thread drains
// the output and types Enter after the idle time.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "input/form.h"
#include "input/memo_editor.h"
#include "input/menu.h"
#include "input/picklist.h"
#include "input/ui.h"
#include "sys/sys.h"
#include "term/headless.h"
#include "term/keys.h"
#include "term/term_backend.h"
#include "term/term_output.h"

namespace {

constexpr int kTop = 5, kLeft = 10, kBottom = 16, kRight = 29;
constexpr int kWidth = kRight - kLeft + 1;

std::vector<std::string> guests(int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "GUEST NUMBER %03d", i);
    v.push_back(buf);
  }
  return v;
}

// Guest names that differ from line to line, as a real list's do.
std::vector<std::string> varied_guests(int n) {
  static const char* const kParts[] = {"AN", "BER", "COR", "DAL", "EL", "FIN", "GOR", "HAN", "IS", "JON", "KEL"};
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i)
    v.push_back(std::string(kParts[i % 11]) + kParts[(i * 7) % 11] + " " + kParts[(i * 3 + 1) % 11] + kParts[(i * 5 + 2) % 11]);
  return v;
}

// Headless backend that also encodes every present for a terminal.
struct EncodingBackend : wp::HeadlessBackend {
  explicit EncodingBackend(bool scroll_region = false) : encoder(wp::term::OutputCaps{true, scroll_region}) {}
  wp::term::OutputEncoder encoder;
  size_t last_bytes = 0;
  void present(wp::Screen& s) override {
    last_bytes = encoder.encode(s).size();
    HeadlessBackend::present(s);
  }
};

// One Down from `initial`; `keys_before` are typed first.  Returns the
// bytes sent for the Down.
size_t bytes_of_down(int initial, const std::vector<int>& keys_before, bool scroll_region = false,
                     bool varied = false) {
  EncodingBackend be(scroll_region);
  wp::Sys sys(be, ".");
  wi::Ui ui(sys);
  sys.scr().set_colors("7+/1,0/7,1/1,,0/7");
  size_t bytes = 0;
  for (int k : keys_before) be.key(k);
  be.key(wp::key::Down).then([&] { bytes = be.last_bytes; }).key(wp::key::Enter);
  wi::PICK_LIST(ui, kTop, kLeft, kBottom, kRight, varied ? varied_guests(100) : guests(100), initial, true);
  return bytes;
}

// Down from item 60 to 61: the thumb stays on its row, so only the two
// item lines change.
void PickListDown(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) benchmark::DoNotOptimize(bytes = bytes_of_down(60, {}));
  const double floor = 2.0 * kWidth;  // text of the old and the new current line
  state.counters["bytes_sent"] = static_cast<double>(bytes);
  state.counters["floor_bytes"] = floor;
  state.counters["ratio"] = static_cast<double>(bytes) / floor;
}
BENCHMARK(PickListDown)->Unit(benchmark::kMicrosecond);

// Down from item 50 to 51 also moves the thumb one row.
void PickListDownThumb(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) benchmark::DoNotOptimize(bytes = bytes_of_down(50, {}));
  state.counters["bytes_sent"] = static_cast<double>(bytes);
  state.counters["floor_bytes"] = 2.0 * kWidth + 6;  // two lines, two bar cells of 3 UTF-8 bytes
}
BENCHMARK(PickListDownThumb)->Unit(benchmark::kMicrosecond);

void PickListDownScroll(benchmark::State& state) {
  // Down on the bottom row: the window scrolls by one line.
  size_t bytes = 0;
  for (auto _ : state) benchmark::DoNotOptimize(bytes = bytes_of_down(50, {wp::key::CtrlEnd}));
  state.counters["bytes_sent"] = static_cast<double>(bytes);
  state.counters["window_bytes"] = 12.0 * kWidth;
}
BENCHMARK(PickListDownScroll)->Unit(benchmark::kMicrosecond);

// The same scroll on a terminal with a scrolling region (xterm, tmux, the
// Linux console): the window moves by itself, the line that comes in and
// the highlight are sent.
void PickListDownScrollRegion(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) benchmark::DoNotOptimize(bytes = bytes_of_down(50, {wp::key::CtrlEnd}, true));
  state.counters["bytes_sent"] = static_cast<double>(bytes);
  state.counters["two_lines_bytes"] = 2.0 * kWidth;
}
BENCHMARK(PickListDownScrollRegion)->Unit(benchmark::kMicrosecond);

// Scrolling a list whose lines differ (real names), without and with the
// scrolling region.
void PickListDownScrollNames(benchmark::State& state) {
  size_t plain = 0, region = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(plain = bytes_of_down(50, {wp::key::CtrlEnd}, false, true));
    benchmark::DoNotOptimize(region = bytes_of_down(50, {wp::key::CtrlEnd}, true, true));
  }
  state.counters["bytes_plain"] = static_cast<double>(plain);
  state.counters["bytes_region"] = static_cast<double>(region);
  state.counters["two_lines_bytes"] = 2.0 * kWidth;
}
BENCHMARK(PickListDownScrollNames)->Unit(benchmark::kMicrosecond);

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Runs `wait` (a menu or a list waiting for Enter) on a terminal backend
// over a pseudo-terminal for `idle` seconds; returns CPU milliseconds per
// second of waiting used by the waiting thread.
template <class Wait>
double idle_cpu(double idle, Wait wait, const char* key = "\r") {
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return -1;
  setenv("TERM", "xterm-256color", 0);
  std::atomic<bool> done{false};
  std::thread drain([&] {
    char buf[4096];
    while (!done) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) > 0 && read(master, buf, sizeof buf) <= 0) break;
    }
  });
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::duration<double>(idle));
    ssize_t n = write(master, key, std::strlen(key));
    (void)n;
  });
  auto t0 = std::chrono::steady_clock::now();
  double cpu0 = thread_cpu_seconds();
  {
    wp::TermOptions opt;
    opt.in_fd = slave;
    opt.out_fd = slave;
    wp::TermBackend term(opt);
    wp::Sys sys(term, ".");
    wi::Ui ui(sys);
    wait(ui);
  }
  double cpu = thread_cpu_seconds() - cpu0;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  typist.join();
  done = true;
  drain.join();
  close(slave);
  close(master);
  return cpu * 1000 / wall;
}

void IdleCpuMenu(benchmark::State& state) {
  double ms = 0;
  for (auto _ : state)
    ms = idle_cpu(2.0, [](wi::Ui& ui) {
      wi::MENU_PROMPT(ui, 5, 30, "1.ADD A GUEST", "ADD");
      wi::MENU_PROMPT(ui, 6, 30, "2.QUIT       ", "QUIT");
      int v = 1;
      wi::MENU_CHOOSE(ui, v);
    });
  state.counters["cpu_ms_per_s"] = ms;
}
BENCHMARK(IdleCpuMenu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void IdleCpuPickList(benchmark::State& state) {
  double ms = 0;
  for (auto _ : state)
    ms = idle_cpu(2.0, [](wi::Ui& ui) { wi::PICK_LIST(ui, kTop, kLeft, kBottom, kRight, guests(100), 50, true); });
  state.counters["cpu_ms_per_s"] = ms;
}
BENCHMARK(IdleCpuPickList)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void IdleCpuForm(benchmark::State& state) {
  double ms = 0;
  for (auto _ : state)
    ms = idle_cpu(2.0, [](wi::Ui& ui) {
      std::string name(20, ' ');
      wi::Field f;
      f.row = 5;
      f.col = 10;
      f.width = 20;
      f.name = "NAME";
      f.get = [&] { return wp::Value::C(name); };
      f.set = [&](const wp::Value& v) { name = v.str; };
      wi::GET(ui, f);
      wi::FORM_READ(ui);
      wi::CLEAR_GETS(ui);
    });
  state.counters["cpu_ms_per_s"] = ms;
}
BENCHMARK(IdleCpuForm)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void IdleCpuMemoEditor(benchmark::State& state) {
  double ms = 0;
  for (auto _ : state)
    ms = idle_cpu(
        2.0, [](wi::Ui& ui) { wi::MEMOEDIT(ui, "A NOTE ABOUT THE FLOWERS", 2, 1, 8, 78, true); }, "\x17");
  state.counters["cpu_ms_per_s"] = ms;
}
BENCHMARK(IdleCpuMemoEditor)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

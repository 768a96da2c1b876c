// The guest table through a session at 10,000 / 100,000 / 1,000,000
// guests (one table on the disk at a time, generated once per size):
//   Reopen       the guest table opened again later in the run (as every
//                flow does), against the floor of opening the file and
//                reading its header (x_floor)
//   EditList     from the EDIT action to the drawn selection list, against
//                one plain scan of a copy of the table (x_scan: the list
//                needs one pass)
//   AddForm      from the ADD action to the form waiting for keys, after a
//                guest was added in an earlier pass; floor: a record and
//                the header count written and synced (x_floor)
//   Memory       peak resident memory of a session (first opening, the
//                edit list and form, the add form) and what stays resident
//                idle afterwards, against the table file's size
//                (x_table; the aim is at most 2), and the peak of the first
//                opening alone (open_peak_mib)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <malloc.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>

#include "core/app.h"
#include "data/fields.h"
#include "data/openers.h"
#include "data/tables.h"
#include "guest_tables.h"
#include "guests/guests.h"
#include "peak_memory.h"
#include "platform/files.h"
#include "shell/shell.h"
#include "term/headless.h"
#include "term/keys.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

bench::GuestFolder& data(size_t n) { return bench::kept_guest_folder("bench-session", n); }

double open_floor(const std::string& path) {
  auto t0 = Clock::now();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  ::fstat(fd, &st);
  char head[4096];
  benchmark::DoNotOptimize(::pread(fd, head, sizeof head, 0));
  ::close(fd);
  return seconds_since(t0);
}

double scan_floor(const std::string& dir) {
  auto t = wp::db::Table::open(dir + "/scan.dbf", false);
  t->set_hide_deleted(true);
  auto t0 = Clock::now();
  size_t bytes = 0;
  for (t->go_top(); !t->eof(); t->skip(1)) bytes += t->get(app::fld::G_FNAME).str.size();
  benchmark::DoNotOptimize(bytes);
  return seconds_since(t0);
}

// A record appended to the copy and the header count written, both synced.
double append_floor(const std::string& dir) {
  std::string path = dir + "/scan.dbf";
  auto t0 = Clock::now();
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  struct stat st {};
  ::fstat(fd, &st);
  std::string rec(273, ' ');
  rec.push_back('\x1A');
  wp::fs::pwrite_all(fd, rec.data(), rec.size(), static_cast<uint64_t>(st.st_size - 1), path);
  unsigned char count[4] = {1, 2, 3, 0};
  wp::fs::pwrite_all(fd, count, 4, 4, path);
  ::fsync(fd);
  double s = seconds_since(t0);
  benchmark::DoNotOptimize(::ftruncate(fd, st.st_size));
  ::close(fd);
  return s;
}

// A step of a program opened on the guests of n (the guest list open once
// first), timed `times` times in each iteration against a floor measured
// as often: the least of each, and the step as a multiple of its floor,
// under the given counter names.
struct Against {
  const char* step_name;
  const char* floor_name;
  const char* ratio_name;
  int times;
};
template <class Step, class Floor>
void step_against_floor(benchmark::State& state, long n, const Against& names, Step step, Floor floor_of) {
  auto& d = data(static_cast<size_t>(n));
  wp::HeadlessBackend be;
  app::App program(be, d.dir);
  app::prepare_run(program);
  app::GUESTS_CHE(program, "O");
  double best = 1e30, floor = 1e30;
  for (auto _ : state) {
    for (int k = 0; k < names.times; ++k) {
      best = std::min(best, step(program, be, k));
      floor = std::min(floor, floor_of(d.dir));
    }
  }
  state.counters[names.step_name] = best * 1000;
  state.counters[names.floor_name] = floor * 1000;
  state.counters[names.ratio_name] = best / floor;
}

void BM_Reopen(benchmark::State& state, long n) {
  step_against_floor(
      state, n, {"reopen_ms", "floor_ms", "x_floor", 5},
      [](app::App& program, wp::HeadlessBackend&, int) {
        auto t0 = Clock::now();
        app::GUESTS_CHE(program, "O");
        return seconds_since(t0);
      },
      [](const std::string& dir) { return open_floor(dir + "/scan.dbf"); });
}

void BM_EditList(benchmark::State& state, long n) {
  step_against_floor(
      state, n, {"list_ms", "scan_ms", "x_scan", 3},
      [](app::App& program, wp::HeadlessBackend& be, int) {
        auto t0 = Clock::now();
        double drawn = 0;
        be.then([&] { drawn = seconds_since(t0); });
        be.key(wp::key::Esc);
        app::GUESTS_CHE(program, "E");
        return drawn;
      },
      scan_floor);
}

void BM_AddForm(benchmark::State& state, long n) {
  step_against_floor(
      state, n, {"form_ms", "floor_ms", "x_floor", 3},
      [](app::App& program, wp::HeadlessBackend& be, int k) {
        // A guest added in a pass before: the indexes hold a change.
        be.keys("ADDED" + std::to_string(k) + "\rMR ADDED\r").key(wp::key::CtrlW);
        be.key(wp::key::Esc);
        app::GUESTS_CHE(program, "A");
        auto t0 = Clock::now();
        double shown = 0;
        be.then([&] { shown = seconds_since(t0); });
        be.key(wp::key::Esc);
        app::GUESTS_CHE(program, "A");
        return shown;
      },
      append_floor);
}

void BM_Memory(benchmark::State& state, long n) {
  auto& d = data(static_cast<size_t>(n));
  double peak = 0, idle = 0, open_peak = 0;
  for (auto _ : state) {
    open_peak = bench::peak_bytes_of([&] {
      wp::HeadlessBackend be;
      app::App program(be, d.dir);
      app::prepare_run(program);
      app::GUESTS_CHE(program, "O");
      program.db().close_all();
    });
    long before = bench::status_kb("VmRSS");
    peak = bench::peak_bytes_of([&] {
      wp::HeadlessBackend be;
      app::App program(be, d.dir);
      app::prepare_run(program);
      app::GUESTS_CHE(program, "O");
      be.key(wp::key::Enter).key(wp::key::Esc);  // the first guest's form, left
      app::GUESTS_CHE(program, "E");
      be.key(wp::key::Esc);
      app::GUESTS_CHE(program, "A");
      ::malloc_trim(0);
      idle = static_cast<double>(bench::status_kb("VmRSS") - before) * 1024.0;
      program.db().close_all();
    });
  }
  double table = d.table_bytes();
  state.counters["peak_mib"] = peak / (1 << 20);
  state.counters["idle_mib"] = idle / (1 << 20);
  state.counters["open_peak_mib"] = open_peak / (1 << 20);
  state.counters["table_mib"] = table / (1 << 20);
  state.counters["x_table"] = peak / table;
}

}  // namespace

// Every benchmark of one size before the next size, so that each table is
// made once; Memory first, on a fresh process heap.
int main(int argc, char** argv) {
  for (long n : {10000L, 100000L, 1000000L}) {
    std::string s = "/" + std::to_string(n);
    benchmark::RegisterBenchmark(("BM_Memory" + s).c_str(), [n](benchmark::State& st) { BM_Memory(st, n); })->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_Reopen" + s).c_str(), [n](benchmark::State& st) { BM_Reopen(st, n); })->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_EditList" + s).c_str(), [n](benchmark::State& st) { BM_EditList(st, n); })->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_AddForm" + s).c_str(), [n](benchmark::State& st) { BM_AddForm(st, n); })->Iterations(1)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

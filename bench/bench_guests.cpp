// The guest edit flow with 5,000 guests: time from the menu action to the
// drawn selection list, as a ratio to one plain scan of the guest table
// (the floor: the list needs one pass over the table).
// Leaving an unchanged edit form with 10,000 to 1,000,000 guests: time from
// the form waiting for its Esc to the flow's return, against the same on
// 100 guests; it must not grow with the table (x_small near 1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "core/app.h"
#include "data/fields.h"
#include "data/openers.h"
#include "data/tables.h"
#include "guest_tables.h"
#include "guests/guests.h"
#include "shell/shell.h"
#include "term/headless.h"
#include "term/keys.h"

namespace fld = app::fld;

namespace {

constexpr int kGuests = 5000;

struct Data {
  // The floor scans a copy: the program holds the table itself exclusively.
  std::string dir = [] {
    std::string d = bench::make_guest_dir("bench-guests", kGuests);
    std::filesystem::copy_file(d + "/guests.dbf", d + "/scan.dbf");
    return d;
  }();
  ~Data() { std::filesystem::remove_all(dir); }
};

Data& data() {
  static Data d;
  return d;
}

double plain_scan_seconds() {
  auto t = wp::db::Table::open(data().dir + "/scan.dbf", false);
  t->set_hide_deleted(true);
  auto start = std::chrono::steady_clock::now();
  size_t bytes = 0;
  for (t->go_top(); !t->eof(); t->skip(1)) bytes += t->get(fld::G_FNAME).str.size();
  benchmark::DoNotOptimize(bytes);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_EditFlowToDrawnList(benchmark::State& state) {
  wp::HeadlessBackend be;
  app::App program(be, data().dir);
  app::prepare_run(program);
  app::GUESTS_CHE(program, "O");  // indexes built once, as after the first opening of a run
  double list_total = 0, floor_total = 0;
  int presents_at_list = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    double drawn = 0;
    int presents_before = be.presents();
    be.then([&] {
      drawn = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      presents_at_list = be.presents() - presents_before;
    });
    be.key(wp::key::Esc);
    app::GUESTS_CHE(program, "E");
    list_total += drawn;
    floor_total += plain_scan_seconds();
  }
  state.counters["list_ms"] = benchmark::Counter(list_total * 1000 / static_cast<double>(state.iterations()));
  state.counters["scan_ms"] = benchmark::Counter(floor_total * 1000 / static_cast<double>(state.iterations()));
  state.counters["ratio_to_scan"] = benchmark::Counter(list_total / floor_total);
  state.counters["screen_updates"] = benchmark::Counter(presents_at_list);
}
BENCHMARK(BM_EditFlowToDrawnList)->Unit(benchmark::kMillisecond)->Iterations(10);

// The selection list alone (table already open): its one pass in name
// order, the lines and the drawing.
void BM_SelectionListAlone(benchmark::State& state) {
  wp::HeadlessBackend be;
  app::App program(be, data().dir);
  app::prepare_run(program);
  app::GUESTS_CHE(program, "O");
  app::FlowLists lists;
  double list_total = 0, floor_total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    double drawn = 0;
    be.then([&] { drawn = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); });
    be.key(wp::key::Esc);
    app::GUEST_LIST(program, false, 'E', lists);
    list_total += drawn;
    floor_total += plain_scan_seconds();
  }
  state.counters["list_ms"] = benchmark::Counter(list_total * 1000 / static_cast<double>(state.iterations()));
  state.counters["ratio_to_scan"] = benchmark::Counter(list_total / floor_total);
}
BENCHMARK(BM_SelectionListAlone)->Unit(benchmark::kMillisecond)->Iterations(10);

std::string make_big_guest_dir(size_t n) { return bench::make_guest_dir("bench-leave", n); }

// Seconds from the first guest's form waiting for its Esc to the edit
// flow's return, the least of `times` runs on the folder `dir`.
double leave_seconds(const std::string& dir, int times) {
  wp::HeadlessBackend be;
  app::App program(be, dir);
  app::prepare_run(program);
  app::GUESTS_CHE(program, "O");
  double best = 1e30;
  for (int i = 0; i < times; ++i) {
    std::chrono::steady_clock::time_point form_shown;
    be.key(wp::key::Enter);  // the first guest of the list
    be.then([&] { form_shown = std::chrono::steady_clock::now(); });
    be.key(wp::key::Esc);
    app::GUESTS_CHE(program, "E");
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - form_shown).count());
  }
  return best;
}

// Against the same step on a table of 100 guests in the same run (x_small:
// at best 1, whatever the table's size).
void BM_LeaveUnchangedEditForm(benchmark::State& state) {
  size_t n = static_cast<size_t>(state.range(0));
  std::string dir = make_big_guest_dir(n);
  double leave = 0, small = 0;
  for (auto _ : state) {
    leave = leave_seconds(dir, 3);
    std::filesystem::remove_all(dir);
    std::string small_dir = make_big_guest_dir(100);
    small = leave_seconds(small_dir, 3);
    std::filesystem::remove_all(small_dir);
  }
  state.counters["leave_ms"] = benchmark::Counter(leave * 1000);
  state.counters["small_ms"] = benchmark::Counter(small * 1000);
  state.counters["x_small"] = benchmark::Counter(leave / small);
  state.counters["per_guest_ns"] = benchmark::Counter(leave / static_cast<double>(n) * 1e9);
}
BENCHMARK(BM_LeaveUnchangedEditForm)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

// The guest edit flow with 5,000 guests: time from the menu action to the
// drawn selection list, as a ratio to one plain scan of the guest table
// (the floor: the list needs one pass over the table).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "core/app.h"
#include "data/openers.h"
#include "data/tables.h"
#include "guests/guests.h"
#include "shell/shell.h"
#include "term/headless.h"
#include "term/keys.h"

namespace {

constexpr int kGuests = 5000;

struct Data {
  std::string dir;
  Data() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "bench-guests-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    for (const auto& t : app::all_tables()) wp::db::create_table(dir + "/" + t.file, t.fields);
    auto t = wp::db::Table::open(dir + "/guests.dbf");
    for (int i = 0; i < kGuests; ++i) {
      t->append_blank();
      std::string n = std::to_string((i * 7919) % kGuests);
      t->put("G_LNAME", wp::Value::C("LAST" + n));
      t->put("G_FNAME", wp::Value::C("MR AND MRS " + n));
      t->put("G_NUMBER", wp::Value::N(2));
      t->put("G_TBLID", wp::Value::C("NONE"));
    }
    t->flush();
    t.reset();
    // The floor scans a copy: the program holds the table itself exclusively.
    std::filesystem::copy_file(dir + "/guests.dbf", dir + "/scan.dbf");
  }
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
  for (t->go_top(); !t->eof(); t->skip(1)) bytes += t->get("G_FNAME").str.size();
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

}  // namespace

BENCHMARK_MAIN();

// The guest edit flow with 5,000 guests: time from the menu action to the
// drawn selection list, as a ratio to one plain scan of the guest table
// (the floor: the list needs one pass over the table).
// Leaving an unchanged edit form with 10,000 to 1,000,000 guests: time from
// the form waiting for its Esc to the flow's return; it must not grow with
// the table (per_guest_ns falls as the table grows).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "core/app.h"
#include "data/openers.h"
#include "data/tables.h"
#include "db/dbf.h"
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

// A guest table of n complete guests written as bytes (fast set-up).
std::string make_big_guest_dir(size_t n) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "bench-leave-XXXXXX").string();
  std::string dir = ::mkdtemp(tmpl.data());
  for (const auto& t : app::all_tables()) wp::db::create_table(dir + "/" + t.file, t.fields);
  const auto& fields = app::table_def(app::GUESTS).fields;
  std::string head = wp::db::dbf::encode_header(fields, static_cast<uint32_t>(n), 2026, 1, 1);
  size_t rs = 1;
  std::map<std::string, size_t> at;
  for (const auto& f : fields) {
    at[f.name] = rs;
    rs += static_cast<size_t>(f.width);
  }
  std::ofstream out(dir + "/guests.dbf", std::ios::binary | std::ios::trunc);
  out << head;
  std::string rec(rs, ' ');
  auto put = [&](const char* name, const std::string& v) { rec.replace(at[name], v.size(), v); };
  for (size_t i = 0; i < n; ++i) {
    std::fill(rec.begin(), rec.end(), ' ');
    std::string k = std::to_string((i * 7919) % n);
    put("G_LNAME", "LAST" + k);
    put("G_FNAME", "MR AND MRS " + k);
    put("G_NUMBER", "  2");
    put("G_TBLID", "NONE");
    out << rec;
  }
  out << '\x1A';
  return dir;
}

void BM_LeaveUnchangedEditForm(benchmark::State& state) {
  size_t n = static_cast<size_t>(state.range(0));
  std::string dir = make_big_guest_dir(n);
  double total = 0;
  {
    wp::HeadlessBackend be;
    app::App program(be, dir);
    app::prepare_run(program);
    app::GUESTS_CHE(program, "O");
    for (auto _ : state) {
      std::chrono::steady_clock::time_point form_shown;
      be.key(wp::key::Enter);  // the first guest of the list
      be.then([&] { form_shown = std::chrono::steady_clock::now(); });
      be.key(wp::key::Esc);
      app::GUESTS_CHE(program, "E");
      total += std::chrono::duration<double>(std::chrono::steady_clock::now() - form_shown).count();
    }
  }
  std::filesystem::remove_all(dir);
  double per = total / static_cast<double>(state.iterations());
  state.counters["leave_ms"] = benchmark::Counter(per * 1000);
  state.counters["per_guest_ns"] = benchmark::Counter(per / static_cast<double>(n) * 1e9);
}
BENCHMARK(BM_LeaveUnchangedEditForm)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

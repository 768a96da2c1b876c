// The all-guests report over 100,000 guests to a file, as a ratio to a
// floor that reads the same table and writes lines of the same fields to
// a file in one go (target: within 3x).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "core/app.h"
#include "guest_tables.h"
#include "data/openers.h"
#include "data/tables.h"
#include "platform/files.h"
#include "print/frm.h"
#include "print/report_defs.h"
#include "print/reports.h"
#include "shell/shell.h"
#include "term/headless.h"
#include "term/keys.h"

namespace {

constexpr int kGuests = 100000;

struct Data {
  std::string dir = [] {
    std::string d = bench::make_guest_dir("bench-reports", kGuests);
    for (const auto& f : app::shipped_forms())
      wp::fs::write_atomic(d + "/" + f.name + ".frm", app::frm_bytes(f.form));
    std::filesystem::copy_file(d + "/guests.dbf", d + "/scan.dbf");
    return d;
  }();
  ~Data() { std::filesystem::remove_all(dir); }
};

Data& data() {
  static Data d;
  return d;
}

// Read every guest and write name, street, city, state, zip, phone and
// persons as lines of a file.
double floor_seconds() {
  auto start = std::chrono::steady_clock::now();
  auto t = wp::db::Table::open(data().dir + "/scan.dbf", false);
  t->set_hide_deleted(true);
  std::string out;
  for (t->go_top(); !t->eof(); t->skip(1)) {
    out += wp::pad_right(t->get("G_FNAME").str, 26) + " " + wp::trim_right(t->get("G_STREET").str) + " " +
           wp::str_num(t->get("G_NUMBER").num, 7) + "\n";
    out += std::string(27, ' ') + wp::trim_right(t->get("G_CITY").str) + ", " + wp::trim_right(t->get("G_STATE").str) +
           " " + t->get("G_ZIP").str + " " + t->get("G_PHONE").str + "\n\n";
  }
  wp::fs::write_atomic(data().dir + "/FLOOR.RPT", out);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_AllGuestsToFile(benchmark::State& state) {
  wp::HeadlessBackend be;
  app::App program(be, data().dir);
  app::prepare_run(program);
  app::open_table(program, app::GUESTS);
  double report_total = 0, floor_total = 0;
  for (auto _ : state) {
    // The closing line that names the file waits for a key; the pause
    // keeps it from the abort monitor during the run.
    be.pause(0.01).key(wp::key::Enter);
    auto start = std::chrono::steady_clock::now();
    app::run_on(program, app::Destination::File, {"aguests", "", "", "AGUESTS.RPT", false, {}});
    report_total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    floor_total += floor_seconds();
  }
  auto n = static_cast<double>(state.iterations());
  state.counters["report_ms"] = benchmark::Counter(report_total * 1000 / n);
  state.counters["floor_ms"] = benchmark::Counter(floor_total * 1000 / n);
  state.counters["ratio_to_floor"] = benchmark::Counter(report_total / floor_total);
}
BENCHMARK(BM_AllGuestsToFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

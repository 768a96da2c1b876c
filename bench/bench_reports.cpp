// The guest reports over 100,000 and 1,000,000 guests to a file (and the
// peak memory of the all-guests one at 10,000 to 1,000,000), each as a
// ratio to a floor in the same run (target: within 2x).  The all-guests
// report's floor reads the same table and writes lines of the same fields
// to a file in one go; the others find no guest to print in the generated
// table (nobody has answered, given a gift, a side or a seat), and their
// floor is a walk over the table in the same order reading one field.
// x_read_write compares each with reading the table file and writing a
// file of the report's size, each in one go.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "core/app.h"
#include "data/fields.h"
#include "data/openers.h"
#include "data/tables.h"
#include "guest_tables.h"
#include "peak_memory.h"
#include "platform/files.h"
#include "print/frm.h"
#include "print/report_defs.h"
#include "print/reports.h"
#include "shell/shell.h"
#include "term/headless.h"
#include "term/keys.h"

namespace fld = app::fld;

namespace {

bench::GuestFolder& data(size_t n) {
  return bench::kept_guest_folder("bench-reports", n, [](const std::string& d) {
    for (const auto& f : app::shipped_forms()) wp::fs::write_atomic(d + "/" + f.name + ".frm", app::frm_bytes(f.form));
  });
}

// Read every guest and write name, street, city, state, zip, phone and
// persons as lines of a file.
double floor_seconds(const std::string& dir) {
  auto start = std::chrono::steady_clock::now();
  auto t = wp::db::Table::open(dir + "/scan.dbf", false);
  t->set_hide_deleted(true);
  std::string out;
  for (t->go_top(); !t->eof(); t->skip(1)) {
    out += wp::pad_right(t->get(fld::G_FNAME).str, 26) + " " + wp::trim_right(t->get(fld::G_STREET).str) +
           " " + wp::str_num(t->get(fld::G_NUMBER).num, 7) + "\n";
    out += std::string(27, ' ') + wp::trim_right(t->get(fld::G_CITY).str) + ", " +
           wp::trim_right(t->get(fld::G_STATE).str) + " " + t->get(fld::G_ZIP).str + " " +
           t->get(fld::G_PHONE).str + "\n\n";
  }
  wp::fs::write_atomic(dir + "/FLOOR.RPT", out);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The least any run must do: read the table file and write a file of the
// report's size, each in one go.
double raw_floor_seconds(const std::string& dir, size_t out_size) {
  auto start = std::chrono::steady_clock::now();
  std::string table = wp::fs::read_all(dir + "/scan.dbf");
  std::string out(out_size, 'x');
  out[0] = table[0];
  wp::fs::write_atomic(dir + "/RAW.RPT", out);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A walk over every guest in name order reading one field.
double walk_seconds(app::App& program) {
  auto start = std::chrono::steady_clock::now();
  auto& t = program.db().current();
  int f = t.field_index(fld::G_ACCEPT);
  size_t yes = 0;
  for (t.go_top(); !t.eof(); t.skip(1)) yes += t.get(f).log;
  benchmark::DoNotOptimize(yes);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const std::vector<app::ReportOrder> kRuns = {
    {"aguests", "", "", "AGUESTS.RPT", false, {}},
    {"rguests", fld::G_ACCEPT, "GUESTS WHO HAVE SENT BACK AN RSVP", "RGUESTS.RPT", false, {}},
    {"bguests", "G_AFFIL = \"B\"", "", "BGUESTS.RPT", false, {}},
    {"gguests", "G_AFFIL = \"G\"", "", "GGUESTS.RPT", false, {}},
    {"wgifts", fld::G_W_GIFT, "", "WGIFTS.RPT", false, {}},
    {"sgifts", fld::G_S_GIFT, "", "SGIFTS.RPT", true, {}},
    {"tables", ".NOT. G_TBLID = \"NONE\" .AND. .NOT. EMPTY(G_TBLID)", "", "TABLES.RPT", true, {}},
};

void BM_GuestReportToFile(benchmark::State& state) {
  const app::ReportOrder& run = kRuns[static_cast<size_t>(state.range(0))];
  size_t n = static_cast<size_t>(state.range(1));
  state.SetLabel(run.form);
  auto& d = data(n);
  wp::HeadlessBackend be;
  app::App program(be, d.dir);
  app::prepare_run(program);
  app::open_table(program, app::GUESTS);
  // Each the best of three, taken in turns, so that neither pays alone for
  // a cold cache or a busy machine.
  double report_best = 1e30, floor_best = 1e30, raw_best = 1e30;
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      // The closing line that names the file waits for a key; the pause
      // keeps it from the abort monitor during the run.
      be.pause(0.01).key(wp::key::Enter);
      auto start = std::chrono::steady_clock::now();
      app::run_on(program, app::Destination::File, run);
      report_best = std::min(report_best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      floor_best = std::min(floor_best, run.filter.empty() ? floor_seconds(d.dir) : walk_seconds(program));
      raw_best = std::min(raw_best, raw_floor_seconds(d.dir, std::filesystem::file_size(d.dir + "/" + run.file)));
    }
  }
  state.counters["report_ms"] = benchmark::Counter(report_best * 1000);
  state.counters["floor_ms"] = benchmark::Counter(floor_best * 1000);
  state.counters["ratio_to_floor"] = benchmark::Counter(report_best / floor_best);
  state.counters["x_read_write"] = benchmark::Counter(report_best / raw_best);
}

// The peak resident memory of a report run to a file in a fresh run: the
// guest table opened (its first opening builds both indexes) and the run,
// against the table file's size (x_table; the aim is at most 2).
void BM_GuestReportMemory(benchmark::State& state) {
  size_t n = static_cast<size_t>(state.range(0));
  auto& d = data(n);
  double peak = 0;
  for (auto _ : state) {
    peak = bench::peak_bytes_of([&] {
      wp::HeadlessBackend be;
      app::App program(be, d.dir);
      app::prepare_run(program);
      app::open_table(program, app::GUESTS);
      be.pause(0.01).key(wp::key::Enter);
      app::run_on(program, app::Destination::File, kRuns[0]);
      program.db().close_all();
    });
  }
  double table = static_cast<double>(std::filesystem::file_size(d.dir + "/guests.dbf"));
  state.counters["peak_mib"] = peak / (1 << 20);
  state.counters["x_table"] = peak / table;
}
BENCHMARK(BM_GuestReportMemory)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GuestReportToFile)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {100000, 1000000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

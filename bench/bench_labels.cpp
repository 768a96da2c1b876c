// Labels for every guest at 100,000 and 1,000,000 guests, three across:
// the peak memory of the run (the labels made, laid out on the sheet and
// joined into the text that goes out) against the peak of opening the
// guest table with its two indexes, which the run needs anyway.  A run
// that writes a row of the sheet at a time stays near zero beyond the open
// table, whatever the number of guests.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/app.h"
#include "data/openers.h"
#include "guest_tables.h"
#include "labels/labels.h"
#include "print/label_runner.h"
#include "shell/shell.h"
#include "term/headless.h"

namespace {

long status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::stol(line.substr(n + 1));
  return 0;
}

// Peak resident bytes that f adds (the peak is reset first).
template <class F>
double peak_bytes_of(F f) {
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  long before = status_kb("VmRSS");
  f();
  return static_cast<double>(status_kb("VmHWM") - before) * 1024.0;
}

void BM_LabelsPeakMemory(benchmark::State& state) {
  size_t n = static_cast<size_t>(state.range(0));
  std::string dir = bench::make_guest_dir("bench-labels", n);
  double table_bytes = 0, labels_bytes = 0, seconds = 0;
  size_t text_size = 0;
  for (auto _ : state) {
    wp::HeadlessBackend be;
    app::App program(be, dir);
    app::prepare_run(program);
    table_bytes = peak_bytes_of([&] { app::open_table(program, app::GUESTS); });
    auto& t = program.db().current();
    const app::LabelForm& form = app::label_sheets()[1].form;
    auto start = std::chrono::steady_clock::now();
    labels_bytes = peak_bytes_of([&] {
      app::LabelResult r = app::run_labels(t, form, {});
      std::string text = app::join_lines(r.lines);
      text_size = text.size();
      benchmark::DoNotOptimize(text.data());
    });
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    program.db().close_all();
  }
  state.counters["labels_MB"] = labels_bytes / 1e6;
  state.counters["open_table_MB"] = table_bytes / 1e6;
  state.counters["x_open_table"] = labels_bytes / table_bytes;
  state.counters["text_MB"] = static_cast<double>(text_size) / 1e6;
  state.counters["run_ms"] = seconds * 1e3;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LabelsPeakMemory)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

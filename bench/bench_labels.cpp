// Labels for every guest at 100,000 and 1,000,000 guests, three across:
// the peak memory of the run against the peak of opening the guest table
// with its two indexes, which the run needs anyway.  Two runs: the label
// runner writing its sheet to a file through a small buffer, and the
// whole LABELS menu run to LABELS.TXT (sheet menu, destination menu, the
// file replaced whole), whose peak is that of opening the table again,
// which LABELS does first.  A run that writes a row of the sheet at a time
// stays near zero beyond the open table, whatever the number of guests.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "peak_memory.h"
#include "core/app.h"
#include "data/openers.h"
#include "guest_tables.h"
#include "guests/guests.h"
#include "labels/labels.h"
#include "platform/files.h"
#include "print/label_form.h"
#include "print/label_runner.h"
#include "shell/shell.h"
#include "term/headless.h"
#include "term/keys.h"

namespace {

using bench::peak_bytes_of;

// The sheet's lines into a file through a buffer of 64 KiB.
class FileLines : public app::LabelLineSink {
 public:
  explicit FileLines(const std::string& path) : out_(path, std::ios::binary) {}
  ~FileLines() override { out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size())); }
  void line(std::string_view text) override {
    buf_.append(text);
    buf_ += '\n';
    size_ += text.size() + 1;
    if (buf_.size() >= (1u << 16)) {
      out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
      buf_.clear();
    }
  }
  size_t size_ = 0;

 private:
  std::ofstream out_;
  std::string buf_;
};

void BM_LabelsPeakMemory(benchmark::State& state) {
  size_t n = static_cast<size_t>(state.range(0));
  std::string dir = bench::make_guest_dir("bench-labels", n);
  double table_bytes = 0, labels_bytes = 0, seconds = 0, menu_bytes = 0, menu_seconds = 0, reopen_bytes = 0;
  size_t text_size = 0, menu_size = 0;
  for (auto _ : state) {
    wp::HeadlessBackend be;
    app::App program(be, dir);
    app::prepare_run(program);
    table_bytes = peak_bytes_of([&] { app::open_table(program, app::GUESTS); });
    auto& t = program.db().current();
    const app::LabelForm& form = app::label_sheets()[1].form;
    auto start = std::chrono::steady_clock::now();
    labels_bytes = peak_bytes_of([&] {
      FileLines out(dir + "/SHEET.TXT");
      app::write_labels(t, form, {}, out);
      text_size = out.size_;
    });
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The menu run: the second sheet, to a file; the closing line's key
    // comes after a pause, out of the abort monitor's reach.
    for (const auto& sheet : app::label_sheets()) app::write_label_form(dir + "/" + sheet.file, sheet.form);
    // LABELS opens the table again (closed and opened, as every opening
    // after the first): that opening alone, for comparison.
    reopen_bytes = peak_bytes_of([&] { app::GUESTS_CHE(program, "O"); });
    be.keys("2").keys("3").pause(1).key(wp::key::Enter);
    start = std::chrono::steady_clock::now();
    menu_bytes = peak_bytes_of([&] { app::LABELS(program, app::LabelEntry::AllGuests); });
    menu_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    menu_size = wp::fs::size_of(dir + "/LABELS.TXT").value_or(0);
    program.db().close_all();
  }
  state.counters["menu_file_MB"] = menu_bytes / 1e6;
  state.counters["menu_x_open_table"] = menu_bytes / table_bytes;
  state.counters["reopen_MB"] = reopen_bytes / 1e6;
  state.counters["menu_run_ms"] = menu_seconds * 1e3;
  state.counters["menu_text_MB"] = static_cast<double>(menu_size) / 1e6;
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

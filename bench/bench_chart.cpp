// The seating chart of 10,000 and 50,000 guests (ten a table) drawn and
// written to a file as PDF and as SVG: the time and the peak memory of
// each (chart data made beforehand), against the bytes of the file written
// (x_file) and, for the SVG, against the PDF's peak in the same run
// (x_pdf).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "cli/chart_draw.h"
#include "cli/cmdfiles.h"
#include "peak_memory.h"

namespace {

cli::SeatingChart make_chart(int n) {
  cli::SeatingChart chart;
  chart.date = "Saturday, June 12, 2027";
  chart.couple = "Anne Smith and John Doe";
  const int per_table = 10;
  for (int i = 0; i < n; ++i) {
    std::string k = std::to_string(100000 + i);
    cli::ChartGuest g{"Mr. and Mrs. Guest " + k, 1 + i % 2};
    if (i % per_table == 0) chart.tables.push_back({std::to_string(1 + i / per_table), {}, 0, 0});
    chart.tables.back().guests.push_back(g);
    chart.tables.back().persons += g.persons;
    chart.seated.push_back({g, chart.tables.back().id});
  }
  return chart;
}

struct Run {
  double seconds = 0, peak = 0, file = 0;
};

Run draw_and_write(const cli::SeatingChart& chart, cli::ChartFormat format, const std::string& path) {
  Run r;
  auto t0 = std::chrono::steady_clock::now();
  r.peak = bench::peak_bytes_of([&] { cli::write_chart(chart, cli::paper_a4(), format, path); });
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.file = static_cast<double>(std::filesystem::file_size(path));
  std::filesystem::remove(path);
  return r;
}

void BM_Chart(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const cli::SeatingChart chart = make_chart(n);
  const std::string base =
      std::filesystem::temp_directory_path() / ("bench-chart-" + std::to_string(::getpid()));
  Run pdf, svg;
  for (auto _ : state) {
    pdf = draw_and_write(chart, cli::ChartFormat::Pdf, base + ".pdf");
    svg = draw_and_write(chart, cli::ChartFormat::Svg, base + ".svg");
  }
  state.counters["pdf_ms"] = pdf.seconds * 1000;
  state.counters["pdf_peak_mib"] = pdf.peak / (1 << 20);
  state.counters["svg_ms"] = svg.seconds * 1000;
  state.counters["svg_peak_mib"] = svg.peak / (1 << 20);
  state.counters["svg_file_mib"] = svg.file / (1 << 20);
  state.counters["svg_x_file"] = svg.peak / svg.file;
  state.counters["svg_x_pdf"] = svg.peak / pdf.peak;
}
BENCHMARK(BM_Chart)->Arg(10000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// wedding import and wedding export on guest tables of 10,000, 100,000 and
// 1,000,000 guests, each against sqlite3 or a floor in the same run:
//   import 10 rows   into the table of n guests; peer: the sqlite3 shell's
//                    .import of the same 10 rows into an sqlite3 table of the
//                    same n guests with the same two indexes (x_sqlite).
//                    Each import keeps a snapshot of the folder first, which
//                    copies the table: snapshot_ms is its time within the
//                    import, beside_snapshot_ms the rest of the import
//                    (beside_snapshot_x_sqlite).  first_import_ms is the
//                    first import after the table was made, which checks it
//                    whole
//   import n rows    into an empty guest table; peer: the sqlite3 shell's
//                    .import of the same file into a new table (x_sqlite);
//                    peak_over_table_MiB = the run's peak memory less the
//                    size of the table it leaves
//   export n guests  to a file; floor: read the table file and write a file
//                    of the CSV's size (x_floor); peak_MiB
// Each run of the program's commands goes through the dispatcher in this
// process, as `wedding import` / `wedding export` run it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "cli/commands.h"
#include "guest_tables.h"
#include "peak_memory.h"
#include "platform/files.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fsys = std::filesystem;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

constexpr const char* kHeader = "G_LNAME,G_FNAME,G_STREET,G_CITY,G_STATE,G_ZIP,G_PHONE,G_NUMBER,G_TBLID\n";

// Rows of guests named "<prefix><k>", k from `from`, as a spreadsheet saves them.
std::string csv_rows(const std::string& prefix, size_t from, size_t n) {
  std::string out = kHeader;
  out.reserve(out.size() + n * 80);
  for (size_t i = from; i < from + n; ++i) {
    std::string k = std::to_string(i);
    out += prefix + k + ",MR AND MRS " + k + "," + k + " MAIN STREET,SPRINGFIELD,IL,62701,217-555-0100,2,NONE\n";
  }
  return out;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

int wedding(const std::string& dir, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  cli::Io io{dir, out, err};
  int st = cli::dispatch(args, io);
  if (st != cli::Done) std::fprintf(stderr, "wedding %s: %s\n", args[0].c_str(), err.str().c_str());
  return st;
}

int sh(const std::string& command) { return std::system(command.c_str()); }

// The sqlite3 shell, reading `script` on its standard input.
double sqlite_seconds(const std::string& db, const std::string& script_path) {
  auto t0 = Clock::now();
  int rc = sh("sqlite3 " + db + " < " + script_path + " > /dev/null");
  double s = seconds_since(t0);
  if (rc != 0) std::fprintf(stderr, "sqlite3 failed (%d)\n", rc);
  return s;
}

struct Folder {
  explicit Folder(size_t n) : dir(bench::make_guest_dir("bench-interchange", n)) {}
  ~Folder() { fsys::remove_all(dir); }
  std::string dir;
};

void BM_ImportTenRows(benchmark::State& st) {
  const size_t n = static_cast<size_t>(st.range(0));
  Folder f(n);
  // The peer: the same guests in sqlite3, with both indexes.
  const std::string db = f.dir + "/peer.sqlite";
  write_file(f.dir + "/peer-all.csv", csv_rows("LAST", 0, n));
  write_file(f.dir + "/peer-load.sql",
             "CREATE TABLE guests(G_LNAME TEXT, G_FNAME TEXT, G_STREET TEXT, G_CITY TEXT, G_STATE TEXT,"
             " G_ZIP TEXT, G_PHONE TEXT, G_NUMBER INT, G_TBLID TEXT);\n"
             ".import --csv --skip 1 " + f.dir + "/peer-all.csv guests\n"
             "CREATE INDEX guests_ix ON guests(upper(G_LNAME || G_FNAME));\n"
             "CREATE INDEX tables_ix ON guests(upper(G_TBLID || G_LNAME || G_FNAME));\n");
  sh("sqlite3 " + db + " < " + f.dir + "/peer-load.sql");
  fsys::remove(f.dir + "/peer-all.csv");
  double total = 0, peer = 0, peak = 0, copy = 0, first = 0;
  size_t round = 0;
  auto import_ten = [&] {
    const std::string csv = f.dir + "/ten" + std::to_string(round) + ".csv";
    write_file(csv, csv_rows("NEW" + std::to_string(round) + "-", 0, 10));
    write_file(f.dir + "/peer-ten.sql", ".import --csv --skip 1 " + csv + " guests\n");
    ++round;
    double took = 0;
    peak = std::max(peak, bench::peak_bytes_of([&] {
      auto t0 = Clock::now();
      wedding(f.dir, {"import", "guests", csv});
      took = seconds_since(t0);
    }));
    return took;
  };
  // The first import after the table was written by anything else checks
  // the whole table (and keeps what it found for the next ones).
  first = import_ten();
  const double first_peak = peak;
  peak = 0;
  // The snapshot's time within each import: from the end of the checks to
  // the snapshot's folder renamed into place.
  Clock::time_point checked{};
  double snapshot = 0;
  wp::fs::set_crash_hook([&](const char* tag) {
    const std::string_view t(tag);
    if (t == "import:checked") checked = Clock::now();
    if (t == "snapshot:renamed") snapshot += std::chrono::duration<double>(Clock::now() - checked).count();
  });
  for (auto _ : st) {
    total += import_ten();
    peer += sqlite_seconds(db, f.dir + "/peer-ten.sql");
  }
  wp::fs::set_crash_hook(nullptr);
  copy = snapshot;
  const double it = static_cast<double>(st.iterations());
  st.counters["first_import_ms"] = first * 1e3;
  st.counters["import_ms"] = total / it * 1e3;
  st.counters["snapshot_ms"] = copy / it * 1e3;
  st.counters["beside_snapshot_ms"] = (total - copy) / it * 1e3;
  st.counters["sqlite_ms"] = peer / it * 1e3;
  st.counters["x_sqlite"] = total / peer;
  st.counters["beside_snapshot_x_sqlite"] = (total - copy) / peer;
  st.counters["peak_MiB"] = peak / (1 << 20);
  st.counters["first_peak_MiB"] = first_peak / (1 << 20);
}

void BM_ImportAllRows(benchmark::State& st) {
  const size_t n = static_cast<size_t>(st.range(0));
  Folder f(0);
  const std::string csv = f.dir + "/all.csv";
  write_file(csv, csv_rows("LAST", 0, n));
  const std::string guests = f.dir + "/guests.dbf", empty = f.dir + "/empty.dbf";
  fsys::copy_file(guests, empty);
  const std::string db = f.dir + "/peer.sqlite";
  write_file(f.dir + "/peer.sql", ".import --csv " + csv + " guests\n");
  double total = 0, peer = 0, peak = 0, table = 0;
  for (auto _ : st) {
    fsys::copy_file(empty, guests, fsys::copy_options::overwrite_existing);
    double took = 0;
    peak = std::max(peak, bench::peak_bytes_of([&] {
      auto t0 = Clock::now();
      wedding(f.dir, {"import", "guests", csv});
      took = seconds_since(t0);
    }));
    total += took;
    table = static_cast<double>(fsys::file_size(guests));
    fsys::remove(db);
    peer += sqlite_seconds(db, f.dir + "/peer.sql");
  }
  const double it = static_cast<double>(st.iterations());
  st.counters["import_ms"] = total / it * 1e3;
  st.counters["sqlite_ms"] = peer / it * 1e3;
  st.counters["x_sqlite"] = total / peer;
  st.counters["peak_MiB"] = peak / (1 << 20);
  st.counters["table_MiB"] = table / (1 << 20);
  st.counters["peak_over_table_MiB"] = (peak - table) / (1 << 20);
}

// Read the table file in large blocks and write `bytes` bytes to a file.
double export_floor(const std::string& table, const std::string& out, size_t bytes) {
  auto t0 = Clock::now();
  {
    std::ifstream in(table, std::ios::binary);
    std::vector<char> buf(1 << 20);
    size_t sum = 0;
    while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0) {
      sum += static_cast<size_t>(buf[0]);
      if (in.eof()) break;
    }
    benchmark::DoNotOptimize(sum);
    std::string block(1 << 20, 'x');
    int fd = wp::fs::create_temporary(out);
    for (size_t at = 0; at < bytes; at += block.size())
      wp::fs::pwrite_all(fd, block.data(), std::min(block.size(), bytes - at), at, out);
    ::fsync(fd);
    ::close(fd);
  }
  double s = seconds_since(t0);
  fsys::remove(out);
  return s;
}

void BM_Export(benchmark::State& st) {
  const size_t n = static_cast<size_t>(st.range(0));
  Folder f(n);
  const std::string out = f.dir + "/out.csv";
  double total = 0, floor = 0, peak = 0;
  for (auto _ : st) {
    double took = 0;
    peak = std::max(peak, bench::peak_bytes_of([&] {
      auto t0 = Clock::now();
      wedding(f.dir, {"export", "guests", "-o", out});
      took = seconds_since(t0);
    }));
    total += took;
    size_t bytes = fsys::file_size(out);
    fsys::remove(out);
    floor += export_floor(f.dir + "/guests.dbf", f.dir + "/floor.out", bytes);
  }
  const double it = static_cast<double>(st.iterations());
  st.counters["export_ms"] = total / it * 1e3;
  st.counters["floor_ms"] = floor / it * 1e3;
  st.counters["x_floor"] = total / floor;
  st.counters["peak_MiB"] = peak / (1 << 20);
}

}  // namespace

BENCHMARK(BM_ImportTenRows)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportAllRows)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Export)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();

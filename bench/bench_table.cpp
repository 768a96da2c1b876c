// Table layer on a guest table of 10,000 / 100,000 / 1,000,000 records.
//
// Every benchmark also measures a floor in the same run, the least work
// that any implementation of the operation must do, and reports
// x_floor = (time of the operation) / (time of the floor):
//   open+rebuild  floor: read the file, extract both keys, sort them
//   seek          floor: lower_bound in a sorted vector of the keys
//   append        floor: pwrite of a record and of the header count
//   scan          floor: read the file in big chunks, copy G_LNAME of each record
//   pack          floor: read the file, write the survivors to a new file, fsync
//                 (the pack runs with both guest indexes attached, as the
//                 screens run it; x_floor_with_keys adds the key sorts to
//                 the floor)
//   add guest     floor: append a record and the header count, find the
//                 key's place in each of two sorted key arrays, write one
//                 4 KB page of each of two index files, fsync the three
//                 files; peer: one INSERT into an sqlite3 table of the same
//                 guests with the same two indexes (x_sqlite)
// per_rec_ns shows how the cost grows with the table size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "peak_memory.h"
#include "data/fields.h"
#include "db/dbf.h"
#include "db/table.h"
#include "platform/cp437.h"
#include "platform/files.h"

namespace fld = app::fld;

namespace {

using Clock = std::chrono::steady_clock;
using wp::Value;
using wp::db::Table;

// Field order and widths fix the byte layout of the records that make_guests writes. The widths
// add up to 277, and one leading byte for the deletion mark makes 278. G_LNAME must stay first:
// the scans read it as field 0. A changed width must also go into kLname, kFname, kTblid and the
// lengths passed to upper_key.
const std::vector<wp::db::FieldDef> kGuestFields = {
    {fld::G_LNAME, 'C', 30, 0},   {fld::G_FNAME, 'C', 40, 0},   {fld::G_INAME, 'C', 40, 0},
    {fld::G_STREET, 'C', 36, 0},  {fld::G_CITY, 'C', 23, 0},    {fld::G_STATE, 'C', 9, 0},
    {fld::G_ZIP, 'C', 10, 0},     {fld::G_PHONE, 'C', 13, 0},   {fld::GA_PHONE, 'C', 13, 0},
    {fld::G_AFFIL, 'C', 1, 0},    {fld::G_ACCEPT, 'L', 1, 0},   {fld::G_NUMBER, 'N', 3, 0},
    {fld::G_S_GIFT, 'L', 1, 0},   {fld::G_S_GDESC, 'C', 23, 0}, {fld::G_W_GIFT, 'L', 1, 0},
    {fld::G_W_GDESC, 'C', 23, 0}, {fld::G_TBLID, 'C', 10, 0}};
// The two index expressions. upper_key builds the same keys from raw bytes for the floors, so the
// fields and their order must agree in both places.
constexpr const char* kGuestsKey = "UPPER(g_lname + g_fname)";
constexpr const char* kTablesKey = "UPPER(g_tblid + g_lname + g_fname)";
// Byte offsets from the start of a record, whose byte 0 is the deletion mark. The last name takes
// bytes 1 to 30, so the first name starts at 31; the sum for kTblid comes to 268.
constexpr size_t kLname = 1, kFname = 31, kTblid = 1 + 30 + 40 + 40 + 36 + 23 + 9 + 10 + 13 + 13 + 1 + 1 + 3 + 1 + 23 + 1 + 23;
// The table id is the last field, 10 wide: 268 + 10 = 278 bytes per record.
constexpr size_t kRecSize = kTblid + 10;

// One scratch directory per process, made at the first call and shared by all benchmarks here;
// main removes it at the end.
std::string bench_dir() {
  static std::string dir = [] {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/wp_bench_XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  return dir;
}

// Joins random syllables and capitalises about two words in three, so that the key expressions
// have mixed case to fold. Needs at least one syllable, since s[0] is touched. The same generator
// state gives the same words.
std::string word(std::mt19937& rng, int syllables) {
  static const char* parts[] = {"an", "ber", "cor", "dal", "el", "fin", "gor", "han", "is", "jon", "kel", "lin",
                                "mar", "nor", "ol", "per", "quin", "ros", "sten", "tor", "ul", "van", "wes", "yor"};
  std::string s;
  for (int i = 0; i < syllables; ++i) s += parts[rng() % 24];
  if (rng() % 3) s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

// A guest table of n records written as bytes (fast set-up); `deleted_every`
// marks every k-th record deleted (0: none).
std::string make_guests(size_t n, size_t deleted_every = 0) {
  // The file name carries both parameters, so each combination is generated once and then shared
  // by later benchmarks. The shared file must stay as generated: benchmarks that append or pack
  // work on a copy.
  std::string path = bench_dir() + "/guests" + std::to_string(n) + "_" + std::to_string(deleted_every) + ".dbf";
  if (std::filesystem::exists(path)) return path;
  // The fixed seed makes the table the same from run to run, so that timings can be compared.
  std::mt19937 rng(42);
  std::string out = wp::db::dbf::encode_header(kGuestFields, static_cast<uint32_t>(n), 2024, 6, 1);
  std::string rec(kRecSize, ' ');
  for (size_t i = 0; i < n; ++i) {
    std::fill(rec.begin(), rec.end(), ' ');
    // Counting from 0, so the first record is marked too. With deleted_every = 10, records 0, 10,
    // 20 and so on are deleted: 1,000 of 10,000.
    rec[0] = deleted_every && i % deleted_every == 0 ? '*' : ' ';
    std::string ln = word(rng, 2 + static_cast<int>(rng() % 2)), fn = word(rng, 2) + " & " + word(rng, 2);
    // Three guests in four get one of 40 tables, T0 to T39, the rest NONE, so the table key has
    // long runs of equal prefixes that the names then order.
    std::string tb = rng() % 4 ? "T" + std::to_string(rng() % 40) : "NONE";
    // Only the bytes of the word are copied; the blanks filled in above remain as the field's
    // padding. Fields not set here stay blank.
    std::memcpy(&rec[kLname], ln.data(), std::min<size_t>(ln.size(), 30));
    std::memcpy(&rec[kFname], fn.data(), std::min<size_t>(fn.size(), 40));
    std::memcpy(&rec[kTblid], tb.data(), tb.size());
    out += rec;
  }
  // The end-of-file byte of the dbf format, one byte after the last record. The floor scan has to
  // stop before it.
  out += '\x1A';
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is opened again for the sync.
  std::ofstream(path, std::ios::binary) << out;
  // On the disk before anything is timed: the first timed close (which
  // syncs the table) must not pay for writing back the set-up's file.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  return path;
}

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Runs f several times and keeps the shortest time, so that a cold cache or a busy moment does not
// inflate a floor. When f does a batch, the caller divides the result by the batch size.
template <class F>
double best_of(int runs, F f) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    f();
    best = std::min(best, seconds_since(t0));
  }
  return best;
}

// Joins slices of a raw record, given as offset and length, in the order listed, and upper-cases
// the result. The slices keep their padding, so names compare field by field: {1, 30} and {31, 40}
// give a 70-byte key.
std::string upper_key(const char* rec, std::initializer_list<std::pair<size_t, size_t>> parts) {
  std::string k;
  for (auto [off, len] : parts) k.append(rec + off, len);
  return wp::cp437::upper(k);
}

// Read the file, extract both keys of every record, sort them.
void rebuild_floor(const std::string& path) {
  std::string bytes = wp::fs::read_all(path);
  auto h = wp::db::dbf::parse_header(bytes, bytes.size(), path);
  // One index at a time: the key vector is freed at the end of each pass, so the peak memory is
  // the file plus the keys of one index, not of both.
  for (int which = 0; which < 2; ++which) {
    std::vector<std::pair<std::string, uint32_t>> keys;
    keys.reserve(h.count);
    for (uint32_t r = 0; r < h.count; ++r) {
      const char* rec = bytes.data() + h.header_size + static_cast<size_t>(r) * h.record_size;
      // The number stored with the key is the 1-based record number; it also decides the order of
      // equal keys in the sort. Deleted records are included.
      keys.emplace_back(which == 0 ? upper_key(rec, {{kLname, 30}, {kFname, 40}})
                                   : upper_key(rec, {{kTblid, 10}, {kLname, 30}, {kFname, 40}}),
                        r + 1);
    }
    std::sort(keys.begin(), keys.end());
    benchmark::DoNotOptimize(keys.data());
  }
}

// Both times must cover the same amount of work, and n is the number of items in it. An operation
// of 0.5 s over 1,000,000 records against a floor of 0.1 s gives x_floor 5 and per_rec_ns 500.
void report(benchmark::State& st, double op_seconds_per_iter, double floor_seconds, size_t n) {
  st.counters["x_floor"] = op_seconds_per_iter / floor_seconds;
  st.counters["floor_ms"] = floor_seconds * 1e3;
  st.counters["per_rec_ns"] = op_seconds_per_iter / static_cast<double>(n) * 1e9;
}

using bench::peak_bytes_of;

// Opening the guest table the first time in a run: open, both indexes
// built and written.  Memory: peak resident bytes per guest against the
// floor's (the file read whole, one index's keys at a time).
void BM_OpenRebuild(benchmark::State& st) {
  size_t n = static_cast<size_t>(st.range(0));
  std::string path = make_guests(n);
  double floor = best_of(3, [&] { rebuild_floor(path); });
  double floor_mem = peak_bytes_of([&] { rebuild_floor(path); });
  double op_mem = 0;
  double total = 0;
  // Closing is part of the measured operation, so the cost of leaving the table and its indexes
  // written is counted.
  auto open_rebuild = [&] {
    auto t = Table::open(path);
    t->index_on(kGuestsKey, bench_dir() + "/guests");
    t->index_on(kTablesKey, bench_dir() + "/tables");
    t->close();
  };
  for (auto _ : st) {
    auto t0 = Clock::now();
    // Zero means not measured yet, so the first iteration also serves as the memory run and the
    // later ones call the operation directly.
    if (op_mem == 0) op_mem = peak_bytes_of(open_rebuild);
    else open_rebuild();
    total += seconds_since(t0);
  }
  report(st, total / static_cast<double>(st.iterations()), floor, n);
  st.counters["mem_per_guest"] = op_mem / static_cast<double>(n);
  st.counters["floor_mem_per_guest"] = floor_mem / static_cast<double>(n);
  st.counters["x_floor_mem"] = op_mem / floor_mem;
}

void BM_Seek(benchmark::State& st) {
  size_t n = static_cast<size_t>(st.range(0));
  std::string path = make_guests(n);
  auto t = Table::open(path);
  t->set_hide_deleted(true);
  t->index_on(kGuestsKey, bench_dir() + "/guests");
  std::vector<std::string> prefixes, sorted;
  std::mt19937 rng(7);
  // Two-syllable search words from another seed than the table's. Last names have two or three
  // syllables, so a word can match a whole name or the start of one, or miss; hit_rate tells how
  // often it hits. They are upper-cased because the index keys are.
  for (int i = 0; i < 1000; ++i) {
    std::string w = word(rng, 2);
    prefixes.push_back(wp::cp437::upper(w));
  }
  for (t->go_top(); !t->eof(); t->skip())
    sorted.push_back(wp::cp437::upper(t->get(fld::G_LNAME).str + t->get(fld::G_FNAME).str));
  std::sort(sorted.begin(), sorted.end());
  // Times all 1,000 lookups together, as the loop below does with its seeks. lower_bound gives the
  // first key not less than the prefix, which is where a match would begin.
  double floor = best_of(5, [&] {
    for (const auto& p : prefixes) benchmark::DoNotOptimize(std::lower_bound(sorted.begin(), sorted.end(), p));
  });
  double total = 0;
  size_t hits = 0;
  for (auto _ : st) {
    auto t0 = Clock::now();
    for (const auto& p : prefixes) hits += t->seek(p);
    total += seconds_since(t0);
  }
  st.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(st.iterations() * prefixes.size());
  // The count passed is that of the searches, not of the records, so per_rec_ns is the time of one
  // seek.
  report(st, total / static_cast<double>(st.iterations()), floor, prefixes.size());
}

void BM_AppendReplace(benchmark::State& st) {
  size_t n = static_cast<size_t>(st.range(0));
  std::string src = make_guests(n);
  std::string path = bench_dir() + "/append.dbf";
  // The appends change the table, so they go to a copy. Google Benchmark may call this function
  // more than once while it settles the number of iterations; overwriting gives each call the same
  // starting table.
  std::filesystem::copy_file(src, path, std::filesystem::copy_options::overwrite_existing);
  auto t = Table::open(path);
  t->index_on(kGuestsKey, bench_dir() + "/aguests");
  t->index_on(kTablesKey, bench_dir() + "/atables");
  t->set_index({bench_dir() + "/aguests", bench_dir() + "/atables"});
  // Floor: a record and the header count written at the end of a file.
  std::string floor_path = bench_dir() + "/floor.dat";
  int fd = ::open(floor_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  // One byte longer than a record, for the end-of-file byte. The next record starts kRecSize
  // further on and so overwrites that byte, as a growing dbf file does.
  std::string rec(kRecSize + 1, ' ');
  uint32_t count = 0;
  double floor = best_of(3, [&] {
                   for (int i = 0; i < 1000; ++i) {
                     benchmark::DoNotOptimize(::pwrite(fd, rec.data(), rec.size(), static_cast<off_t>(1000 + count * kRecSize)));
                     // Raised before the count is written, so the stored number includes the
                     // record just added. It runs on through the three rounds, so the file keeps
                     // growing.
                     ++count;
                     benchmark::DoNotOptimize(::pwrite(fd, &count, 4, 4));
                   }
                 }) / 1000;
  ::close(fd);
  std::mt19937 rng(3);
  double total = 0;
  for (auto _ : st) {
    // The names are made before the clock starts, so only the table calls are timed.
    std::string ln = word(rng, 3), fn = word(rng, 2);
    auto t0 = Clock::now();
    t->append_blank();
    // The two names and the table id are parts of index keys, so these three writes also concern
    // the indexes; the number of persons is in neither key.
    t->put(fld::G_LNAME, Value::C(ln));
    t->put(fld::G_FNAME, Value::C(fn));
    t->put(fld::G_TBLID, Value::C("T7"));
    t->put(fld::G_NUMBER, Value::N(2));
    total += seconds_since(t0);
  }
  report(st, total / static_cast<double>(st.iterations()), floor, 1);
  t->close_indexes();
}

void BM_FullScan(benchmark::State& st) {
  size_t n = static_cast<size_t>(st.range(0));
  std::string path = make_guests(n, 10);
  // Walks the raw file without the table layer, doing what the timed loop must do at least: skip
  // deleted records and copy the 30 bytes of the last name.
  auto floor_scan = [&] {
    int fd = ::open(path.c_str(), O_RDONLY);
    std::string head(32, '\0');
    benchmark::DoNotOptimize(::pread(fd, head.data(), 32, 0));
    size_t hs = wp::db::dbf::needed_prefix(head);
    std::vector<char> buf(1 << 20);
    // Rounds the 1 MiB buffer down to whole records, 3,771 of 278 bytes or 1,048,338 bytes, so
    // that each read starts at a record boundary.
    size_t off = hs, per = buf.size() / kRecSize * kRecSize;
    std::string name;
    for (;;) {
      ssize_t r = ::pread(fd, buf.data(), per, static_cast<off_t>(off));
      // Less than one record means the end: nothing left, the lone end-of-file byte, or a failed
      // read.
      if (r < static_cast<ssize_t>(kRecSize)) break;
      // The bound admits whole records only, so the end-of-file byte at the tail of the last chunk
      // is not taken for one.
      for (size_t i = 0; i + kRecSize <= static_cast<size_t>(r); i += kRecSize)
        if (buf[i] != '*') {
          name.assign(&buf[i + kLname], 30);
          benchmark::DoNotOptimize(name.data());
        }
      off += static_cast<size_t>(r);
    }
    ::close(fd);
  };
  double floor = best_of(3, floor_scan);
  auto t = Table::open(path);
  t->set_hide_deleted(true);
  double total = 0;
  size_t seen = 0;
  for (auto _ : st) {
    auto t0 = Clock::now();
    for (t->go_top(); !t->eof(); t->skip()) {
      // Field 0 is G_LNAME, the field that the floor copies.
      Value v = t->get(0);
      benchmark::DoNotOptimize(v.str.data());
      ++seen;
    }
    total += seconds_since(t0);
  }
  benchmark::DoNotOptimize(seen);
  // n counts the deleted tenth as well: those records are not delivered, but they have to be
  // passed over.
  report(st, total / static_cast<double>(st.iterations()), floor, n);
}

// The same walk as BM_FullScan, but with the name index attached, so the records come in key order
// and not in the order they lie in the file.
void BM_IndexedScan(benchmark::State& st) {
  size_t n = static_cast<size_t>(st.range(0));
  std::string path = make_guests(n, 10);
  auto t = Table::open(path);
  t->set_hide_deleted(true);
  t->index_on(kGuestsKey, bench_dir() + "/iguests");
  double total = 0;
  for (auto _ : st) {
    auto t0 = Clock::now();
    for (t->go_top(); !t->eof(); t->skip()) {
      Value v = t->get(0);
      benchmark::DoNotOptimize(v.str.data());
    }
    total += seconds_since(t0);
  }
  t->close();
  // Same floor as the natural-order scan.
  double floor = best_of(3, [&] {
    std::string bytes = wp::fs::read_all(path);
    benchmark::DoNotOptimize(bytes.data());
  });
  report(st, total / static_cast<double>(st.iterations()), floor, n);
}

void BM_Pack(benchmark::State& st) {
  size_t n = static_cast<size_t>(st.range(0));
  std::string src = make_guests(n, 10);
  std::string path = bench_dir() + "/pack.dbf";
  std::string floor_out = bench_dir() + "/floor_pack.dat";
  // The survivors are gathered in memory and written with one call; the sync is inside the timed
  // part. With every tenth record deleted, 9,000 of 10,000 are written.
  double floor = best_of(3, [&] {
    std::string bytes = wp::fs::read_all(src);
    auto h = wp::db::dbf::parse_header(bytes, bytes.size(), src);
    std::string out = bytes.substr(0, h.header_size);
    out.reserve(bytes.size());
    for (uint32_t r = 0; r < h.count; ++r) {
      const char* rec = bytes.data() + h.header_size + static_cast<size_t>(r) * h.record_size;
      if (rec[0] != '*') out.append(rec, h.record_size);
    }
    int fd = ::open(floor_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(fd, out.data(), out.size()));
    ::fsync(fd);
    ::close(fd);
  });
  double total = 0;
  for (auto _ : st) {
    st.PauseTiming();
    // Each iteration needs a fresh copy, since a packed table has no deleted records left to
    // remove. PauseTiming keeps this set-up out of the library's own time; the counters use the
    // sum taken by hand in total.
    std::filesystem::copy_file(src, path, std::filesystem::copy_options::overwrite_existing);
    auto t = Table::open(path);
    // As the screens pack: with both guest indexes attached, rebuilt after.
    t->index_on(kGuestsKey, bench_dir() + "/pack_guests");
    t->index_on(kTablesKey, bench_dir() + "/pack_tables");
    st.ResumeTiming();
    auto t0 = Clock::now();
    t->pack();
    total += seconds_since(t0);
    st.PauseTiming();
    // Lets go of the table before the next iteration copies over the same path, and outside the
    // measured time.
    t.reset();
    st.ResumeTiming();
  }
  report(st, total / static_cast<double>(st.iterations()), floor, n);
  // The least a pack with indexes must do: the copy and the two key sorts.
  double keys_floor = best_of(3, [&] { rebuild_floor(src); });
  st.counters["x_floor_with_keys"] = total / static_cast<double>(st.iterations()) / (floor + keys_floor);
}


// One guest added as the entry screen adds it: the blank record with its
// defaults appended and committed, then the fields of the form written one
// by one as the cursor leaves them, on a table opened as the program opens
// it (both indexes built, attached, the name index controlling).
void BM_AddGuest(benchmark::State& st) {
  size_t n = static_cast<size_t>(st.range(0));
  std::string src = make_guests(n);
  std::string path = bench_dir() + "/add.dbf";
  std::filesystem::copy_file(src, path, std::filesystem::copy_options::overwrite_existing);
  // One generator feeds the floor, the sqlite peer and the timed loop in turn, so changing the
  // rounds of one changes the names that the later ones get.
  std::mt19937 rng(11);
  const std::vector<std::pair<std::string, Value>> defaults = {{fld::G_S_GDESC, Value::C("NONE")},
                                                               {fld::G_W_GDESC, Value::C("NONE")},
                                                               {fld::G_TBLID, Value::C("NONE")},
                                                               {fld::G_PHONE, Value::C("(000)000-0000")},
                                                               {fld::GA_PHONE, Value::C("(000)000-0000")},
                                                               {fld::G_NUMBER, Value::N(0)},
                                                               {fld::G_ACCEPT, Value::L(false)},
                                                               {fld::G_S_GIFT, Value::L(false)},
                                                               {fld::G_W_GIFT, Value::L(false)}};

  // Floor.
  std::string floor_dbf = bench_dir() + "/add_floor.dat";
  std::filesystem::copy_file(src, floor_dbf, std::filesystem::copy_options::overwrite_existing);
  // Sorted in-memory copies of both indexes' keys, used only to find where a new key would go.
  // They are built before the floor is timed.
  std::vector<std::string> keys1, keys2;
  {
    std::string bytes = wp::fs::read_all(src);
    auto h = wp::db::dbf::parse_header(bytes, bytes.size(), src);
    for (uint32_t r = 0; r < h.count; ++r) {
      const char* rec = bytes.data() + h.header_size + static_cast<size_t>(r) * h.record_size;
      keys1.push_back(upper_key(rec, {{kLname, 30}, {kFname, 40}}));
      keys2.push_back(upper_key(rec, {{kTblid, 10}, {kLname, 30}, {kFname, 40}}));
    }
    std::sort(keys1.begin(), keys1.end());
    std::sort(keys2.begin(), keys2.end());
  }
  int fdb = ::open(floor_dbf.c_str(), O_RDWR);
  int fi1 = ::open((bench_dir() + "/add_floor1.idx").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  int fi2 = ::open((bench_dir() + "/add_floor2.idx").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  std::string page(4096, 'k');
  std::string rec(kRecSize + 1, ' ');
  uint32_t count = static_cast<uint32_t>(n);
  // Each round adds 20 guests and syncs the three files after every one, unlike the floor of
  // BM_AppendReplace, which does not sync. The division by 20 gives the time per guest.
  double floor = best_of(5, [&] {
                   for (int i = 0; i < 20; ++i) {
                     std::string k = wp::cp437::upper(word(rng, 3) + word(rng, 2));
                     benchmark::DoNotOptimize(::pwrite(fdb, rec.data(), rec.size(), static_cast<off_t>(
                                                           1000 + static_cast<uint64_t>(count) * kRecSize)));
                     ++count;
                     benchmark::DoNotOptimize(::pwrite(fdb, &count, 4, 4));
                     auto a = std::lower_bound(keys1.begin(), keys1.end(), k) - keys1.begin();
                     // New guests start with the table id NONE, so their keys in the second index
                     // begin with it.
                     auto b = std::lower_bound(keys2.begin(), keys2.end(), "NONE" + k) - keys2.begin();
                     // Takes 50 keys to a page, which fits the longer key: 50 x 80 = 4,000 bytes
                     // of 4,096. Position 12,345 falls on page 246, written at byte 1,007,616, so
                     // the writes are spread as the keys are.
                     benchmark::DoNotOptimize(::pwrite(fi1, page.data(), page.size(), (a / 50) * 4096));
                     benchmark::DoNotOptimize(::pwrite(fi2, page.data(), page.size(), (b / 50) * 4096));
                     ::fdatasync(fdb);
                     ::fdatasync(fi1);
                     ::fdatasync(fi2);
                   }
                 }) / 20;
  ::close(fdb);
  ::close(fi1);
  ::close(fi2);
  // Destroys the key strings, two for each record, before the peer and the table are measured.
  keys1 = {};
  keys2 = {};

  // Peer: sqlite3 with its default journal and synchronous settings.
  std::string db_path = bench_dir() + "/add_peer.sqlite";
  // The path is the same for every table size, so the database of the previous size has to go or
  // CREATE TABLE would fail. A leftover journal must go with it, as sqlite could try to roll it
  // back into the new file.
  std::filesystem::remove(db_path);
  std::filesystem::remove(db_path + "-journal");
  sqlite3* db = nullptr;
  sqlite3_open(db_path.c_str(), &db);
  sqlite3_exec(db,
               "CREATE TABLE guests(lname TEXT, fname TEXT, iname TEXT, street TEXT, city TEXT, state TEXT,"
               " zip TEXT, phone TEXT, aphone TEXT, affil TEXT, accept INT, number INT, sgift INT, sdesc TEXT,"
               " wgift INT, wdesc TEXT, tblid TEXT);"
               "CREATE INDEX guests_ix ON guests(upper(lname || fname));"
               "CREATE INDEX tables_ix ON guests(upper(tblid || lname || fname));",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO guests VALUES(?1, ?2, ?3, ?4, 'SPRINGFIELD', 'IL', '62701', '(217)555-0100',"
                     " '(000)000-0000', 'B', 0, 2, 0, 'NONE', 0, 'NONE', ?5)",
                     -1, &ins, nullptr);
  // Runs the prepared insert once. The caller's strings are bound as TRANSIENT, so sqlite takes
  // its own copies; the street is a literal that outlives the statement and needs none. The reset
  // makes the statement ready for the next binding.
  auto insert = [&](const std::string& ln, const std::string& fn, const std::string& tb) {
    sqlite3_bind_text(ins, 1, ln.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 2, fn.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 3, fn.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 4, "12 MAIN STREET", -1, SQLITE_STATIC);
    sqlite3_bind_text(ins, 5, tb.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  };
  {
    // One transaction around the whole load; otherwise each of up to 1,000,000 rows would be a
    // commit of its own, with its own sync.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    auto t = Table::open(src, false);
    // The field positions are looked up once, before the loop over all records.
    int ln = t->field_index(fld::G_LNAME), fn = t->field_index(fld::G_FNAME),
        tb = t->field_index(fld::G_TBLID);
    for (t->go_top(); !t->eof(); t->skip()) insert(t->get(ln).str, t->get(fn).str, t->get(tb).str);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  // No transaction is open here, so each insert commits by itself, journal and sync included. That
  // makes it comparable to adding one guest at a time.
  double peer = best_of(3, [&] {
                  for (int i = 0; i < 10; ++i) insert(word(rng, 3), word(rng, 2) + " & " + word(rng, 2), "NONE");
                }) / 10;
  sqlite3_finalize(ins);
  sqlite3_close(db);

  auto t = Table::open(path);
  t->set_hide_deleted(true);
  t->index_on(kGuestsKey, bench_dir() + "/add_guests");
  t->index_on(kTablesKey, bench_dir() + "/add_tables");
  // Picks the name index, the first one attached above.
  t->set_order(1);
  double total = 0;
  for (auto _ : st) {
    std::string ln = word(rng, 3), fn = word(rng, 2) + " & " + word(rng, 2);
    auto t0 = Clock::now();
    t->append_record(defaults);
    // Noted right after the append, while the new record is current, so that go_to can name it
    // after the key fields have changed.
    uint32_t added = t->recno();
    // The last and first name are parts of both index keys, so these two writes concern both
    // indexes; the remaining fields are in neither key. The table id keeps its default, NONE.
    t->put(fld::G_LNAME, Value::C(ln));
    t->put(fld::G_FNAME, Value::C(fn));
    t->put(fld::G_INAME, Value::C(fn));
    t->put(fld::G_STREET, Value::C("12 MAIN STREET"));
    t->put(fld::G_CITY, Value::C("SPRINGFIELD"));
    t->put(fld::G_STATE, Value::C("IL"));
    t->put(fld::G_ZIP, Value::C("62701"));
    t->put(fld::G_PHONE, Value::C("(217)555-0100"));
    t->put(fld::G_AFFIL, Value::C("B"));
    t->put(fld::G_NUMBER, Value::N(2));
    t->go_to(added);
    total += seconds_since(t0);
  }
  double op = total / static_cast<double>(st.iterations());
  // Everything here is per guest, so n is 1 and per_rec_ns is the time of one whole add. It should
  // stay nearly level from one table size to the next if the cost does not depend on the size.
  report(st, op, floor, 1);
  st.counters["floor_ms"] = floor * 1e3;
  st.counters["sqlite_ms"] = peer * 1e3;
  st.counters["add_ms"] = op * 1e3;
  // Below 1 the table adds a guest faster than sqlite does, above 1 slower.
  st.counters["x_sqlite"] = op / peer;
  t->close();
}

}  // namespace

BENCHMARK(BM_OpenRebuild)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Seek)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendReplace)->Arg(100000)->Unit(benchmark::kMicrosecond);
// The fixed count keeps the growth small and equal for all sizes: 20 guests, so the smallest table
// goes from 1,000 to 1,020.
BENCHMARK(BM_AddGuest)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FullScan)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexedScan)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pack)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Written out instead of BENCHMARK_MAIN so that the scratch directory can be removed after the
// last benchmark. If none ran, bench_dir creates the directory here and it is removed at once.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(bench_dir());
  return 0;
}

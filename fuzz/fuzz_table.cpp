// libFuzzer target: bytes become a .dbf, its .dbt and an .idx file, which
// go through the table layer's readers (open, every field of every record,
// movement both ways, index attach and build, an append).  Damaged input
// must end in FileError or ExprError, never in a crash or another
// exception.
//
// Input layout: LE16 length of the .dbf part, LE16 length of the .dbt
// part, the .dbf bytes, the .dbt bytes, and the rest as the .idx file.
//
// With WP_FUZZ_SEED_DIR set, the initializer writes a few valid inputs
// into that directory first (a seed corpus).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "db/dbf.h"
#include "db/expr.h"
#include "db/index.h"
#include "db/table.h"
#include "platform/date.h"
#include "platform/errors.h"
#include "platform/files.h"

using wp::Value;

namespace {

std::string g_dir;

void put_file(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string le16(size_t n) {
  return std::string{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF)};
}

void write_seeds(const std::string& out) {
  std::string base = g_dir + "/seed";
  wp::db::create_table(base + ".dbf", {{"NAME", 'C', 8, 0}, {"AMT", 'N', 7, 2}, {"DAY", 'D', 8, 0},
                                       {"OK", 'L', 1, 0}, {"NOTES", 'M', 10, 0}});
  {
    auto t = wp::db::Table::open(base + ".dbf");
    for (int i = 0; i < 3; ++i) {
      t->append_blank();
      t->put("NAME", Value::C("n" + std::to_string(i)));
      t->put("AMT", Value::N(i * 1.5));
      t->put("DAY", Value::D(wp::date::from_ymd(2020 + i, 1, 1)));
      t->put("OK", Value::L(i % 2));
      t->put("NOTES", Value::C(std::string(static_cast<size_t>(i) * 300, 'm')));
    }
    t->go_to(2);
    t->mark_deleted();
    t->index_on("UPPER(NAME)", base);
  }
  std::string dbf = wp::fs::read_all(base + ".dbf"), dbt = wp::fs::read_all(base + ".dbt"),
              idx = wp::fs::read_all(base + ".idx");
  ::mkdir(out.c_str(), 0755);
  put_file(out + "/seed_full", le16(dbf.size()) + le16(dbt.size()) + dbf + dbt + idx);
  put_file(out + "/seed_noidx", le16(dbf.size()) + le16(dbt.size()) + dbf + dbt);
  for (const char* ext : {".dbf", ".dbt", ".idx"}) wp::fs::remove_file(base + ext);
}

void exercise(const std::string& dbf_path, bool write) {
  auto t = wp::db::Table::open(dbf_path);
  t->set_hide_deleted(true);
  for (uint32_t r = 1; r <= t->reccount() && r <= 64; ++r) {
    t->go_to(r);
    for (size_t f = 0; f < t->fields().size(); ++f) (void)t->get(static_cast<int>(f));
  }
  for (t->go_bottom(); !t->bof() && !t->eof(); t->skip(-1)) {
  }
  try {
    t->set_index({g_dir + "/t"});
    for (t->go_top(); !t->eof(); t->skip()) (void)t->deleted();
    (void)t->seek("A");
  } catch (const wp::FileError&) {
  }
  // The writing paths sync their files; take them on a share of the inputs.
  if (write && !t->fields().empty() && t->reccount() <= 256) {
    t->index_on(t->fields()[0].name, g_dir + "/built");
    t->append_blank();
    t->put(0, t->fields()[0].type == 'C' || t->fields()[0].type == 'M' ? Value::C("zz")
              : t->fields()[0].type == 'N'                              ? Value::N(1)
              : t->fields()[0].type == 'D'                              ? Value::D(2460000)
                                                                        : Value::L(true));
    t->pack();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Under TMPDIR when set: the run that started the fuzzer removes it.
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/wp_fuzz_XXXXXX";
  if (!mkdtemp(tmpl.data())) std::abort();
  g_dir = tmpl;
  if (const char* seeds = std::getenv("WP_FUZZ_SEED_DIR")) write_seeds(seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  if (in.size() < 4) return 0;
  size_t n_dbf = static_cast<uint8_t>(in[0]) | (static_cast<uint8_t>(in[1]) << 8);
  size_t n_dbt = static_cast<uint8_t>(in[2]) | (static_cast<uint8_t>(in[3]) << 8);
  in.remove_prefix(4);
  n_dbf = std::min(n_dbf, in.size());
  std::string_view dbf = in.substr(0, n_dbf);
  in.remove_prefix(n_dbf);
  n_dbt = std::min(n_dbt, in.size());
  std::string_view dbt = in.substr(0, n_dbt);
  std::string_view idx = in.substr(n_dbt);

  // The pure parsers on the raw bytes.
  try {
    (void)wp::db::idx::decode(idx, "t.idx");
  } catch (const wp::FileError&) {
  }
  try {
    std::string head(dbf.substr(0, wp::db::dbf::needed_prefix(dbf)));
    (void)wp::db::dbf::parse_header(head, dbf.size(), "t.dbf");
  } catch (const wp::FileError&) {
  }

  // The whole layer on files.
  for (const char* name : {"/built.idx", "/t.new.dbf", "/t.new.dbt", "/t.swp"}) wp::fs::remove_file(g_dir + name);
  put_file(g_dir + "/t.dbf", dbf);
  put_file(g_dir + "/t.dbt", dbt);
  put_file(g_dir + "/t.idx", idx);
  try {
    exercise(g_dir + "/t.dbf", size % 4 == 0);
  } catch (const wp::FileError&) {
  } catch (const wp::expr::ExprError&) {
  }
  return 0;
}

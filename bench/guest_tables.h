// A data folder for the benchmarks: the empty shipped tables, and a guest
// table of n complete guests written as bytes (fast set-up, any size).
// Guest k (in a scrambled order) is "LAST<k>", "MR AND MRS <k>", 2 persons,
// table "NONE", with a street, city, state, ZIP and phones.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "data/fields.h"
#include "data/tables.h"
#include "db/dbf.h"

namespace fld = app::fld;

namespace bench {

inline std::string make_guest_dir(const std::string& prefix, size_t n) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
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
    put(fld::G_LNAME, "LAST" + k);
    put(fld::G_FNAME, "MR AND MRS " + k);
    put(fld::G_STREET, k + " MAIN STREET");
    put(fld::G_CITY, "SPRINGFIELD");
    put(fld::G_STATE, "IL");
    put(fld::G_ZIP, "62701");
    put(fld::G_PHONE, "(217)555-0100");
    put(fld::GA_PHONE, "(000)000-0000");
    put(fld::G_NUMBER, "  2");
    put(fld::G_TBLID, "NONE");
    out << rec;
  }
  out << '\x1A';
  return dir;
}

// A guest folder of n guests (make_guest_dir), with a copy of its table as
// scan.dbf for a floor's plain scan, and what `setup` adds to it.
struct GuestFolder {
  GuestFolder(const std::string& prefix, size_t n, const std::function<void(const std::string&)>& setup)
      : dir(make_guest_dir(prefix, n)) {
    std::filesystem::copy_file(dir + "/guests.dbf", dir + "/scan.dbf");
    if (setup) setup(dir);
  }
  ~GuestFolder() { std::filesystem::remove_all(dir); }
  GuestFolder(const GuestFolder&) = delete;
  GuestFolder& operator=(const GuestFolder&) = delete;
  double table_bytes() const { return static_cast<double>(std::filesystem::file_size(dir + "/guests.dbf")); }
  std::string dir;
};

// The folder of n guests for the benchmarks of that size, which run one
// after another: made at the first call for n, kept for the next ones,
// and removed when another size is asked for (one table on the disk at a
// time) or the program ends.
inline GuestFolder& kept_guest_folder(const std::string& prefix, size_t n,
                                      const std::function<void(const std::string&)>& setup = {}) {
  static std::map<size_t, std::unique_ptr<GuestFolder>> all;
  if (!all.count(n)) {
    all.clear();
    all[n] = std::make_unique<GuestFolder>(prefix, n, setup);
  }
  return *all[n];
}

}  // namespace bench

// A data folder for the benchmarks: the empty shipped tables, and a guest
// table of n complete guests written as bytes (fast set-up, any size).
// Guest k (in a scrambled order) is "LAST<k>", "MR AND MRS <k>", 2 persons,
// table "NONE", with a street, city, state, ZIP and phones.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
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

}  // namespace bench

#include "cli/chart_data.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>

#include "data/fields.h"
#include "data/tables.h"
#include "db/table.h"
#include "db/dbf.h"
#include "db/memfile.h"
#include "platform/cp437.h"
#include "platform/date.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"

namespace fld = app::fld;

namespace cli {

namespace {

namespace dbf = wp::db::dbf;

// The bytes of a table file, read with the table layer's shared lock so
// that no copy of the program is writing it meanwhile.
std::string read_table_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw wp::errno_error("Cannot open the table", path, errno, false);
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK)
      throw wp::FileError("The table is in use by another program", path, wp::dos::SharingViolation, false);
    throw wp::errno_error("Cannot lock the table", path, err, false);
  }
  std::string bytes;
  try {
    bytes = wp::fs::read_all(path);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return bytes;
}

struct Row {
  std::string key;       // UPPER(g_tblid + g_lname + g_fname), full widths
  std::string name_key;  // UPPER(g_lname + g_fname)
  std::string tblid;
  ChartGuest guest;
};

}  // namespace

bool seats_guest(const std::string& tblid) {
  if (tblid.empty() || tblid[0] == ' ') return false;
  return tblid.rfind("NONE", 0) != 0;
}

namespace {

// The meal initials of each household's persons, by the household's last
// and formal name.
std::map<std::pair<std::string, std::string>, std::string> meal_initials(const std::string& dir) {
  std::map<std::pair<std::string, std::string>, std::string> out;
  const app::TableDef& def = app::table_def(app::PERSONS);
  if (!wp::fs::exists(dir, def.file)) return out;
  auto t = wp::db::Table::open(wp::fs::resolve(dir, def.file), false);
  if (std::string wrong = app::field_mismatch(def, t->fields()); !wrong.empty())
    throw wp::FileError(wrong, t->path(), wp::dos::InvalidData, false);
  t->set_hide_deleted(true);
  for (t->go_top(); !t->eof(); t->skip(1)) {
    std::string& s = out[{wp::trim_right(t->get(fld::P_LNAME).str), wp::trim_right(t->get(fld::P_FNAME).str)}];
    const std::string meal = wp::trim_both(t->get(fld::P_MEAL).str);
    s += (s.empty() ? "" : " ") + (meal.empty() ? std::string("-") : wp::cp437::to_utf8(meal.substr(0, 1)));
  }
  return out;
}

}  // namespace

SeatingChart read_seating(const std::string& dir, bool meals) {
  SeatingChart chart;
  const auto initials = meals ? meal_initials(dir) : std::map<std::pair<std::string, std::string>, std::string>{};
  const std::string path = wp::fs::resolve(dir, "guests.dbf");
  const std::string bytes = read_table_file(path);
  const dbf::Header h = dbf::parse_header(bytes, bytes.size(), path);
  auto field = [&](const char* name) -> const dbf::Field& {
    for (const auto& f : h.fields)
      if (f.def.name == name) return f;
    throw wp::FileError(std::string("No field ") + name + " in the guest table", path, wp::dos::InvalidData,
                        false);
  };
  const dbf::Field& lname = field(fld::G_LNAME);
  const dbf::Field& fname = field(fld::G_FNAME);
  const dbf::Field& number = field(fld::G_NUMBER);
  const dbf::Field& tblid = field(fld::G_TBLID);
  for (const dbf::Field* f : {&lname, &fname, &tblid})
    if (f->def.type != 'C')
      throw wp::FileError(f->def.name + " of the guest table is not a character field", path,
                          wp::dos::InvalidData, false);
  if (number.def.type != 'N')
    throw wp::FileError("G_NUMBER of the guest table is not a numeric field", path, wp::dos::InvalidData,
                        false);
  if (h.record_size == 0 || (bytes.size() - h.header_size) / h.record_size < static_cast<uint64_t>(h.count))
    throw wp::FileError("The guest table holds fewer records than its header says", path,
                        wp::dos::InvalidData, false);

  std::vector<Row> rows;
  for (uint32_t i = 0; i < h.count; ++i) {
    const char* rec = bytes.data() + h.header_size + static_cast<size_t>(i) * h.record_size;
    if (rec[0] == dbf::kDeleted) continue;
    auto text = [&](const dbf::Field& f) {
      wp::Value v = dbf::decode_field(f.def, rec + f.offset);
      std::string s = v.str;
      s.resize(static_cast<size_t>(f.def.width), ' ');
      return s;
    };
    Row r;
    std::string ln = text(lname), fn = text(fname);
    r.tblid = text(tblid);
    r.name_key = wp::cp437::upper(ln + fn);
    r.key = wp::cp437::upper(r.tblid) + r.name_key;
    std::string shown = wp::trim_right(fn);
    if (shown.empty()) shown = wp::trim_right(ln);
    r.guest.name = wp::cp437::to_utf8(shown);
    if (auto it = initials.find({wp::trim_right(ln), wp::trim_right(fn)}); it != initials.end())
      r.guest.name += " [" + it->second + "]";
    double n = dbf::decode_field(number.def, rec + number.offset).num;
    r.guest.persons = std::isfinite(n) ? std::lround(n) : 0;
    rows.push_back(std::move(r));
  }
  // The order of the tables index; a stable sort keeps records of equal
  // keys in file order, as the index does.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
  std::vector<Row*> unseated;
  std::map<std::string, size_t> where;  // table id -> its place in chart.tables
  for (auto& r : rows) {
    if (!seats_guest(r.tblid)) {
      unseated.push_back(&r);
      continue;
    }
    std::string id = wp::cp437::to_utf8(wp::trim_right(r.tblid));
    auto [at, added] = where.try_emplace(id, chart.tables.size());
    if (added) chart.tables.push_back({id, {}, 0});
    ChartTable& t = chart.tables[at->second];
    t.persons += r.guest.persons;
    t.guests.push_back(std::move(r.guest));
  }
  // The guests not seated in name order (a blank id and "NONE" together).
  std::stable_sort(unseated.begin(), unseated.end(),
                   [](const Row* a, const Row* b) { return a->name_key < b->name_key; });
  for (Row* r : unseated) chart.unseated.push_back(std::move(r->guest));

  if (wp::fs::exists(dir, "WEDDATE.MEM")) {
    for (const auto& v : wp::mem::read(wp::fs::resolve(dir, "WEDDATE.MEM"))) {
      if (v.name == "WEDDING_DA" && v.value.is_date() && v.value.date != 0) {
        int32_t jd = v.value.date;
        chart.date = wp::date::day_name(wp::date::dow(jd)) + ", " +
                     wp::date::month_name(wp::date::month(jd)) + " " + std::to_string(wp::date::day(jd)) +
                     ", " + std::to_string(wp::date::year(jd));
      }
    }
  }
  return chart;
}

}  // namespace cli

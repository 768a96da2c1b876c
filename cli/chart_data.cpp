/*
 * Gathers all that the seating chart and the place cards show into one SeatingChart. Guest records
 * are read under a shared lock, sorted by table and name, then split into seated and unseated; the
 * seated ones are grouped into tables, which are then matched with the seats in rtables.dbf. Text
 * stays in code page 437, padded to the field width, while it is compared and sorted, and becomes
 * UTF-8 as it enters the chart. A table that cannot be read throws, but a damaged person count is
 * only noted, and an unreadable return address only leaves out the names.
 */
#include "cli/chart_data.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <set>

#include "data/fields.h"
#include "data/tables.h"
#include "db/table.h"
#include "db/dbf.h"
#include "db/memfile.h"
#include "labels/envelopes.h"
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
  // LOCK_NB makes a busy table fail at once instead of leaving the command waiting for the other
  // program.
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    // The error is kept because close may overwrite errno.
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK)
      throw wp::FileError("The table is in use by another program", path, wp::dos::SharingViolation, false);
    throw wp::errno_error("Cannot lock the table", path, err, false);
  }
  std::string bytes;
  try {
    // The file is read by its path while fd holds the lock. A flock lock belongs to its own open
    // file, so closing another descriptor of the same file does not release it.
    bytes = wp::fs::read_all(path);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return bytes;
}

// The keys join fields at full width, so the padding keeps their borders apart: without it, "AB" +
// "C" and "A" + "BC" would compare equal.
struct Row {
  std::string key;       // UPPER(g_tblid + g_lname + g_fname), full widths
  std::string name_key;  // UPPER(g_lname + g_fname)
  std::string tblid;
  ChartGuest guest;
};

}  // namespace

bool natural_less(std::string_view a, std::string_view b) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      size_t ei = i, ej = j;
      while (ei < a.size() && digit(a[ei])) ++ei;
      while (ej < b.size() && digit(b[ej])) ++ej;
      // Runs of digits are compared as text, so no length of number can overflow. Once leading
      // zeros are gone, the longer run is the larger number, and runs of equal length compare
      // digit by digit: "007" becomes "7" and comes before "12". One zero is kept, so that "00"
      // still equals "0".
      std::string_view na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
      while (na.size() > 1 && na.front() == '0') na.remove_prefix(1);
      while (nb.size() > 1 && nb.front() == '0') nb.remove_prefix(1);
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      // Equal numbers may differ in length, as "07" and "7" do, so each side moves on by its own
      // run.
      i = ei;
      j = ej;
      continue;
    }
    if (digit(a[i]) != digit(b[j])) return digit(a[i]);  // numbers before letters
    const char ca = upper(a[i]), cb = upper(b[j]);
    if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
    ++i;
    ++j;
  }
  // One side has run out here, and the one with nothing left comes first: "12" has 0 characters
  // left and "12A" has 1.
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  return a < b;  // the same but for case: a fixed order all the same
}

bool seats_guest(const std::string& tblid) { return app::is_seated(tblid); }

namespace {

// The meal initials of each household's persons, by the household's last
// and formal name.
std::map<std::pair<std::string, std::string>, std::string> meal_initials(const std::string& dir) {
  std::map<std::pair<std::string, std::string>, std::string> out;
  const app::TableDef& def = app::table_def(app::PERSONS);
  if (!wp::fs::exists(dir, def.file)) return out;
  auto t = wp::db::Table::open_to_read(wp::fs::resolve(dir, def.file));
  if (std::string wrong = app::field_mismatch(def, t->fields()); !wrong.empty())
    throw wp::FileError(wrong, t->path(), wp::dos::InvalidData, false);
  // Deleted persons must be hidden before go_top, or they would add initials of their own.
  t->set_hide_deleted(true);
  for (t->go_top(); !t->eof(); t->skip(1)) {
    // The first person of a household creates an empty string here and later ones extend it.
    // Persons with the meals Beef, Fish and none give "B F -". Both names are trimmed just as
    // read_seating trims them for its lookup.
    std::string& s = out[{wp::trim_right(t->get(fld::P_LNAME).str), wp::trim_right(t->get(fld::P_FNAME).str)}];
    const std::string meal = wp::trim_both(t->get(fld::P_MEAL).str);
    // The initial is cut before the conversion, while one byte is still one character; the first
    // byte of UTF-8 text could be only part of a letter.
    s += (s.empty() ? "" : " ") + (meal.empty() ? std::string("-") : wp::cp437::to_utf8(meal.substr(0, 1)));
  }
  return out;
}

// The seats of each table id (trimmed, UTF-8) in rtables.dbf; none without
// the file.
std::map<std::string, long> read_seats(const std::string& dir) {
  std::map<std::string, long> out;
  const std::string path = wp::fs::resolve(dir, "rtables.dbf");
  if (!wp::fs::exists(dir, "rtables.dbf")) return out;
  const std::string bytes = read_table_file(path);
  const dbf::Header h = dbf::parse_header(bytes, bytes.size(), path);
  std::vector<wp::db::FieldDef> defs;
  for (const auto& f : h.fields) defs.push_back(f.def);
  if (std::string wrong = app::field_mismatch(app::table_def(app::RTABLES), defs); !wrong.empty())
    throw wp::FileError(wrong, path, wp::dos::InvalidData, false);
  // The zero test comes first because it guards the division. The division counts whole records
  // only: 240 bytes after the header with records of 50 hold 4, so a header that claims 5 is
  // refused before the loop can read past the end.
  if (h.record_size == 0 || (bytes.size() - h.header_size) / h.record_size < static_cast<uint64_t>(h.count))
    throw wp::FileError("The reception tables hold fewer records than their header says", path,
                        wp::dos::InvalidData, false);
  const dbf::Field *id = nullptr, *seats = nullptr;
  for (const auto& f : h.fields) {
    if (f.def.name == fld::T_ID) id = &f;
    if (f.def.name == fld::T_SEATS) seats = &f;
  }
  for (uint32_t i = 0; i < h.count; ++i) {
    const char* rec = bytes.data() + h.header_size + static_cast<size_t>(i) * h.record_size;
    if (rec[0] == dbf::kDeleted) continue;
    std::string tid = dbf::decode_field(id->def, rec + id->offset).str;
    // is_seated expects the id at full field width, so the decoded text is padded again.
    tid.resize(static_cast<size_t>(id->def.width), ' ');
    if (!app::is_seated(tid)) continue;
    double n = dbf::decode_field(seats->def, rec + seats->offset).num;
    // The first record of an id wins, as try_emplace leaves an existing entry alone. A count that
    // is not finite or not above zero becomes 0, which means the seats are not known. The ids are
    // in upper case, and lookups must use the same form.
    out.try_emplace(wp::cp437::to_utf8(wp::cp437::upper(wp::trim_right(tid))),
                    std::isfinite(n) && n > 0 ? std::lround(n) : 0);
  }
  return out;
}

}  // namespace

SeatingChart read_seating(const std::string& dir, std::string* note, bool meals) {
  SeatingChart chart;
  const auto initials = meals ? meal_initials(dir) : std::map<std::pair<std::string, std::string>, std::string>{};
  const std::string path = wp::fs::resolve(dir, "guests.dbf");
  const std::string bytes = read_table_file(path);
  const dbf::Header h = dbf::parse_header(bytes, bytes.size(), path);
  // Finds a column by name and throws if it is missing, so the references taken below always point
  // at a field of h, which must outlive them.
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
    // Skipped records still count in i, so the record number given for a damaged value is its
    // place in the file.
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
    // A household without persons in the map, or a run without --meals, shows the name alone, with
    // no empty brackets.
    if (auto it = initials.find({wp::trim_right(ln), wp::trim_right(fn)}); it != initials.end())
      r.guest.name += " [" + it->second + "]";
    // The raw bytes are reported as stored. The guest still gets a row and stays in the chart,
    // with persons left at 0.
    if (dbf::damaged_value(number.def, rec + number.offset)) {
      chart.damaged.push_back("record " + std::to_string(i + 1) + ", " + number.def.name + ": " +
                              wp::cp437::to_utf8(wp::trim_both(std::string(rec + number.offset,
                                                                           static_cast<size_t>(number.def.width)))));
    } else {
      double n = dbf::decode_field(number.def, rec + number.offset).num;
      r.guest.persons = std::isfinite(n) ? std::lround(n) : 0;
    }
    rows.push_back(std::move(r));
  }
  // The order of the tables index; a stable sort keeps records of equal
  // keys in file order, as the index does.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
  // These pointers refer into rows, so rows must not grow or be sorted again from here on.
  std::vector<Row*> unseated, seated;
  std::map<std::string, size_t> where;  // table id -> its place in chart.tables
  for (auto& r : rows) {
    if (!seats_guest(r.tblid)) {
      unseated.push_back(&r);
      continue;
    }
    std::string id = wp::cp437::to_utf8(wp::trim_right(r.tblid));
    // The map holds positions rather than pointers, because push_back may move the tables. The
    // positions hold only until chart.tables is sorted further down.
    auto [at, added] = where.try_emplace(id, chart.tables.size());
    if (added) chart.tables.push_back({id, {}, 0});
    ChartTable& t = chart.tables[at->second];
    t.persons += r.guest.persons;
    // The guest is copied, not moved, because the seated list below reads it from the row again.
    // Rows come sorted by table and then name, so the guests of a table are already in name order.
    t.guests.push_back(r.guest);
    seated.push_back(&r);
  }
  // The seats of the tables, and the tables defined that nobody sits at.
  // Ids match whatever their case, as the seating screen compares them.
  const std::map<std::string, long> seats = read_seats(dir);
  // Goes back to code page 437 for the upper-casing, so that the result matches the keys made by
  // read_seats. An id that cannot be converted back is used as it is.
  auto key_of = [](const std::string& utf8) {
    return wp::cp437::to_utf8(wp::cp437::upper(wp::cp437::from_utf8(utf8).value_or(utf8)));
  };
  std::set<std::string> listed;
  for (auto& t : chart.tables) {
    listed.insert(key_of(t.id));
    if (auto s = seats.find(key_of(t.id)); s != seats.end()) t.seats = s->second;
  }
  // The keys of seats are already in the form key_of gives, so they can be looked up in listed
  // directly. Such a table has no guests and 0 persons, only its seats.
  for (const auto& [id, n] : seats)
    if (!listed.count(id)) chart.tables.push_back({id, {}, 0, n});
  // The tables as a venue numbers them: 2 before 10, 12 before 12A.
  std::stable_sort(chart.tables.begin(), chart.tables.end(),
                   [](const ChartTable& a, const ChartTable& b) { return natural_less(a.id, b.id); });
  // Everyone seated, in name order, for the index and the place cards.
  std::stable_sort(seated.begin(), seated.end(), [](const Row* a, const Row* b) { return a->name_key < b->name_key; });
  for (const Row* r : seated) chart.seated.push_back({r->guest, wp::cp437::to_utf8(wp::trim_right(r->tblid))});
  // The guests not seated in name order (a blank id and "NONE" together).
  std::stable_sort(unseated.begin(), unseated.end(),
                   [](const Row* a, const Row* b) { return a->name_key < b->name_key; });
  // Moving is fine here: an unseated row is in no other list and is not read again.
  for (Row* r : unseated) chart.unseated.push_back(std::move(r->guest));

  if (wp::fs::exists(dir, "WEDDATE.MEM")) {
    for (const auto& v : wp::mem::read(wp::fs::resolve(dir, "WEDDATE.MEM"))) {
      // A stored date of 0 counts as no date and leaves chart.date empty.
      if (v.name == "WEDDING_DA" && v.value.is_date() && v.value.date != 0) {
        int32_t jd = v.value.date;
        chart.date = wp::date::day_name(wp::date::dow(jd)) + ", " +
                     wp::date::month_name(wp::date::month(jd)) + " " + std::to_string(wp::date::day(jd)) +
                     ", " + std::to_string(wp::date::year(jd));
      }
    }
  }
  // The couple's names for the heading: the return address's first line.
  if (wp::fs::exists(dir, app::kReturnAddressFile)) {
    // Unlike the tables and the wedding date, whose errors reach the caller, a bad return address
    // costs only the names in the heading. The reason is handed back when the caller passed a
    // note.
    try {
      app::EnvelopeBlock lines = app::read_return_address(wp::fs::resolve(dir, app::kReturnAddressFile));
      if (!lines.empty()) chart.couple = wp::cp437::to_utf8(wp::trim_both(lines.front()));
    } catch (const wp::FileError& e) {
      if (note) *note = e.file() + ": " + e.description();
    }
  }
  return chart;
}

}  // namespace cli

// Later openings of a table in a run: the table stays open between the
// flows with its indexes in memory and is taken up again as it is, unless
// its files changed under it -- then the indexes are built anew from the
// table.  Either way the indexes must agree with the records.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

#include "app_fixture.h"
#include "data/openers.h"
#include "db/dbf.h"
#include "db/index.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

using fixture::AppFixture;
using wp::Value;

wp::db::Table& guests(AppFixture& f) { return app::table_of(f.app(), app::GUESTS); }

void open_guests(AppFixture& f) { app::open_table(f.app(), app::GUESTS); }

// Every index of the table walked in its order: the keys the records give
// now, in order, one entry for every record (deleted ones shown).
void expect_indexes_agree(wp::db::Table& t) {
  const bool hide = t.hide_deleted();
  t.set_hide_deleted(false);
  const uint32_t keep_order = static_cast<uint32_t>(t.order());
  for (int n = 1; n <= static_cast<int>(t.index_count()); ++n) {
    t.set_order(n);
    std::vector<std::pair<std::string, uint32_t>> walked;
    for (t.go_top(); !t.eof(); t.skip(1)) walked.emplace_back(t.eval(t.index_key(n)).str, t.recno());
    EXPECT_EQ(walked.size(), t.reccount()) << t.index_key(n);
    EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end())) << t.index_key(n);
    std::vector<uint32_t> recnos;
    for (const auto& w : walked) recnos.push_back(w.second);
    std::sort(recnos.begin(), recnos.end());
    EXPECT_TRUE(std::adjacent_find(recnos.begin(), recnos.end()) == recnos.end()) << t.index_key(n);
  }
  t.set_order(static_cast<int>(keep_order));
  t.set_hide_deleted(hide);
  t.go_top();
}

bool seek_name(wp::db::Table& t, const std::string& lname) { return t.seek(wp::upper_ascii(lname)); }

// The guest table's layout and bytes, for writes another program makes.
struct RawGuests {
  std::string path;
  wp::db::dbf::Header h;
  explicit RawGuests(std::string p) : path(std::move(p)) {
    std::string bytes = wp::fs::read_all(path);
    h = wp::db::dbf::parse_header(bytes, bytes.size(), path);
  }
  size_t offset(const char* field) const {
    for (const auto& fl : h.fields)
      if (fl.def.name == field) return fl.offset;
    return 0;
  }
  // A field of record r overwritten in place.
  void put(uint32_t r, const char* field, const std::string& text) const {
    int fd = ::open(path.c_str(), O_RDWR);
    std::string padded = wp::pad_right(text, 30);
    wp::fs::pwrite_all(fd, padded.data(), padded.size(), h.header_size + (r - 1) * h.record_size + offset(field),
                       path);
    ::close(fd);
  }
  // A record appended and counted, as a dBASE program writes it.
  void append(const std::string& lname, const std::string& fname) const {
    std::string rec = wp::db::dbf::blank_record(h);
    rec.replace(offset(fld::G_LNAME), lname.size(), lname);
    rec.replace(offset(fld::G_FNAME), fname.size(), fname);
    rec.push_back('\x1A');
    int fd = ::open(path.c_str(), O_RDWR);
    wp::fs::pwrite_all(fd, rec.data(), rec.size(), h.header_size + static_cast<uint64_t>(h.count) * h.record_size,
                       path);
    unsigned char count[4];
    wp::db::dbf::put_le32(count, h.count + 1);
    wp::fs::pwrite_all(fd, count, 4, 4, path);
    ::close(fd);
  }
};

// A time of last change that no write of this run gives.
void set_old_mtime(const std::string& path) {
  timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct Fixture {
  AppFixture f;
  Fixture() {
    open_guests(f);
    auto& t = guests(f);
    for (const char* name : {"MILLER", "ADAMS", "JONES", "BAKER"})
      t.append_record({{fld::G_LNAME, Value::C(name)}, {fld::G_FNAME, Value::C(std::string("MR ") + name)},
                       {fld::G_TBLID, Value::C("NONE")}});
    open_guests(f);
  }
};

TEST(OpenAgain, ALaterOpeningTakesUpTheOpenTableWithItsIndexesCurrent) {
  Fixture x;
  auto& f = x.f;
  wp::db::Table* first = &guests(f);
  // Each change of the run, then a later opening: the very table, in the
  // state a fresh opening gives, its indexes agreeing with the records.
  struct Step {
    const char* what;
    std::function<void(wp::db::Table&)> change;
  };
  const std::vector<Step> steps = {
      {"append", [](wp::db::Table& t) {
         t.append_record({{fld::G_LNAME, Value::C("CARTER")}, {fld::G_FNAME, Value::C("MS CARTER")}});
       }},
      {"key edit", [](wp::db::Table& t) {
         ASSERT_TRUE(seek_name(t, "ADAMS"));
         t.put(fld::G_LNAME, Value::C("ZIMMER"));
         t.put(fld::G_TBLID, Value::C("T1"));
         t.flush();
       }},
      {"deletion", [](wp::db::Table& t) {
         ASSERT_TRUE(seek_name(t, "JONES"));
         t.mark_deleted();
       }},
      {"pack", [](wp::db::Table& t) { t.pack(); }},
      {"appended and taken back", [](wp::db::Table& t) {
         t.append_blank();
         t.put(fld::G_LNAME, Value::C("AAAAA"));
         EXPECT_TRUE(t.take_back_last());
       }},
      {"order changed", [](wp::db::Table& t) {
         t.set_order(2);
         t.go_bottom();
       }},
  };
  for (const auto& s : steps) {
    s.change(guests(f));
    open_guests(f);
    auto& t = guests(f);
    EXPECT_EQ(&t, first) << s.what;
    EXPECT_EQ(t.order(), 1) << s.what;
    // The first record in name order is current, as after a fresh opening.
    EXPECT_FALSE(t.eof()) << s.what;
    t.skip(-1);
    EXPECT_TRUE(t.bof()) << s.what;
    expect_indexes_agree(t);
  }
  auto& t = guests(f);
  EXPECT_TRUE(seek_name(t, "CARTER"));
  EXPECT_TRUE(seek_name(t, "ZIMMER"));
  EXPECT_FALSE(seek_name(t, "ADAMS"));
  EXPECT_FALSE(seek_name(t, "JONES"));
  EXPECT_FALSE(seek_name(t, "AAAAA"));
  // The files written at the end hold what the memory held.
  f.app().db().close_all();
  auto again = wp::db::Table::open(f.dir.file("guests.dbf"));
  again->set_index({f.dir.file("guests"), f.dir.file("tables")});
  expect_indexes_agree(*again);
}

TEST(OpenAgain, AChangeByAnotherProgramIsSeenAndTheIndexesBuiltAnew) {
  struct Case {
    const char* what;
    std::function<void(AppFixture&)> write;
    const char* found;  // a last name the next opening's index finds
    const char* gone;   // one it no longer finds ("" none)
  };
  const std::vector<Case> cases = {
      {"a record appended", [](AppFixture& f) { RawGuests(f.dir.file("guests.dbf")).append("ABBOT", "MR ABBOT"); },
       "ABBOT", ""},
      {"a key edited in place",
       [](AppFixture& f) {
         RawGuests raw(f.dir.file("guests.dbf"));
         raw.put(2, fld::G_LNAME, "YOUNG");  // ADAMS
         set_old_mtime(raw.path);
       },
       "YOUNG", "ADAMS"},
      {"the file replaced",
       [](AppFixture& f) {
         std::string p = f.dir.file("guests.dbf");
         std::filesystem::copy_file(p, p + ".copy");
         RawGuests(p + ".copy").put(1, fld::G_LNAME, "NASH");  // MILLER
         std::filesystem::rename(p + ".copy", p);
       },
       "NASH", "MILLER"},
  };
  for (const auto& c : cases) {
    Fixture x;
    auto& f = x.f;
    wp::db::Table* before = &guests(f);
    const uint32_t count = before->reccount();
    c.write(f);
    open_guests(f);
    auto& t = guests(f);
    EXPECT_NE(&t, before) << c.what;
    EXPECT_TRUE(seek_name(t, c.found)) << c.what;
    if (*c.gone) {
      EXPECT_FALSE(seek_name(t, c.gone)) << c.what;
    }
    EXPECT_GE(t.reccount(), count) << c.what;
    expect_indexes_agree(t);
  }
}

TEST(OpenAgain, ATableLetGoWritesNothingOverAnotherProgramsRecords) {
  AppFixture f;
  open_guests(f);
  guests(f).append_record({{fld::G_LNAME, Value::C("MILLER")}, {fld::G_FNAME, Value::C("MR MILLER")}});
  RawGuests(f.dir.file("guests.dbf")).append("ABBOT", "MR ABBOT");
  auto& db = f.app().db();
  db.select(app::table_def(app::GUESTS).area);
  EXPECT_FALSE(db.use_again("guests.dbf", "GUESTS", true, {f.dir.file("guests"), f.dir.file("tables")}));
  EXPECT_EQ(db.table(app::table_def(app::GUESTS).area), nullptr);
  auto t = wp::db::Table::open(f.dir.file("guests.dbf"));
  EXPECT_EQ(t->reccount(), 2u);
}

TEST(OpenAgain, ATableWithOtherIndexesIsLetGoToo) {
  Fixture x;
  auto& f = x.f;
  guests(f).index_on("g_city", f.dir.file("city"));
  guests(f).append_record({{fld::G_LNAME, Value::C("CARTER")}, {fld::G_FNAME, Value::C("MS CARTER")}});
  RawGuests(f.dir.file("guests.dbf")).append("ABBOT", "MR ABBOT");
  open_guests(f);
  auto& t = guests(f);
  EXPECT_EQ(t.reccount(), 6u);
  EXPECT_TRUE(seek_name(t, "ABBOT"));
  EXPECT_TRUE(seek_name(t, "CARTER"));
  expect_indexes_agree(t);
}

TEST(OpenAgain, AnotherTableInTheAreaOrOtherIndexesAreNotTakenUp) {
  Fixture x;
  auto& f = x.f;
  auto& db = f.app().db();
  // The indexes of the run's first opening replaced by one of another key.
  guests(f).index_on("g_city", f.dir.file("city"));
  open_guests(f);
  EXPECT_TRUE(guests(f).has_indexes({f.dir.file("guests"), f.dir.file("tables")}));
  expect_indexes_agree(guests(f));
  // Another alias in the area.
  db.select(app::table_def(app::GUESTS).area);
  EXPECT_FALSE(db.use_again("guests.dbf", "OTHER", true, {f.dir.file("guests"), f.dir.file("tables")}));
  EXPECT_NE(db.table(app::table_def(app::GUESTS).area), nullptr);
}

}  // namespace

namespace {

// Random changes to a table with an index of fields (its keys read from
// the records) and an evaluated one (its keys kept): after every change
// each index walks the records in the order their keys give now.
TEST(IndexesInMemory, EveryChangeKeepsBothKindsOfIndexInStep) {
  fixture::TempDir dir;
  std::string path = dir.file("people.dbf");
  wp::db::create_table(path, {{"NAME", 'C', 12, 0}, {"CITY", 'C', 8, 0}, {"SCORE", 'N', 5, 0}});
  auto t = wp::db::Table::open(path);
  t->index_on("UPPER(name + city)", dir.file("names"));
  t->index_on("score", dir.file("scores"));
  t->set_order(1);
  std::mt19937 rng(7);
  auto text = [&rng](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>("abcAB "[rng() % 6]));
    return s;
  };
  for (int step = 0; step < 600; ++step) {
    uint32_t n = t->reccount();
    switch (rng() % 7) {
      case 0:
      case 1:
        t->append_record({{"NAME", Value::C(text(3))}, {"CITY", Value::C(text(2))}, {"SCORE", Value::N(rng() % 50)}});
        break;
      case 2:
      case 3:
        if (n == 0) break;
        t->go_to(1 + rng() % n);
        t->put("NAME", Value::C(text(3)));
        if (rng() % 2) t->put("SCORE", Value::N(rng() % 50));
        break;
      case 4:
        if (n == 0) break;
        t->go_to(1 + rng() % n);
        t->mark_deleted();
        break;
      case 5:
        if (rng() % 2) t->remove_last();
        else {
          t->append_blank();
          t->put("NAME", Value::C(text(3)));
          t->take_back_last();
        }
        break;
      case 6:
        if (rng() % 8 == 0) t->pack();
        else if (n > 0) {
          t->go_to(1 + rng() % n);
          t->recall();
        }
        break;
    }
    for (int k = 1; k <= 2; ++k) {
      t->set_order(k);
      std::vector<std::pair<std::string, uint32_t>> walked;
      for (t->go_top(); !t->eof(); t->skip(1)) walked.emplace_back(wp::db::idx::encode_key(t->eval(t->index_key(k))), t->recno());
      ASSERT_EQ(walked.size(), t->reccount()) << step;
      ASSERT_TRUE(std::is_sorted(walked.begin(), walked.end())) << step << " " << t->index_key(k);
      if (k == 1 && !walked.empty()) {
        const std::string& key = walked[rng() % walked.size()].first;
        ASSERT_TRUE(t->seek(key)) << step;
        EXPECT_EQ(wp::db::idx::encode_key(t->eval(t->index_key(1))), key) << step;
      }
    }
    t->set_order(1);
  }
  // What the files hold after the close is what the memory held.
  t->close();
  t = wp::db::Table::open(path);
  t->set_hide_deleted(false);
  t->set_index({dir.file("names"), dir.file("scores")});
  EXPECT_EQ(t->index_count(), 2u);
}

}  // namespace

namespace {

// An index file whose record count and sampled keys fit but one entry's
// key is not its record's any more (the table changed with the index file
// not attached): refused, since the index in memory reads its keys from
// the records.
TEST(IndexesInMemory, AnIndexFileWithOneStaleKeyIsRefused) {
  fixture::TempDir dir;
  std::string path = dir.file("people.dbf");
  wp::db::create_table(path, {{"NAME", 'C', 8, 0}});
  {
    auto t = wp::db::Table::open(path);
    for (int i = 0; i < 200; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "A%03d", i);
      t->append_record({{"NAME", Value::C(name)}});
    }
    t->index_on("UPPER(name)", dir.file("names"));
    t->close();
  }
  {
    auto t = wp::db::Table::open(path);  // no index attached
    t->go_to(2);                          // second in name order: no sample looks at it
    t->put("NAME", Value::C("A001X"));
    t->close();
  }
  auto t = wp::db::Table::open(path);
  try {
    t->set_index({dir.file("names")});
    FAIL() << "a stale index file was attached";
  } catch (const wp::FileError& e) {
    EXPECT_EQ(e.dos_code(), wp::dos::InvalidData);
  }
}

}  // namespace

// Index files: the orders the program's keys give, keeping every attached
// index current, seek, switching the controlling index, and refusing
// damaged or foreign index files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "data/fields.h"
#include "db/index.h"
#include "db/table.h"
#include "platform/cp437.h"
#include "platform/date.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"

namespace fld = app::fld;

namespace fsys = std::filesystem;
using wp::FileError;
using wp::Value;
using wp::db::Table;

namespace {

constexpr const char* kGuestsKey = "UPPER(g_lname + g_fname)";
constexpr const char* kTablesKey = "UPPER(g_tblid + g_lname + g_fname)";

struct Guest {
  const char* lname;
  const char* fname;
  const char* tblid;
};

class IndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/wp_index_XXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override { fsys::remove_all(dir); }
  std::string p(const std::string& name) const { return dir + "/" + name; }

  std::unique_ptr<Table> guests(const std::vector<Guest>& rows) {
    wp::db::create_table(p("guests.dbf"),
                         {{fld::G_LNAME, 'C', 10, 0}, {fld::G_FNAME, 'C', 8, 0}, {fld::G_TBLID, 'C', 6, 0}});
    auto t = Table::open(p("guests.dbf"));
    t->set_hide_deleted(true);
    for (const auto& g : rows) add(*t, g);
    return t;
  }
  static void add(Table& t, const Guest& g) {
    t.append_blank();
    t.put(fld::G_LNAME, Value::C(g.lname));
    t.put(fld::G_FNAME, Value::C(g.fname));
    t.put(fld::G_TBLID, Value::C(g.tblid));
  }
  // Record numbers in the controlling order, from the top.
  static std::vector<uint32_t> order_of(Table& t) {
    std::vector<uint32_t> out;
    for (t.go_top(); !t.eof(); t.skip()) out.push_back(t.recno());
    return out;
  }
  static std::vector<uint32_t> reverse_order_of(Table& t) {
    std::vector<uint32_t> out;
    for (t.go_bottom(); !t.bof() && !t.eof(); t.skip(-1)) out.push_back(t.recno());
    return out;
  }
  std::string dir;
};

TEST_F(IndexTest, NamesDifferingOnlyInCaseSortTogether) {
  auto t = guests({{"smith", "Zed", ""}, {"Adams", "Amy", ""}, {"SMITH", "Anna", ""}, {"Smithers", "Al", ""},
                   {"Smith", "bob", ""}});
  t->index_on(kGuestsKey, p("guests"));
  EXPECT_EQ(order_of(*t), (std::vector<uint32_t>{2, 3, 5, 1, 4}));
  EXPECT_EQ(reverse_order_of(*t), (std::vector<uint32_t>{4, 1, 5, 3, 2}));
}

TEST_F(IndexTest, NoneSortsAmongTheNs) {
  auto t = guests({{"A", "", "T2"}, {"B", "", "NONE"}, {"C", "", "MAIN"}, {"D", "", "ZETA"}, {"E", "", "none"},
                   {"F", "", "NORTH"}, {"G", "", "NEAR"}});
  t->index_on(kTablesKey, p("tables"));
  // MAIN, NEAR, NONE (B, E), NORTH, T2, ZETA
  EXPECT_EQ(order_of(*t), (std::vector<uint32_t>{3, 7, 2, 5, 6, 1, 4}));
}

TEST_F(IndexTest, DatesSortChronologicallyWithTheBlankDateFirst) {
  wp::db::create_table(p("dates.dbf"), {{fld::D_DATE, 'D', 8, 0}, {fld::D_MEMO, 'M', 10, 0}});
  auto t = Table::open(p("dates.dbf"));
  const int32_t days[] = {wp::date::from_ymd(2025, 1, 5), wp::date::from_ymd(2024, 12, 31), 0,
                          wp::date::from_ymd(1999, 6, 1), wp::date::from_ymd(2024, 2, 1),
                          wp::date::from_ymd(2024, 11, 30)};
  for (int32_t d : days) {
    t->append_blank();
    t->put(fld::D_DATE, Value::D(d));
  }
  t->index_on("d_date", p("dates"));
  EXPECT_EQ(order_of(*t), (std::vector<uint32_t>{3, 4, 5, 6, 2, 1}));
  EXPECT_TRUE(t->seek("2024"));
  EXPECT_EQ(t->recno(), 5u);
  EXPECT_TRUE(t->seek(wp::date::dtos(days[1])));
  EXPECT_EQ(t->recno(), 2u);
}

TEST_F(IndexTest, NumbersSortNumerically) {
  wp::db::create_table(p("n.dbf"), {{"V", 'N', 8, 2}});
  auto t = Table::open(p("n.dbf"));
  for (double v : {10.0, -2.5, 0.0, 9.99, -100.0, 2.0}) {
    t->append_blank();
    t->put("V", Value::N(v));
  }
  t->index_on("V", p("n"));
  EXPECT_EQ(order_of(*t), (std::vector<uint32_t>{5, 2, 3, 6, 4, 1}));
  EXPECT_TRUE(t->seek("9.99"));
  EXPECT_EQ(t->recno(), 4u);
  EXPECT_FALSE(t->seek("9.98"));
}

TEST_F(IndexTest, EveryAttachedIndexFollowsAppendReplaceAndDelete) {
  auto t = guests({{"Brown", "Al", "T1"}, {"Young", "Bo", "T0"}});
  t->index_on(kGuestsKey, p("guests"));
  t->index_on(kTablesKey, p("tables"));
  t->set_index({p("guests"), p("tables")});
  ASSERT_EQ(t->index_count(), 2u);
  add(*t, {"Adams", "Cy", "T9"});  // record 3
  EXPECT_EQ(order_of(*t), (std::vector<uint32_t>{3, 1, 2}));
  t->set_order(2);
  EXPECT_EQ(order_of(*t), (std::vector<uint32_t>{2, 1, 3}));
  t->go_to(2);
  t->put(fld::G_TBLID, Value::C("T5"));
  t->put(fld::G_LNAME, Value::C("Aaron"));
  EXPECT_EQ(order_of(*t), (std::vector<uint32_t>{1, 2, 3}));
  t->set_order(1);
  EXPECT_EQ(order_of(*t), (std::vector<uint32_t>{2, 3, 1}));
  t->go_to(3);
  t->mark_deleted();
  EXPECT_EQ(order_of(*t), (std::vector<uint32_t>{2, 1}));
  // The files written on close hold the same orders.
  t->close_indexes();
  t->set_index({p("tables"), p("guests")});
  EXPECT_EQ(order_of(*t), (std::vector<uint32_t>{1, 2}));
  t->set_hide_deleted(false);
  t->set_order(2);
  EXPECT_EQ(order_of(*t), (std::vector<uint32_t>{2, 3, 1})) << "deleted records stay in the index";
  t->pack();
  EXPECT_EQ(order_of(*t), (std::vector<uint32_t>{2, 1}));
  t->close();
  auto again = Table::open(p("guests.dbf"));
  again->set_index({p("guests"), p("tables")});
  EXPECT_EQ(order_of(*again), (std::vector<uint32_t>{2, 1}));
}

// A record being added or changed has its entries moved once, when the
// table next moves or an index is read: every way of reading an order
// right after the puts sees the record at its new place.
TEST_F(IndexTest, ChangedRecordIsInPlaceForWhateverComesNext) {
  struct Case {
    const char* what;
    std::function<std::vector<std::string>(Table&)> read;
  };
  auto names = [](Table& t) {
    std::vector<std::string> out;
    for (t.go_top(); !t.eof(); t.skip()) out.push_back(wp::trim_right(t.get(fld::G_LNAME).str));
    return out;
  };
  const std::vector<Case> cases = {
      {"walk from the top", [&](Table& t) { return names(t); }},
      {"walk from the bottom",
       [](Table& t) {
         std::vector<std::string> out;
         for (t.go_bottom(); !t.bof() && !t.eof(); t.skip(-1))
           out.insert(out.begin(), wp::trim_right(t.get(fld::G_LNAME).str));
         return out;
       }},
      {"skip from the record",
       [](Table& t) {
         t.skip(1);
         std::vector<std::string> out{t.eof() ? "<eof>" : wp::trim_right(t.get(fld::G_LNAME).str)};
         t.skip(-2);
         out.push_back(t.bof() ? "<bof>" : wp::trim_right(t.get(fld::G_LNAME).str));
         return out;
       }},
      {"seek",
       [](Table& t) {
         bool hit = t.seek("MILLER");
         return std::vector<std::string>{hit ? wp::trim_right(t.get(fld::G_FNAME).str) : "<none>"};
       }},
      {"other order", [&](Table& t) {
         t.set_order(2);
         return names(t);
       }},
      {"index files", [&](Table& t) {
         t.close_indexes();
         t.set_index({p("guests"), p("tables")});
         return names(t);
       }},
      {"copy", [&](Table& t) {
         t.copy_to(p("copy.dbf"));
         auto c = Table::open(p("copy.dbf"));
         std::vector<std::string> out;
         for (c->go_top(); !c->eof(); c->skip()) out.push_back(wp::trim_right(c->get(fld::G_LNAME).str));
         return out;
       }},
  };
  const std::vector<std::vector<std::string>> want = {
      {"Adams", "Miller", "Young"}, {"Adams", "Miller", "Young"}, {"Young", "Adams"}, {"Max"},
      {"Young", "Miller", "Adams"}, {"Adams", "Miller", "Young"}, {"Adams", "Miller", "Young"}};
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    fsys::remove(p("copy.dbf"));
    auto t = guests({{"Young", "Bo", "T1"}, {"Adams", "Cy", "T9"}});
    t->index_on(kGuestsKey, p("guests"));
    t->index_on(kTablesKey, p("tables"));
    t->set_index({p("guests"), p("tables")});
    // Appended blank, then the fields one by one (as a form writes them).
    add(*t, {"Miller", "Max", "T5"});
    EXPECT_EQ(cases[i].read(*t), want[i]);
    // A change of a record already in place, on its way back to the top.
    t->set_order(1);
    t->go_to(3);
    t->put(fld::G_LNAME, Value::C("Aaron"));
    t->put(fld::G_TBLID, Value::C("T0"));
    EXPECT_EQ(names(*t), (std::vector<std::string>{"Aaron", "Adams", "Young"}));
    t->set_order(2);
    EXPECT_EQ(names(*t), (std::vector<std::string>{"Aaron", "Young", "Adams"}));
    t->close();
  }
}

// Thousands of records added in random order and changed, past the size of
// one block of the in-memory index: the walk, the reverse walk and seeks
// agree with a sorted copy of the keys.
TEST_F(IndexTest, LargeIndexStaysSortedThroughAddsChangesAndDeletes) {
  auto t = guests({});
  t->index_on(kGuestsKey, p("guests"));
  std::vector<std::string> keys;
  uint32_t seed = 7;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  auto name = [&] { return "N" + std::to_string(next() % 100000); };
  for (int i = 0; i < 3000; ++i) add(*t, {name().c_str(), "F", "T"});
  for (uint32_t r = 1; r <= 3000; r += 7) {
    t->go_to(r);
    t->put(fld::G_LNAME, Value::C(name()));
  }
  for (uint32_t r = 5; r <= 3000; r += 11) {
    t->go_to(r);
    t->mark_deleted();
  }
  t->set_hide_deleted(false);
  for (uint32_t r = 1; r <= t->reccount(); ++r) {
    t->go_to(r);
    keys.push_back(wp::cp437::upper(t->get(fld::G_LNAME).str + t->get(fld::G_FNAME).str));
  }
  std::vector<std::string> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> walked, back;
  for (t->go_top(); !t->eof(); t->skip())
    walked.push_back(wp::cp437::upper(t->get(fld::G_LNAME).str + t->get(fld::G_FNAME).str));
  for (t->go_bottom(); !t->bof() && !t->eof(); t->skip(-1))
    back.insert(back.begin(), wp::cp437::upper(t->get(fld::G_LNAME).str + t->get(fld::G_FNAME).str));
  EXPECT_EQ(walked, sorted);
  EXPECT_EQ(back, sorted);
  for (size_t i = 0; i < sorted.size(); i += 97) {
    ASSERT_TRUE(t->seek(sorted[i])) << sorted[i];
    EXPECT_EQ(wp::cp437::upper(t->get(fld::G_LNAME).str + t->get(fld::G_FNAME).str), sorted[i]);
  }
  t->set_hide_deleted(true);
  size_t live = 0;
  for (t->go_top(); !t->eof(); t->skip()) ++live;
  EXPECT_EQ(live, t->reccount() - t->deleted_count());
  // The file written on close holds the same order.
  t->close_indexes();
  auto c = wp::db::idx::decode(wp::fs::read_all(p("guests.idx")), "guests.idx");
  std::vector<std::string> in_file;
  for (const auto& e : c.entries) in_file.push_back(e.key);
  EXPECT_EQ(in_file, sorted);
}

TEST_F(IndexTest, SetOrderKeepsTheCurrentRecord) {
  auto t = guests({{"C", "", "T1"}, {"A", "", "T3"}, {"B", "", "T2"}});
  t->index_on(kTablesKey, p("tables"));
  t->index_on(kGuestsKey, p("guests"));
  t->set_index({p("guests"), p("tables")});
  t->go_to(2);  // A / T3: first by name, last by table
  t->set_order(2);
  EXPECT_EQ(t->recno(), 2u);
  t->skip();
  EXPECT_TRUE(t->eof());
  t->go_to(3);
  t->set_order(0);
  t->skip();
  EXPECT_TRUE(t->eof()) << "natural order";
  EXPECT_EQ(t->order(), 0);
  EXPECT_EQ(t->index_key(1), kGuestsKey);
  EXPECT_THROW(t->set_order(3), FileError);
}

TEST_F(IndexTest, SeekFindsTheFirstLiveRecordWithThePrefix) {
  auto t = guests({{"Smith", "Bo", ""}, {"Smith", "Al", ""}, {"Smithers", "Cy", ""}, {"Jones", "Di", ""}});
  t->index_on(kGuestsKey, p("guests"));
  EXPECT_TRUE(t->seek("SMITH"));
  EXPECT_TRUE(t->found());
  EXPECT_EQ(t->recno(), 2u);
  t->mark_deleted();
  EXPECT_TRUE(t->seek("SMITH "));
  EXPECT_EQ(t->recno(), 1u) << "deleted record skipped, blank after the name kept";
  EXPECT_FALSE(t->seek("smith")) << "keys are stored upper case";
  EXPECT_TRUE(t->eof());
  EXPECT_FALSE(t->found());
  EXPECT_TRUE(t->seek("SMITHERS"));
  EXPECT_EQ(t->recno(), 3u);
  t->set_order(0);
  EXPECT_THROW(t->seek("X"), FileError);
}

// Opening of a later run attaches the files; the first opening rebuilds
// them, whatever state they were left in.
TEST_F(IndexTest, StaleOrMissingIndexIsRefusedAndRebuilt) {
  auto t = guests({{"B", "", ""}, {"A", "", ""}});
  t->index_on(kGuestsKey, p("guests"));
  t->close_indexes();
  add(*t, {"0", "", ""});  // the file knows nothing of this record
  try {
    t->set_index({p("guests")});
    ADD_FAILURE() << "stale index attached";
  } catch (const FileError& e) {
    EXPECT_EQ(e.dos_code(), 13);
    EXPECT_EQ(e.file(), p("guests.idx"));
  }
  t->index_on(kGuestsKey, p("guests"));
  EXPECT_EQ(order_of(*t), (std::vector<uint32_t>{3, 2, 1}));
  try {
    t->set_index({p("missing")});
    ADD_FAILURE();
  } catch (const FileError& e) {
    EXPECT_EQ(e.dos_code(), 2);
    EXPECT_EQ(e.file(), p("missing.idx"));
  }
  t->index_on(kGuestsKey, p("MISSING"));
  EXPECT_TRUE(fsys::exists(p("MISSING.idx")));
  t->set_index({p("missing")});  // matched ignoring case
  EXPECT_EQ(order_of(*t), (std::vector<uint32_t>{3, 2, 1}));
}

TEST_F(IndexTest, DamagedOrForeignIndexFilesAreRefused) {
  auto t = guests({{"B", "x", ""}, {"A", "y", ""}, {"C", "z", ""}});
  t->index_on(kGuestsKey, p("guests"));
  t->close_indexes();
  // Another table with the same number of records.
  {
    wp::db::create_table(p("other.dbf"), {{fld::G_LNAME, 'C', 10, 0}, {fld::G_FNAME, 'C', 8, 0}});
    auto o = Table::open(p("other.dbf"));
    for (const char* n : {"Q", "R", "S"}) {
      o->append_blank();
      o->put(fld::G_LNAME, Value::C(n));
    }
    o->index_on(kGuestsKey, p("foreign"));
    o->index_on(fld::G_FNAME, p("otherkey"));  // a field this table has, other keys
  }
  const std::string good = wp::fs::read_all(p("guests.idx"));
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(p(name), std::ios::binary | std::ios::trunc) << bytes;
  };
  std::string flipped = good;
  flipped[flipped.size() / 2] ^= 0x20;
  std::string bad_crc = good;
  bad_crc.back() ^= 1;
  write("flipped.idx", flipped);
  write("short.idx", good.substr(0, good.size() - 7));
  write("crc.idx", bad_crc);
  write("empty.idx", "");
  write("text.idx", "this is not an index at all, just some text\n");
  for (const char* name : {"flipped", "short", "crc", "empty", "text", "foreign", "otherkey"}) {
    try {
      t->set_index({p(name)});
      ADD_FAILURE() << name << " attached";
    } catch (const FileError& e) {
      EXPECT_EQ(e.dos_code(), 13) << name;
      EXPECT_EQ(e.file(), p(std::string(name) + ".idx")) << name;
    }
  }
  t->set_index({p("guests")});
  EXPECT_EQ(order_of(*t), (std::vector<uint32_t>{2, 1, 3}));
}

// Keys of text fields joined by + are taken from the record bytes without
// the evaluator; every such key, built or kept current through appends and
// replaces, must be the bytes the evaluator gives (code page 437 accented
// letters included), and other keys keep going through the evaluator.
TEST_F(IndexTest, EveryKeyInTheFileIsTheEvaluatorsKey) {
  auto t = guests({{"m\x81ller", "j\x84rg", "T1"}, {"Adams", "amy", ""}, {"\x87" "a", "Zoe", "NONE"}});
  const char* keys[] = {kGuestsKey, kTablesKey, "g_fname + g_lname", "UPPER(g_tblid)", "g_lname - g_fname",
                        "UPPER(TRIM(g_lname) + g_fname)"};
  int n = 0;
  for (const char* key : keys) {
    std::string base = p("k" + std::to_string(n++));
    t->index_on(key, base);
    t->set_index({base});
    add(*t, {"\x94rn", "b\x81" "b", "T9"});
    t->go_top();
    t->put(fld::G_FNAME, Value::C("\x82mile"));
    t->close_indexes();
    auto c = wp::db::idx::decode(wp::fs::read_all(base + ".idx"), base);
    ASSERT_EQ(c.entries.size(), t->reccount()) << key;
    for (const auto& e : c.entries) {
      t->go_to(e.recno);
      EXPECT_EQ(e.key, wp::db::idx::encode_key(t->eval(key))) << key << " record " << e.recno;
    }
  }
}

// An index rebuilt from an unchanged table keeps the file it has (no
// rewrite); any change, or anything but a plain file with those bytes at
// the name, gets the file written anew.
TEST_F(IndexTest, UnchangedIndexFileIsKeptAndAChangedOneRewritten) {
  auto t = guests({{"Smith", "Anna", "T1"}, {"Adams", "Amy", "T2"}});
  auto inode = [&](const std::string& f) {
    struct stat st {};
    EXPECT_EQ(::lstat(p(f).c_str(), &st), 0) << f;
    return st.st_ino;
  };
  t->index_on(kGuestsKey, p("guests"));
  std::string first = wp::fs::read_all(p("guests.idx"));
  auto before = inode("guests.idx");
  t->index_on(kGuestsKey, p("guests"));
  EXPECT_EQ(inode("guests.idx"), before);
  EXPECT_EQ(wp::fs::read_all(p("guests.idx")), first);

  // An added record reaches the file when the indexes are closed, not on
  // every flush.
  add(*t, {"Brown", "Bo", "T3"});
  t->flush();
  EXPECT_EQ(inode("guests.idx"), before);
  EXPECT_EQ(wp::fs::read_all(p("guests.idx")), first);
  t->close_indexes();
  EXPECT_NE(inode("guests.idx"), before);
  auto c = wp::db::idx::decode(wp::fs::read_all(p("guests.idx")), "guests.idx");
  EXPECT_EQ(c.entries.size(), 3u);

  // A link planted at the name, even to a file with the very bytes, is
  // replaced by a file of its own.
  t->index_on(kTablesKey, p("tables"));
  fsys::rename(p("tables.idx"), p("elsewhere.idx"));
  fsys::create_symlink(p("elsewhere.idx"), p("tables.idx"));
  t->index_on(kTablesKey, p("tables"));
  EXPECT_FALSE(fsys::is_symlink(p("tables.idx")));
  EXPECT_EQ(wp::fs::read_all(p("tables.idx")), wp::fs::read_all(p("elsewhere.idx")));
}

TEST(IndexFormat, DecodeRejectsEveryTruncationAndRoundTrips) {
  const wp::db::idx::EntryList set = {{"ALPHA", 2}, {"ALPHA", 3}, {"BETA", 1}};
  std::string bytes = wp::db::idx::encode("UPPER(x)", 'C', 3, set);
  auto c = wp::db::idx::decode(bytes, "f.idx");
  EXPECT_EQ(c.key_text, "UPPER(x)");
  EXPECT_EQ(c.table_count, 3u);
  ASSERT_EQ(c.entries.size(), 3u);
  EXPECT_EQ(c.entries[0], (wp::db::idx::Entry{"ALPHA", 2}));
  for (size_t n = 0; n < bytes.size(); ++n)
    EXPECT_THROW(wp::db::idx::decode(bytes.substr(0, n), "f.idx"), FileError) << n;
  EXPECT_EQ(wp::db::idx::crc32("123456789"), 0xCBF43926u);
}

}  // namespace

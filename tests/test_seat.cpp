// Seating done for the user: the planner on generated lists, and `wedding
// seat` on a data folder (the plan written whole, a second run changing
// nothing, the keep-apart file, the refusals).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app_fixture.h"
#include "cli/commands.h"
#include "data/fields.h"
#include "data/steps.h"
#include "kill_lib.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "seating/autoseat.h"

namespace fld = app::fld;
using app::seating::Household;
using app::seating::SeatTable;

namespace {

// n households of one to four persons (most of one or two), families of
// up to four households sharing a last name, both sides; `seated` of them
// already at a table.
std::vector<Household> households(int n, unsigned seed = 7) {
  std::vector<Household> out;
  // The sequence depends on the seed alone, and unsigned arithmetic wraps without undefined
  // behaviour, so a failing list can be generated again exactly.
  unsigned x = seed;
  auto next = [&] {
    x = x * 1103515245u + 12345u;
    // Bits 16 to 30 are used because the low bits of such a generator repeat after very short
    // periods, which would show in the % 4 and % 2 below.
    return (x >> 16) & 0x7fff;
  };
  // left counts the households still to come in the current family; at 0 a new family starts, with
  // a new name and one side drawn for all its households.
  int family = 0, left = 0;
  char side = 'B';
  for (int i = 0; i < n; ++i) {
    if (left == 0) {
      ++family;
      left = 1 + static_cast<int>(next() % 4);
      side = next() % 2 ? 'B' : 'G';
    }
    --left;
    Household h;
    h.last_name = "FAMILY" + std::to_string(family);
    h.side = side;
    const unsigned r = next() % 10;
    // r runs from 0 to 9: 0 to 5 give one person, 6 to 8 two, 9 three. No household is empty, so
    // the planner has someone to seat in each.
    h.persons = r < 6 ? 1 : r < 9 ? 2 : 3;
    out.push_back(h);
  }
  return out;
}

int persons_of(const std::vector<Household>& h) {
  int n = 0;
  for (const auto& x : h) n += x.persons;
  return n;
}

TEST(SeatPlanner, EveryHouseholdSeatedNoTableOverKeepApartHeld) {
  for (int n : {150, 1000}) {
    SCOPED_TRACE(n);
    auto h = households(n);
    // Rounded up to whole tables of ten, plus two spare: 241 persons give 250 / 10 = 25, then 27
    // tables.
    const int tables_needed = (persons_of(h) + 9) / 10 + 2;
    std::vector<SeatTable> t;
    for (int i = 0; i < tables_needed; ++i) t.push_back({"T" + std::to_string(i + 1), 10});
    // The pairs are indexes into h, so each must stay below the smaller list's 150.
    std::vector<std::pair<int, int>> apart = {{0, 1}, {2, 3}, {5, 40}, {10, 11}};
    auto plan = app::seating::plan_seating(h, t, apart);
    EXPECT_TRUE(plan.nowhere.empty());
    EXPECT_EQ(static_cast<int>(plan.placed.size()), n);
    auto q = app::seating::plan_quality(h, t, apart, plan.table);
    EXPECT_EQ(q.over, 0);
    EXPECT_EQ(q.apart_broken, 0);
    // A perfect plan is not demanded: two tables above the floor, and two mixed in the next check,
    // are tolerated.
    EXPECT_LE(q.tables_used, q.tables_floor + 2);
    EXPECT_LE(q.sides_mixed, 2);
  }
}

TEST(SeatPlanner, FamiliesTogetherSeatedStayAndWhatFitsNowhereIsSaid) {
  // The sizes leave one answer. SEATED takes 4 of table B's 6 seats, so the Smiths (3 + 2) fit
  // only at A, which then has 1 seat left, and JONES (2) fills B exactly. The second Smith differs
  // in case and has a trailing blank, so the names must match in spite of both.
  std::vector<Household> h = {
      {"SMITH", 'B', 3, -1}, {"JONES", 'G', 2, -1}, {"smith ", 'B', 2, -1},  // one family with SMITH
      {"BIG", 'B', 7, -1},                                                   // fits no table
      {"SEATED", 'G', 4, 1},                                                 // stays at table 1
      {"NONE", 'B', 0, -1},                                                  // no one to seat
  };
  std::vector<SeatTable> t = {{"A", 6}, {"B", 6}};
  auto plan = app::seating::plan_seating(h, t, {});
  EXPECT_EQ(plan.table[0], plan.table[2]) << "the Smiths together";
  EXPECT_EQ(plan.table[4], 1);
  EXPECT_EQ(plan.nowhere, std::vector<int>{3});
  // An empty household keeps -1 but is not listed in nowhere, which holds index 3 alone.
  EXPECT_EQ(plan.table[5], -1);
  EXPECT_EQ(plan.table[1], 1) << "the groom's side with the groom's";
  auto q = app::seating::plan_quality(h, t, {}, plan.table);
  EXPECT_EQ(q.over, 0);
  EXPECT_EQ(q.families_split, 0);
  // Kept apart, the family gives way.
  auto apart = app::seating::plan_seating(h, t, {{0, 2}});
  // The split costs nobody a seat: SMITH (3) fits only at A, since B has 2 free, the other Smith
  // household (2) can take those, and JONES still fits at A.
  EXPECT_NE(apart.table[0], apart.table[2]);
}

// --- wedding seat ------------------------------------------------------------

struct SeatFolder {
  fixture::TempDir dir;
  // Fills the folder with guests who all start at table NONE and with tables T1, T2 and so on, all
  // of the same size. The generator's names and sides are kept, but its person counts are replaced
  // so that the total is known.
  SeatFolder(int n_households, int n_tables, int seats) {
    fixture::make_empty_tables(dir.path());
    auto g = wp::db::Table::open(dir.file("guests.dbf"));
    // One person a household but every 19th (two): 158 persons for 150.
    auto h = households(n_households, 11);
    for (size_t i = 0; i < h.size(); ++i) h[i].persons = i % 19 == 0 ? 2 : 1;
    // The number makes each formal name unique, which the keep-apart file and the map in ids()
    // rely on.
    for (size_t i = 0; i < h.size(); ++i)
      g->append_record({{fld::G_LNAME, wp::Value::C(h[i].last_name)},
                        {fld::G_FNAME, wp::Value::C("GUEST " + std::to_string(i))},
                        {fld::G_AFFIL, wp::Value::C(std::string(1, h[i].side))},
                        {fld::G_NUMBER, wp::Value::N(h[i].persons)},
                        {fld::G_TBLID, wp::Value::C("NONE")}});
    g->close();
    auto t = wp::db::Table::open(dir.file("rtables.dbf"));
    for (int i = 0; i < n_tables; ++i)
      t->append_record(
          {{fld::T_ID, wp::Value::C("T" + std::to_string(i + 1))}, {fld::T_SEATS, wp::Value::N(seats)}});
    t->close();
  }
  // Runs the command inside the test process. args is a copy, so the caller's list does not gain
  // the "seat" word; out and err are overwritten, not appended to, and may be null.
  int run(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
    std::ostringstream o, e;
    cli::Io io{dir.path(), o, e};
    args.insert(args.begin(), "seat");
    int st = cli::dispatch(args, io);
    if (out) *out = o.str();
    if (err) *err = e.str();
    return st;
  }
  // G_TBLID of every guest, by formal name; persons by table.
  std::map<std::string, std::string> ids() const {
    auto t = wp::db::Table::open(dir.file("guests.dbf"), false);
    std::map<std::string, std::string> out;
    for (t->go_top(); !t->eof(); t->skip(1))
      out[wp::trim_right(t->get(fld::G_FNAME).str)] = wp::trim_right(t->get(fld::G_TBLID).str);
    return out;
  }
  // Adds up persons, not guest records; guests without a table are summed under NONE.
  std::map<std::string, int> persons_by_table() const {
    auto t = wp::db::Table::open(dir.file("guests.dbf"), false);
    std::map<std::string, int> out;
    for (t->go_top(); !t->eof(); t->skip(1))
      out[wp::trim_right(t->get(fld::G_TBLID).str)] += static_cast<int>(t->get(fld::G_NUMBER).num);
    return out;
  }
};

TEST(SeatCommand, OneHundredFiftyHouseholdsAtSixteenTablesOfTenAndASecondRunChangesNothing) {
  // The fit is tight: guests 0, 19, 38 and so on to 133 count two, making 158 persons for 160
  // seats.
  SeatFolder f(150, 16, 10);
  {
    std::ofstream apart(f.dir.file("apart.csv"));
    // The lines also cover a quoted name and one in lower case, which must still find GUEST 10.
    apart << "GUEST 0,GUEST 1\n\"GUEST 2\",GUEST 3\nguest 10,GUEST 11\n";
  }
  // The whole file is compared byte by byte, so a change outside the guest fields would show too.
  const std::string before = wp::fs::read_all(f.dir.file("guests.dbf"));
  std::string out, err;
  ASSERT_EQ(f.run({"--dry-run", "--keep-apart", "apart.csv"}, &out, &err), cli::Done) << err;
  EXPECT_NE(out.find("would place 150 households"), std::string::npos) << out;
  EXPECT_EQ(wp::fs::read_all(f.dir.file("guests.dbf")), before) << "a dry run writes nothing";

  ASSERT_EQ(f.run({"--keep-apart", "apart.csv"}, &out, &err), cli::Done) << err;
  EXPECT_NE(out.find("placed 150 households"), std::string::npos) << out;
  EXPECT_EQ(out.find("fits nowhere"), std::string::npos) << out;
  auto ids = f.ids();
  // This also keeps NONE out of the per-table sums checked next.
  for (const auto& [name, id] : ids) EXPECT_NE(id, "NONE") << name;
  for (const auto& [table, n] : f.persons_by_table()) EXPECT_LE(n, 10) << table;
  EXPECT_NE(ids["GUEST 0"], ids["GUEST 1"]);
  EXPECT_NE(ids["GUEST 2"], ids["GUEST 3"]);
  EXPECT_NE(ids["GUEST 10"], ids["GUEST 11"]);
  EXPECT_FALSE(std::filesystem::exists(f.dir.file(".import-staging")));

  const std::string seated = wp::fs::read_all(f.dir.file("guests.dbf"));
  // Every guest now has a table, so there is nobody left to place.
  ASSERT_EQ(f.run({"--keep-apart", "apart.csv"}, &out, &err), cli::Done) << err;
  EXPECT_NE(out.find("placed 0 households"), std::string::npos) << out;
  EXPECT_EQ(wp::fs::read_all(f.dir.file("guests.dbf")), seated) << "the second run changes nothing";
}

TEST(SeatCommand, RefusalsAndBadInput) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* apart;  // the keep-apart file's text, or nullptr for none
    int status;
    const char* err_has;
  };
  const Case cases[] = {
      {"a word", {"guests"}, nullptr, cli::Refused, "usage: wedding seat"},
      {"unknown name",
       {"--keep-apart", "apart.csv"},
       "GUEST 0,NOBODY AT ALL\n",
       cli::BadData,
       "no guest has the formal name NOBODY AT ALL"},
      {"one name", {"--keep-apart", "apart.csv"}, "GUEST 0\n", cli::BadData, "two formal names are needed"},
      {"missing file", {"--keep-apart", "none.csv"}, nullptr, cli::BadData, "none.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so one case's apart.csv cannot reach the next; "missing file"
    // depends on that.
    SeatFolder f(10, 2, 10);
    // The stream is a temporary, closed at the end of this statement and so written out before the
    // command reads it.
    if (c.apart) std::ofstream(f.dir.file("apart.csv")) << c.apart;
    const std::string before = wp::fs::read_all(f.dir.file("guests.dbf"));
    std::string err;
    EXPECT_EQ(f.run(c.args, nullptr, &err), c.status);
    EXPECT_NE(err.find(c.err_has), std::string::npos) << err;
    EXPECT_EQ(wp::fs::read_all(f.dir.file("guests.dbf")), before);
  }
  // No table with seats; the folder in use by the planner.
  SeatFolder none(10, 0, 10);
  std::string err;
  EXPECT_EQ(none.run({}, nullptr, &err), cli::BadData);
  EXPECT_NE(err.find("no reception table has seats"), std::string::npos) << err;
  SeatFolder busy(10, 2, 10);
  // held must stay in scope until the run below is over, as it owns the lock. The command runs in
  // this same process and must be refused all the same.
  auto held = wp::fs::FolderLock::acquire(busy.dir.path(), wp::fs::FolderLock::Mode::Exclusive);
  ASSERT_TRUE(held);
  EXPECT_EQ(busy.run({}, nullptr, &err), cli::Refused);
}

// Killed at any write, `wedding seat` leaves the guest table as it was or,
// once what it left is settled (the next start or command), with the whole
// plan: never a part of it.
TEST(SeatCommand, KilledAtAnyWriteTheGuestsAreAllAsBeforeOrAllSeated) {
  // The plan of an undisturbed run, used as the yardstick below; this needs the planner to give
  // the same plan for the same folder each time.
  std::map<std::string, std::string> whole;
  {
    SeatFolder f(20, 4, 10);
    ASSERT_EQ(f.run({}), cli::Done);
    whole = f.ids();
  }
  bool finished = false;
  // Each round moves the kill one write further, until the command gets through. The limit of 400
  // keeps the loop from running for ever.
  for (int n = 1; !finished && n < 400; ++n) {
    SCOPED_TRACE(n);
    // Each round starts from an unseated folder, so nothing left by an earlier kill can help or
    // hinder this one.
    SeatFolder f(20, 4, 10);
    const auto before = f.ids();
    finished = killer::run_killed_at(n, [&] {
      std::ostringstream o, e;
      cli::Io io{f.dir.path(), o, e};
      // A failure status is thrown, so that a command that merely gave up does not pass for one
      // that completed.
      if (cli::dispatch({"seat"}, io) != cli::Done) throw std::runtime_error(e.str());
    });
    // Must come before the guests are read: a kill may leave a plan half carried out, and the
    // promise holds only once that is settled.
    app::settle_import(f.dir.path());
    const auto after = f.ids();
    EXPECT_TRUE(after == before || after == whole) << "a part of the plan was written";
  }
  // Without this, a command still being killed at write 399 would pass although its later writes
  // were never tried.
  EXPECT_TRUE(finished);
}

}  // namespace

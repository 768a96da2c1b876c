// Steps that write more than one thing, killed at every moment: a party
// add, edit and deletion leave member and guest copy in step after the
// next start; an add form killed while open leaves no blank record; the
// temporaries of a step that died are gone after a start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "app_fixture.h"
#include "costs/costs.h"
#include "data/fields.h"
#include "data/steps.h"
#include "dates/dates.h"
#include "guests/guests.h"
#include "kill_lib.h"
#include "labels/custom.h"
#include "platform/files.h"
#include "shell/shell.h"
#include "wparty/wparty.h"

namespace fld = app::fld;

namespace {

using fixture::AppFixture;
namespace key = wp::key;
namespace fsys = std::filesystem;

const char* const kShared[] = {fld::G_LNAME, fld::G_FNAME, fld::G_INAME, fld::G_STREET, fld::G_CITY,
                               fld::G_STATE, fld::G_ZIP,   fld::G_PHONE, fld::GA_PHONE};

// The live records of a table as stored (fields only), in record order.
std::vector<std::string> live(const std::string& path) {
  auto t = wp::db::Table::open(path, false);
  t->set_hide_deleted(false);
  std::vector<std::string> out;
  for (uint32_t r = 1; r <= t->reccount(); ++r) {
    t->go_to(r);
    if (!t->deleted()) out.push_back(app::fields_of(t->record_bytes()));
  }
  return out;
}

using Row = std::map<std::string, std::string>;
std::vector<Row> rows(const std::string& path) {
  auto t = wp::db::Table::open(path, false);
  t->set_hide_deleted(true);
  std::vector<Row> out;
  for (t->go_top(); !t->eof(); t->skip(1)) {
    Row r;
    for (const auto& f : t->fields())
      if (f.type == 'C') r[f.name] = wp::trim_right(t->get(f.name).str);
    out.push_back(r);
  }
  return out;
}

struct State {
  std::vector<std::string> members, guests;
  bool operator==(const State&) const = default;
};

// A fresh start on the folder (the recovery runs), then the tables as
// stored; the journal of steps is gone.
State after_restart(AppFixture& f) {
  f.be.clear_script();
  app::App again(f.be, f.dir.path());
  app::prepare_run(again);
  again.db().close_all();
  EXPECT_FALSE(fsys::exists(f.dir.file(app::kStepsFile)));
  return {live(f.dir.file("wparty.dbf")), live(f.dir.file("guests.dbf"))};
}

void add_member(AppFixture& f, const std::string& lname, const std::string& fname, const std::string& city) {
  auto t = wp::db::Table::open(f.dir.file("wparty.dbf"));
  t->append_record({{fld::G_LNAME, wp::Value::C(lname)},
                    {fld::G_FNAME, wp::Value::C(fname)},
                    {fld::G_CITY, wp::Value::C(city)},
                    {fld::G_FUNC, wp::Value::C("USHER")},
                    {fld::G_PHONE, wp::Value::C("(000)000-0000")},
                    {fld::GA_PHONE, wp::Value::C("(000)000-0000")}});
}

void add_guest(AppFixture& f, const std::string& lname, const std::string& fname, const std::string& city) {
  auto t = wp::db::Table::open(f.dir.file("guests.dbf"));
  t->append_record({{fld::G_LNAME, wp::Value::C(lname)},
                    {fld::G_FNAME, wp::Value::C(fname)},
                    {fld::G_CITY, wp::Value::C(city)},
                    {fld::G_NUMBER, wp::Value::N(1)},
                    {fld::G_TBLID, wp::Value::C("NONE")},
                    {fld::G_S_GDESC, wp::Value::C("NONE")},
                    {fld::G_W_GDESC, wp::Value::C("NONE")},
                    {fld::G_PHONE, wp::Value::C("(000)000-0000")},
                    {fld::GA_PHONE, wp::Value::C("(000)000-0000")}});
}

// Marks a guest deleted, as an earlier deletion left it (the next pack
// removes it and renumbers the guests after it).
void delete_guest(AppFixture& f, uint32_t recno) {
  auto g = wp::db::Table::open(f.dir.file("guests.dbf"));
  g->go_to(recno);
  g->mark_deleted();
}

// The files of the folder, to put back before each kill.
std::map<std::string, std::string> snapshot(AppFixture& f) {
  std::map<std::string, std::string> files;
  for (const auto& e : fsys::directory_iterator(f.dir.path()))
    if (e.is_regular_file()) files[e.path().filename().string()] = wp::fs::read_all(e.path().string());
  return files;
}
void put_back(AppFixture& f, const std::map<std::string, std::string>& files) {
  for (const auto& e : fsys::directory_iterator(f.dir.path())) fsys::remove_all(e.path());
  for (const auto& [name, bytes] : files) std::ofstream(f.dir.file(name), std::ios::binary) << bytes;
}

// Run a party step killed at each of its points in turn: after the next
// start the tables are as before the step or as the finished step leaves
// them (`also_ok` may allow more); returns the number of points.
int kill_everywhere(AppFixture& f, const std::function<void(AppFixture&)>& script,
                    const std::function<void(app::App&)>& step,
                    const std::function<bool(const State&)>& also_ok = nullptr) {
  const auto files = snapshot(f);
  const State before{live(f.dir.file("wparty.dbf")), live(f.dir.file("guests.dbf"))};
  // The finished step, once.
  script(f);
  {
    app::App run(f.be, f.dir.path());
    app::prepare_run(run);
    step(run);
    run.db().close_all();
  }
  EXPECT_TRUE(f.be.script_empty());
  const State finished = after_restart(f);
  EXPECT_NE(finished, before) << "the step changes something";
  int n = 1;
  for (;; ++n) {
    put_back(f, files);
    f.be.clear_script();
    script(f);
    bool done = killer::run_killed_at(n, [&] {
      app::App run(f.be, f.dir.path());
      app::prepare_run(run);
      step(run);
      run.db().close_all();
    });
    // A start that has a step to settle is killed at each of its durable
    // steps too (crash points: quicker) before a start that ends.
    const auto killed = snapshot(f);
    f.be.clear_script();
    const bool noted = fsys::exists(f.dir.file(app::kStepsFile));
    for (int m = 1;; ++m) {
      put_back(f, killed);
      bool started = !noted || killer::run_killed_at(
                                   m,
                                   [&] {
                                     app::App again(f.be, f.dir.path());
                                     app::prepare_run(again);
                                   },
                                   false);
      State got = after_restart(f);
      EXPECT_TRUE(got == before || got == finished || (also_ok && also_ok(got)))
          << "killed at point " << n << ", its start at " << m << ": " << got.members.size() << " members, "
          << got.guests.size() << " guests";
      if (started || m > 500) break;
    }
    if (done || n > 2000) break;
  }
  std::printf("%s: %d points\n", ::testing::UnitTest::GetInstance()->current_test_info()->name(), n - 1);
  return n - 1;
}

TEST(PartySteps, AnAddKilledAnywhereLeavesMemberAndCopyInStep) {
  AppFixture f;
  f.app().db().close_all();
  add_guest(f, "JONES", "MS JONES", "BOSTON");
  const std::string jones = live(f.dir.file("guests.dbf")).at(0);
  auto script = [](AppFixture& g) {
    g.be.keys("Smith\rMr John Smith\rJohn\r12 Elm St\rSpringfield\r");
    g.be.key(key::CtrlW).keys("Best man").key(key::CtrlW).key(key::Esc);
  };
  // A member left half typed (something stored, the names not both there)
  // goes, as its form would have dropped it; a member with both names has
  // exactly its copy.
  auto in_step = [&](const State& s) {
    if (s.members.size() != 1) return false;
    auto m = rows(f.dir.file("wparty.dbf")).at(0);
    auto g = rows(f.dir.file("guests.dbf"));
    if (m[fld::G_LNAME].empty() || m[fld::G_FNAME].empty()) return false;
    if (g.size() != 2 || s.guests[0] != jones) return false;
    for (const char* field : kShared)
      if (g[1][field] != m[field]) return false;
    return g[1][fld::G_TBLID] == "NONE" && g[1][fld::G_S_GDESC] == "NONE";
  };
  int points = kill_everywhere(f, script, [](app::App& a) { app::WPARTY_CHE(a, "A"); }, in_step);
  EXPECT_GE(points, 24);
}

TEST(PartySteps, AnEditKilledAnywhereLeavesTheCopyInStepAndOtherGuestsAlone) {
  AppFixture f;
  f.app().db().close_all();
  add_member(f, "SMITH", "MR SMITH", "OLDTOWN");
  add_guest(f, "ADAMS", "MR ADAMS", "DELETED ONE");
  add_guest(f, "SMITH", "MR SMITH", "OLDTOWN");
  add_guest(f, "SMITHSON", "MS SMITHSON", "ELSEWHERE");
  delete_guest(f, 1);  // the copy's pack removes it and renumbers the copy
  auto script = [](AppFixture& g) {
    g.be.keys("\r\r\r\r").key(key::CtrlY).keys("NEWTOWN").key(key::CtrlW).key(key::Esc);
  };
  int points = kill_everywhere(f, script, [](app::App& a) { app::WPARTY_CHE(a, "E"); });
  EXPECT_GE(points, 8);
  // The finished edit: both cities new, Smithson untouched.
  auto g = rows(f.dir.file("guests.dbf"));
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0][fld::G_CITY], "NEWTOWN");
  EXPECT_EQ(g[1][fld::G_CITY], "ELSEWHERE");
}

TEST(PartySteps, ADeletionKilledAnywhereTakesMemberAndCopyTogether) {
  AppFixture f;
  f.app().db().close_all();
  add_member(f, "BROWN", "MR BROWN", "X");
  add_member(f, "SMITH", "MR SMITH", "X");
  add_guest(f, "ADAMS", "MR ADAMS", "DELETED ONE");
  add_guest(f, "BROWN", "MR BROWN", "X");
  add_guest(f, "SMITH", "MR SMITH", "COPY");
  // Named exactly as the member too: the deletion takes the first only.
  add_guest(f, "SMITH", "MR SMITH", "HAND");
  delete_guest(f, 1);
  // The edit list, the member SMITH (second), F2, its entry, Y, Esc, Esc.
  auto script = [](AppFixture& g) {
    g.be.key(key::Down).key(key::Enter).key(key::F2).key(key::Down).key(key::Enter).keys("Y");
    g.be.key(key::Esc).key(key::Esc);
  };
  int points = kill_everywhere(f, script, [](app::App& a) { app::WPARTY_CHE(a, "E"); });
  EXPECT_GE(points, 6);
  auto g = rows(f.dir.file("guests.dbf"));
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0][fld::G_LNAME], "BROWN");
  EXPECT_EQ(g[1][fld::G_CITY], "HAND");
  EXPECT_EQ(rows(f.dir.file("wparty.dbf")).size(), 1u);
}

// A rename killed anywhere, and the start after it killed at each of its
// durable steps too:
// the start after that leaves the member and exactly one copy in step, and
// the other guests as they were.
TEST(PartySteps, ARenameKilledAnywhereAndItsRecoveryKilledAnywhereEndInStep) {
  AppFixture f;
  f.app().db().close_all();
  add_member(f, "SMITH", "MR SMITH", "OLDTOWN");
  add_guest(f, "ADAMS", "MR ADAMS", "DELETED ONE");
  add_guest(f, "SMITH", "MR SMITH", "OLDTOWN");
  add_guest(f, "SMITHSON", "MS SMITHSON", "ELSEWHERE");
  delete_guest(f, 1);
  const auto files = snapshot(f);
  auto in_step = [&](int n, int m) {
    auto members = rows(f.dir.file("wparty.dbf"));
    auto guests = rows(f.dir.file("guests.dbf"));
    ASSERT_EQ(members.size(), 1u) << n << "/" << m;
    ASSERT_EQ(guests.size(), 2u) << n << "/" << m;
    int copies = 0;
    for (const auto& g : guests) {
      if (g.at(fld::G_LNAME) == "SMITHSON") {
        EXPECT_EQ(g.at(fld::G_CITY), "ELSEWHERE") << n << "/" << m;
        continue;
      }
      ++copies;
      for (const char* field : kShared) EXPECT_EQ(g.at(field), members[0].at(field)) << field << " " << n << "/" << m;
    }
    EXPECT_EQ(copies, 1) << n << "/" << m;
  };
  int recoveries = 0;
  for (int n = 1; n < 2000; ++n) {
    put_back(f, files);
    f.be.clear_script();
    f.be.key(key::CtrlY).keys("JONES\r").key(key::CtrlY).keys("MR JONES\r\r\r");
    f.be.key(key::CtrlY).keys("NEWTOWN").key(key::CtrlW).key(key::Esc);
    bool done = killer::run_killed_at(n, [&] {
      app::App run(f.be, f.dir.path());
      app::prepare_run(run);
      app::WPARTY_CHE(run, "E");
      run.db().close_all();
    });
    const auto killed = snapshot(f);
    f.be.clear_script();
    // With no step noted, the start has nothing to settle.
    for (int m = fsys::exists(f.dir.file(app::kStepsFile)) ? 1 : 2000; m <= 2000; ++m) {
      if (m == 2000) {
        after_restart(f);
        in_step(n, 0);
        break;
      }
      put_back(f, killed);
      // At each durable step of the start (crash points: quicker).
      bool recovered = killer::run_killed_at(
          m,
          [&] {
            app::App again(f.be, f.dir.path());
            app::prepare_run(again);
          },
          false);
      after_restart(f);
      in_step(n, m);
      if (recovered) break;
      ++recoveries;
    }
    if (done) break;
  }
  EXPECT_GT(recoveries, 10) << "starts killed while they settled a step";
  auto m = rows(f.dir.file("wparty.dbf"));
  EXPECT_EQ(m.at(0).at(fld::G_LNAME), "JONES");
  EXPECT_EQ(m.at(0).at(fld::G_CITY), "NEWTOWN");
}

// An add form killed while it waits: its record goes at the next start if
// nothing was stored in it; a record saved before stays.
TEST(AddForms, AFormKilledWhileOpenLeavesNoBlankRecord) {
  struct Case {
    const char* name;
    const char* file;
    std::function<void(app::App&)> open;
    std::string saved_keys;  // a record saved before the fresh form ("" none)
    size_t kept;
  };
  const Case cases[] = {
      {"guests", "guests.dbf", [](app::App& a) { app::GUESTS_CHE(a, "A"); }, "", 0},
      {"guests after a save", "guests.dbf", [](app::App& a) { app::GUESTS_CHE(a, "A"); }, "Smith\rMr Smith\x17", 1},
      {"wparty", "wparty.dbf", [](app::App& a) { app::WPARTY_CHE(a, "A"); }, "", 0},
      {"wparty after a save", "wparty.dbf", [](app::App& a) { app::WPARTY_CHE(a, "A"); },
       "Smith\rMr Smith\x17\x17", 1},
      {"costs", "costs.dbf", [](app::App& a) { app::COSTS_CHEC(a, "A"); }, "", 0},
      {"costs after a save", "costs.dbf", [](app::App& a) { app::COSTS_CHEC(a, "A"); }, "Cake\x17notes\x17", 1},
      {"dates", "dates.dbf", [](app::App& a) { app::DATES_CHEC(a, "A"); }, "", 0},
      {"dates after a save", "dates.dbf", [](app::App& a) { app::DATES_CHEC(a, "A"); }, "\rShower\x17", 1},
      {"custom list", "custom.dbf", [](app::App& a) { app::CUSTOM_CHE(a, "A"); }, "", 0},
  };
  for (const Case& c : cases) {
    AppFixture f;
    f.app().db().close_all();
    f.be.keys(c.saved_keys);
    f.be.then([] { ::_exit(42); });  // the (fresh) form waits: killed
    bool finished = killer::run_killed_at(1 << 30, [&] {
      app::App run(f.be, f.dir.path());
      app::prepare_run(run);
      c.open(run);
    });
    EXPECT_FALSE(finished) << c.name;
    auto t = wp::db::Table::open(f.dir.file(c.file), false);
    EXPECT_EQ(t->reccount(), c.kept + 1) << c.name << ": the form's record is there before the start";
    t.reset();
    after_restart(f);
    EXPECT_EQ(live(f.dir.file(c.file)).size(), c.kept) << c.name;
    EXPECT_EQ(wp::db::Table::open(f.dir.file(c.file), false)->reccount(), c.kept) << c.name;
    if (std::string(c.name) == "wparty after a save") {
      EXPECT_EQ(live(f.dir.file("guests.dbf")).size(), 1u);
    }
  }
}

// Something typed in the form is kept when it is what the form keeps; a
// record half typed (missing what the form requires) goes, as the form
// would have dropped it.
TEST(AddForms, AFormRecordIsKeptWhenItHoldsWhatTheFormRequires) {
  struct Case {
    const char* name;
    const char* file;
    std::function<void(app::App&)> open;
    std::string keys;
    const char* field;  // of the kept record
    const char* kept;   // its value, nullptr when the record goes
  };
  const Case cases[] = {
      {"guest, last name only", "guests.dbf", [](app::App& a) { app::GUESTS_CHE(a, "A"); }, "Smith\r", fld::G_LNAME, nullptr},
      {"guest, both names", "guests.dbf", [](app::App& a) { app::GUESTS_CHE(a, "A"); }, "Smith\rMr Smith\r",
       fld::G_LNAME, "Smith"},
      {"member, last name only", "wparty.dbf", [](app::App& a) { app::WPARTY_CHE(a, "A"); }, "Smith\r", fld::G_LNAME,
       nullptr},
      {"custom, last name only", "custom.dbf", [](app::App& a) { app::CUSTOM_CHE(a, "A"); }, "Smith\r", fld::G_LNAME,
       nullptr},
      {"cost with its item", "costs.dbf", [](app::App& a) { app::COSTS_CHEC(a, "A"); }, "Cake\r", fld::C_ITEM, "Cake"},
  };
  for (const Case& c : cases) {
    AppFixture f;
    f.app().db().close_all();
    f.be.keys(c.keys);
    f.be.then([] { ::_exit(42); });
    killer::run_killed_at(1 << 30, [&] {
      app::App run(f.be, f.dir.path());
      app::prepare_run(run);
      c.open(run);
    });
    after_restart(f);
    auto g = rows(f.dir.file(c.file));
    ASSERT_EQ(g.size(), c.kept ? 1u : 0u) << c.name;
    if (c.kept) {
      EXPECT_EQ(g[0][c.field], c.kept) << c.name;
    }
    EXPECT_EQ(wp::db::Table::open(f.dir.file(c.file), false)->reccount(), c.kept ? 1u : 0u) << c.name;
    if (std::string(c.file) == "wparty.dbf") {
      EXPECT_TRUE(rows(f.dir.file("guests.dbf")).empty()) << c.name;
    }
  }
}

// A record appended with its values, killed at every system call: the
// table holds it whole or not at all, memo included.
TEST(AddForms, AnAppendedRecordIsThereWholeOrNotAtAll) {
  AppFixture f;
  f.app().db().close_all();
  add_member(f, "BROWN", "MR BROWN", "X");
  const auto files = snapshot(f);
  const std::vector<std::string> before = live(f.dir.file("wparty.dbf"));
  int points = 0;
  for (int n = 1; n < 500; ++n) {
    put_back(f, files);
    bool done = killer::run_killed_at(n, [&] {
      auto t = wp::db::Table::open(f.dir.file("wparty.dbf"));
      t->append_record({{fld::G_LNAME, wp::Value::C("SMITH")},
                        {fld::G_FNAME, wp::Value::C("MR SMITH")},
                        {fld::G_CITY, wp::Value::C("SPRINGFIELD")},
                        {fld::G_MEMO, wp::Value::C(std::string(700, 'm'))}});
      t->close();
    });
    auto now = rows(f.dir.file("wparty.dbf"));
    if (now.size() == before.size()) continue;
    ASSERT_EQ(now.size(), 2u) << n;
    EXPECT_EQ(now[1][fld::G_LNAME], "SMITH") << n;
    EXPECT_EQ(now[1][fld::G_FNAME], "MR SMITH") << n;
    EXPECT_EQ(now[1][fld::G_CITY], "SPRINGFIELD") << n;
    auto t = wp::db::Table::open(f.dir.file("wparty.dbf"), false);
    t->go_to(2);
    EXPECT_EQ(t->get(fld::G_MEMO).str, std::string(700, 'm')) << n;
    if (done) {
      points = n - 1;
      break;
    }
  }
  EXPECT_GE(points, 3);
}

// The temporaries of a step that died go at the next start; other files,
// and folders of such names, stay.
TEST(Leftovers, TemporariesOfADeadStepAreSweptAtStart) {
  AppFixture f(false);
  const char* const stale[] = {"NEW_FILE.DBF", "NEW_FILE.DBT", "WPARTY.RPT.new", "aguests.rpt.NEW",
                               "LABELS.TXT.new", "ENVELOPE.TXT.new"};
  for (const char* name : stale) std::ofstream(f.dir.file(name)) << "partial";
  std::ofstream(f.dir.file("WPARTY.RPT")) << "kept";
  std::ofstream(f.dir.file("notes.new")) << "kept";
  fsys::create_directory(f.dir.file("OLD.RPT.new"));
  app::prepare_run(f.app());
  for (const char* name : stale) EXPECT_FALSE(fsys::exists(f.dir.file(name))) << name;
  for (const char* name : {"WPARTY.RPT", "notes.new", "OLD.RPT.new"})
    EXPECT_TRUE(fsys::exists(f.dir.file(name))) << name;
}

// The shutdown compaction killed at every point: after the next start the
// party table is whole (before or after) and no NEW_FILE is left.
TEST(Leftovers, ACompactionKilledAnywhereLeavesNoNewFile) {
  AppFixture f;
  f.app().db().close_all();
  add_member(f, "BROWN", "MR BROWN", "X");
  add_member(f, "SMITH", "MR SMITH", "X");
  const auto files = snapshot(f);
  const std::vector<std::string> before = live(f.dir.file("wparty.dbf"));
  auto step = [&] {
    app::App run(f.be, f.dir.path());
    app::prepare_run(run);
    app::WPARTY_CHE(run, "O");
    run.db().current().mark_deleted();
    run.g.DELETE_WPA = 1;
    app::shutdown(run);
  };
  for (int n = 1;; ++n) {
    put_back(f, files);
    bool done = killer::run_killed_at(n, step);
    after_restart(f);
    for (const char* name : {"NEW_FILE.DBF", "NEW_FILE.DBT"})
      EXPECT_FALSE(wp::fs::exists(f.dir.path(), name)) << name << " at " << n;
    auto now = live(f.dir.file("wparty.dbf"));
    EXPECT_TRUE(now == before || now == std::vector<std::string>{before[1]}) << n;
    if (done || n > 1000) break;
  }
}

}  // namespace

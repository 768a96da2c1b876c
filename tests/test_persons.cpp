// The households' persons and the guests' further fields: the reply's
// three states through the details window, the persons following their
// guest (renamed, deleted), a death at each write of the details window,
// an older guest table brought up to date, the meals report.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <tuple>

#include "app_fixture.h"
#include "cli/chart_data.h"
#include "cli/commands.h"
#include "data/fields.h"
#include "data/openers.h"
#include "data/steps.h"
#include "guests/details.h"
#include "guests/guests.h"
#include "guests/persons.h"
#include "kill_lib.h"
#include "platform/date.h"
#include "platform/files.h"
#include "platform/text.h"
#include "print/report_defs.h"

namespace {

using fixture::AppFixture;
namespace key = wp::key;
namespace fsys = std::filesystem;

struct PersonSeed {
  std::string lname, fname, name, meal, diet;
  bool child = false;
};

void add_persons(AppFixture& f, const std::vector<PersonSeed>& persons) {
  f.app().db().close_all();
  auto t = wp::db::Table::open(f.dir.file("persons.dbf"));
  for (const auto& p : persons)
    t->append_record({{fld::P_LNAME, wp::Value::C(p.lname)},
                      {fld::P_FNAME, wp::Value::C(p.fname)},
                      {fld::P_NAME, wp::Value::C(p.name)},
                      {fld::P_MEAL, wp::Value::C(p.meal)},
                      {fld::P_DIET, wp::Value::C(p.diet)},
                      {fld::P_CHILD, wp::Value::L(p.child)}});
}

// The live persons as "LAST/FORMAL/NAME/MEAL", in record order.
std::vector<std::string> persons_on_disk(const std::string& dir) {
  auto t = wp::db::Table::open(dir + "/persons.dbf", false);
  t->set_hide_deleted(true);
  std::vector<std::string> out;
  for (t->go_top(); !t->eof(); t->skip(1))
    out.push_back(wp::trim_right(t->get(fld::P_LNAME).str) + "/" + wp::trim_right(t->get(fld::P_FNAME).str) + "/" +
                  wp::trim_right(t->get(fld::P_NAME).str) + "/" + wp::trim_right(t->get(fld::P_MEAL).str));
  return out;
}

std::vector<std::string> persons_of(AppFixture& f) {
  f.app().db().close_all();
  return persons_on_disk(f.dir.path());
}

// The reply fields of the guest named lname, as "accept declined".
std::string reply_on_disk(const std::string& dir, const std::string& lname) {
  auto t = wp::db::Table::open(dir + "/guests.dbf", false);
  t->set_hide_deleted(true);
  for (t->go_top(); !t->eof(); t->skip(1))
    if (wp::trim_right(t->get(fld::G_LNAME).str) == lname)
      return std::string(t->get(fld::G_ACCEPT).truthy() ? "Y" : "N") + (t->get(fld::G_DECLINED).truthy() ? "Y" : "N");
  return "";
}

// The reply typed in the details window is stored as the two logicals and
// shown again by the window and by the form's RSVP field; the form goes on
// with its record.
TEST(GuestDetails, TheReplysThreeStatesAreStoredAndShown) {
  struct Case {
    const char* typed;
    const char* stored;  // G_ACCEPT, G_DECLINED
    const char* rsvp;    // the form's RSVP RECEIVED field
  } cases[] = {{"A", "YN", "Y"}, {"D", "NY", "N"}, {"O", "NN", "N"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    AppFixture f;
    // A reply to start from that is none of the three typed.
    f.add_guest("SMITH", "MR SMITH");
    {
      auto& t = *f.app().db().table(1);
      t.put(fld::G_ACCEPT, wp::Value::L(std::string(c.typed) != "A"));
      t.put(fld::G_DECLINED, wp::Value::L(false));
      t.flush();
    }
    f.app().db().close_all();
    std::string rsvp_after, shown_again;
    f.be.key(key::F5).keys(c.typed).key(key::CtrlW);
    f.be.then([&] { rsvp_after = f.row(14, 22, 1); });
    f.be.key(key::F5).then([&] { shown_again = f.row(3, 11, 1); }).key(key::Esc);
    f.be.key(key::Esc);
    app::GUESTS_CHE(f.app(), "E");
    EXPECT_TRUE(f.be.script_empty());
    f.app().db().close_all();
    EXPECT_EQ(reply_on_disk(f.dir.path(), "SMITH"), c.stored);
    EXPECT_EQ(rsvp_after, c.rsvp);
    EXPECT_EQ(shown_again, c.typed);
  }
}

// Persons typed in the window are filed under the guest; the count the
// forms use is brought in line when asked.
TEST(GuestDetails, PersonsAddedInTheWindowBelongToTheGuest) {
  AppFixture f;
  f.add_guest("SMITH", "MR SMITH", " ", 1);
  f.app().db().close_all();
  f.be.key(key::F5).keys("A\r\r\r\r");         // reply, e-mail, the two dates
  f.be.keys("JOHN\r").keys("BEEF\r").keys("N\r").keys("\r");  // first person; diet left blank
  f.be.keys("JANE\r").key(key::F4).key(key::Down).key(key::Enter);  // FISH from MEALS.TXT
  f.be.key(key::CtrlW).keys("Y");
  f.be.key(key::Esc);
  wp::fs::write_atomic(f.dir.file("MEALS.TXT"), "Beef\nFish\n\nVegetarian\n");
  app::GUESTS_CHE(f.app(), "E");
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_EQ(persons_of(f), (std::vector<std::string>{"SMITH/MR SMITH/JOHN/BEEF", "SMITH/MR SMITH/JANE/FISH"}));
  auto t = wp::db::Table::open(f.dir.file("guests.dbf"), false);
  t->go_top();
  EXPECT_EQ(t->get(fld::G_NUMBER).num, 2);
  EXPECT_EQ(app::read_meals(f.dir.file("MEALS.TXT")), (std::vector<std::string>{"BEEF", "FISH", "VEGETARIAN"}));
}

// Renaming a guest carries its persons along; deleting it removes them;
// the persons of another household stay as they are.
TEST(GuestDetails, RenameCarriesThePersonsAndDeletionRemovesThem) {
  AppFixture f;
  f.add_guest("ADAMS", "MR ADAMS");
  f.add_guest("SMITH", "MR SMITH");
  add_persons(f, {{"SMITH", "MR SMITH", "JOHN", "BEEF", ""},
                  {"ADAMS", "MR ADAMS", "AL", "FISH", ""},
                  {"SMITH", "MR SMITH", "JANE", "FISH", ""}});
  // The second guest in the list, renamed on its form.
  f.be.key(key::Down).key(key::Enter).keys("SMYTH").key(key::CtrlW).key(key::Esc);
  app::GUESTS_CHE(f.app(), "E");
  EXPECT_TRUE(f.be.script_empty()) << f.be.dump();
  EXPECT_EQ(persons_of(f), (std::vector<std::string>{"SMYTH/MR SMITH/JOHN/BEEF", "ADAMS/MR ADAMS/AL/FISH",
                                                      "SMYTH/MR SMITH/JANE/FISH"}));
  // Deleted through the deletion list over its form (second entry: SMYTH);
  // Esc answers the list of one that follows, then leaves the form.
  f.be.key(key::Down).key(key::Enter).key(key::F2).key(key::Down).key(key::Enter).keys("Y");
  f.be.key(key::Esc).key(key::Esc);
  app::GUESTS_CHE(f.app(), "E");
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_EQ(f.column("guests.dbf", fld::G_LNAME), std::vector<std::string>{"ADAMS"});
  EXPECT_EQ(persons_of(f), std::vector<std::string>{"ADAMS/MR ADAMS/AL/FISH"});
  EXPECT_FALSE(wp::fs::exists(f.dir.path(), app::kStepsFile));
}

// A death at each write of the details window's save leaves the guest and
// its persons in step after the next start: all of the save or none.
TEST(GuestDetails, AKillAtEachWriteOfTheSaveLeavesBothTablesInStep) {
  AppFixture f;
  f.add_guest("SMITH", "MR SMITH", " ", 2);
  add_persons(f, {{"SMITH", "MR SMITH", "JOHN", "BEEF", ""}, {"SMITH", "MR SMITH", "JANE", "", ""}});
  f.app().db().close_all();
  const std::vector<std::string> before_persons = persons_on_disk(f.dir.path());
  const std::vector<std::string> after_persons = {"SMITH/MR SMITH/JOHN/FISH", "SMITH/MR SMITH/TIM/BEEF",
                                                  "SMITH/MR SMITH/ANN/VEGETARIAN"};
  fixture::TempDir work;
  int n = 1;
  for (;; ++n) {
    const std::string dir = work.file("k" + std::to_string(n));
    fsys::copy(f.dir.path(), dir, fsys::copy_options::recursive);
    const bool done = killer::run_killed_at(n, [&] {
      wp::HeadlessBackend be;
      app::App program(be, dir);
      program.db().set_hide_deleted(true);
      app::open_table(program, app::GUESTS);
      app::DetailsPlan plan;
      plan.guest = 1;
      plan.reply = app::Reply::Accepted;
      plan.email = "smith@example.org";
      plan.number = 3;
      plan.persons = {{1, "JOHN", "FISH", "", false},
                      {2, "", "", "", false},
                      {0, "TIM", "BEEF", "", true},
                      {0, "ANN", "VEGETARIAN", "NUTS", false}};
      app::save_details(program, plan);
    });
    {
      wp::HeadlessBackend be;
      app::App program(be, dir);
      app::prepare_run(program);
      program.db().close_all();
    }
    const std::vector<std::string> persons = persons_on_disk(dir);
    const std::string reply = reply_on_disk(dir, "SMITH");
    const bool saved = persons == after_persons;
    EXPECT_TRUE(saved || persons == before_persons) << "killed at " << n;
    EXPECT_EQ(reply, saved ? "YN" : "NN") << "killed at " << n;
    EXPECT_FALSE(wp::fs::exists(dir, app::kStepsFile)) << n;
    fsys::remove_all(dir);
    if (done || ::testing::Test::HasFailure()) break;
    ASSERT_LT(n, 500);
  }
  EXPECT_GT(n, 5) << "the save has its writes";
}

// A guest table of the layout before the new fields gains them at its
// first write, after its backup, every record at its number.
TEST(GuestDetails, AnOldGuestTableGainsTheFieldsAtItsFirstWrite) {
  AppFixture f;
  f.app().db().close_all();
  const app::TableDef& def = app::table_def(app::GUESTS);
  std::vector<wp::db::FieldDef> old(def.fields.begin(), def.fields.end() - static_cast<long>(def.appended));
  ASSERT_EQ(old.back().name, fld::G_TBLID);
  const std::string path = f.dir.file("guests.dbf");
  wp::db::create_table(path, old);
  {
    auto t = wp::db::Table::open(path);
    for (const char* name : {"ADAMS", "BROWN", "CLARK"})
      t->append_record({{fld::G_LNAME, wp::Value::C(name)}, {fld::G_FNAME, wp::Value::C(std::string("MR ") + name)},
                        {fld::G_ACCEPT, wp::Value::L(true)}});
    t->go_to(2);
    t->mark_deleted();
  }
  const std::string old_bytes = wp::fs::read_all(path);
  // A reader reads it as it is.
  {
    std::ostringstream out, err;
    cli::Io io{f.dir.path(), out, err};
    EXPECT_EQ(cli::dispatch({"export", "guests"}, io), cli::Done) << err.str();
    EXPECT_EQ(wp::fs::read_all(path), old_bytes);
  }
  // Opened and looked at, it stays as it was; its first write adds them.
  app::GUESTS_CHE(f.app(), "O");
  EXPECT_EQ(app::table_of(f.app(), app::GUESTS).get(fld::G_EMAIL).str, std::string(50, ' '));
  EXPECT_EQ(wp::fs::read_all(path), old_bytes);
  app::table_of(f.app(), app::GUESTS).go_to(3);
  app::table_of(f.app(), app::GUESTS).put(fld::G_EMAIL, wp::Value::C("clark@example.org"));
  EXPECT_EQ(app::table_of(f.app(), app::GUESTS).recno(), 3u);
  f.app().db().close_all();
  EXPECT_EQ(wp::fs::read_all(f.dir.file("guests.bkf")), old_bytes);
  auto t = wp::db::Table::open(path, false);
  EXPECT_EQ(app::field_mismatch(def, t->fields()), "");
  ASSERT_EQ(t->reccount(), 3u);
  for (uint32_t r = 1; r <= 3; ++r) {
    t->go_to(r);
    EXPECT_EQ(wp::trim_right(t->get(fld::G_LNAME).str), std::vector<std::string>({"ADAMS", "BROWN", "CLARK"})[r - 1]);
    EXPECT_EQ(t->deleted(), r == 2);
    EXPECT_TRUE(t->get(fld::G_ACCEPT).truthy());
    EXPECT_FALSE(t->get(fld::G_DECLINED).truthy());
    EXPECT_EQ(t->get(fld::G_THANKS_S).date, 0);
  }
}

// The caterer's count: a household of three persons with two meals, in
// total and at its table; a declined household and an open one left out;
// a person without a meal, and one the household counts but does not
// list, are "NOT CHOSEN".
TEST(GuestReports, MealsAreCountedOverTheAcceptedHouseholds) {
  AppFixture f;
  for (const auto& form : app::shipped_forms())
    wp::fs::copy_atomic(std::string(WEDDING_SOURCE_DIR) + "/share/wedding/" + form.name + ".frm",
                        f.dir.file(form.name + ".frm"));
  auto guest = [&](const char* lname, const char* fname, bool accept, bool declined, int number, const char* table) {
    f.add_guest(lname, fname, " ", number, table);
    auto& t = *f.app().db().table(1);
    t.put(fld::G_ACCEPT, wp::Value::L(accept));
    t.put(fld::G_DECLINED, wp::Value::L(declined));
    t.flush();
  };
  guest("SMITH", "MR AND MRS SMITH", true, false, 3, "T1");
  guest("JONES", "THE JONESES", true, false, 2, "T2");
  guest("BROWN", "MS BROWN", false, true, 2, "T1");
  guest("GREEN", "MR GREEN", false, false, 1, "T2");
  add_persons(f, {{"SMITH", "MR AND MRS SMITH", "JOHN", "BEEF", ""},
                  {"SMITH", "MR AND MRS SMITH", "MARY", "FISH", "NUTS"},
                  {"SMITH", "MR AND MRS SMITH", "TIM", "", "", true},
                  {"JONES", "THE JONESES", "ANN", "FISH", ""},
                  {"BROWN", "MS BROWN", "BETTY", "BEEF", ""},
                  {"GREEN", "MR GREEN", "GUS", "BEEF", ""}});
  std::ostringstream out, err;
  cli::Io io{f.dir.path(), out, err};
  ASSERT_EQ(cli::dispatch({"report", "meals"}, io), cli::Done) << err.str();
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l.find("Page No.") == std::string::npos && l.find('/') == std::string::npos)
      lines.push_back(wp::trim_right(l));
  auto at = std::find(lines.begin(), lines.end(), "** ALL TABLES");
  ASSERT_NE(at, lines.end()) << out.str();
  const std::vector<std::string> want = {
      "** ALL TABLES",
      "BEEF                   1        0        1",
      "FISH                   2        0        2",
      "NOT CHOSEN             1        1        2",
      "TOTAL                  4        1        5",
      "** TABLE T1",
      "BEEF                   1        0        1",
      "FISH                   1        0        1",
      "NOT CHOSEN             0        1        1",
      "TOTAL                  2        1        3",
      "** TABLE T2",
      "FISH                   1        0        1",
      "NOT CHOSEN             1        0        1",
      "TOTAL                  2        0        2",
  };
  EXPECT_EQ(std::vector<std::string>(at, lines.end()), want) << out.str();
}

// The persons go out and in as CSV: an import takes a person only for a
// guest of the guest list, and a guest's reply only as one of the three.
TEST(GuestInterchange, PersonsNeedTheirHouseholdAndARepliesIsOneOfThree) {
  AppFixture f;
  f.add_guest("SMITH", "MR SMITH");
  f.app().db().close_all();
  auto run = [&](std::vector<std::string> args) {
    std::ostringstream out, err;
    cli::Io io{f.dir.path(), out, err};
    int st = cli::dispatch(args, io);
    return std::make_tuple(st, out.str(), err.str());
  };
  struct Case {
    const char* table;
    const char* csv;
    int status;
    const char* says;
  } cases[] = {
      {"persons", "P_LNAME,P_FNAME,P_NAME,P_MEAL\nSMITH,MR SMITH,JOHN,beef\n", cli::Done, "1 record added"},
      {"persons", "P_LNAME,P_FNAME,P_NAME\nSMYTH,MR SMITH,JANE\n", cli::BadData, "no guest SMYTH, MR SMITH"},
      {"guests", "G_LNAME,G_FNAME,G_ACCEPT,G_DECLINED\nJONES,MS JONES,Y,Y\n", cli::BadData, "both accepted and declined"},
      {"guests", "G_LNAME,G_FNAME,G_DECLINED,G_EMAIL\nJONES,MS JONES,Y,jones@example.org\n", cli::Done,
       "1 record added"},
  };
  for (const auto& c : cases) {
    wp::fs::write_atomic(f.dir.file("in.csv"), c.csv);
    auto [st, out, err] = run({"import", c.table, f.dir.file("in.csv")});
    EXPECT_EQ(st, c.status) << c.csv << err;
    EXPECT_NE((out + err).find(c.says), std::string::npos) << out << err;
  }
  EXPECT_EQ(persons_on_disk(f.dir.path()), std::vector<std::string>{"SMITH/MR SMITH/JOHN/BEEF"});
  EXPECT_EQ(reply_on_disk(f.dir.path(), "JONES"), "NY");
  auto [st, out, err] = run({"export", "persons"});
  EXPECT_EQ(st, cli::Done) << err;
  EXPECT_EQ(out, "P_LNAME,P_FNAME,P_NAME,P_MEAL,P_DIET,P_CHILD\r\nSMITH,MR SMITH,JOHN,BEEF,,N\r\n");
}

// The seating chart puts each person's meal initial beside the name when
// asked, and nothing otherwise.
TEST(GuestReports, TheSeatingChartCanShowTheMealInitials) {
  AppFixture f;
  f.add_guest("SMITH", "MR SMITH", " ", 2, "T1");
  f.add_guest("JONES", "MS JONES", " ", 1, "T1");
  add_persons(f, {{"SMITH", "MR SMITH", "JOHN", "BEEF", ""}, {"SMITH", "MR SMITH", "JANE", "", ""}});
  f.app().db().close_all();
  for (bool meals : {false, true}) {
    cli::SeatingChart chart = cli::read_seating(f.dir.path(), nullptr, meals);
    ASSERT_EQ(chart.tables.size(), 1u);
    std::vector<std::string> names;
    for (const auto& g : chart.tables[0].guests) names.push_back(g.name);
    EXPECT_EQ(names, meals ? (std::vector<std::string>{"MS JONES", "MR SMITH [B -]"})
                           : (std::vector<std::string>{"MS JONES", "MR SMITH"}));
  }
}

// A folder made before the persons' table gets it, empty, at the start
// (and so the reception tables); a table of the program's first layout
// that is missing is not made (its alert says so).
TEST(GuestDetails, AFolderWithoutThePersonsTableGetsItAtStart) {
  AppFixture f(false);
  fsys::remove(f.dir.file("persons.dbf"));
  app::prepare_run(f.app());
  f.app().db().close_all();
  ASSERT_TRUE(wp::fs::exists(f.dir.path(), "persons.dbf"));
  auto t = wp::db::Table::open(f.dir.file("persons.dbf"), false);
  EXPECT_EQ(app::field_mismatch(app::table_def(app::PERSONS), t->fields()), "");
  EXPECT_EQ(t->reccount(), 0u);
  t.reset();
  fixture::TempDir other;
  wp::db::create_table(other.file("guests.dbf"), app::table_def(app::GUESTS).fields);
  // The reception tables came later too.
  EXPECT_EQ(app::create_missing_tables(other.path()), (std::vector<std::string>{"persons.dbf", "rtables.dbf"}));
  EXPECT_FALSE(wp::fs::exists(other.path(), "dates.dbf"));
}

// A death at each write of a guest's rename or deletion leaves the guest
// and its persons in step after the next start: the persons filed under
// the names the guest has, none under names no guest has.
TEST(GuestDetails, AKillAtEachWriteOfARenameOrADeletionLeavesThePersonsInStep) {
  enum class Step { Rename, Delete };
  for (Step step : {Step::Rename, Step::Delete}) {
    SCOPED_TRACE(step == Step::Rename ? "rename" : "delete");
    AppFixture f;
    f.add_guest("ADAMS", "MR ADAMS");
    f.add_guest("SMITH", "MR SMITH");
    add_persons(f, {{"SMITH", "MR SMITH", "JOHN", "BEEF", ""}, {"ADAMS", "MR ADAMS", "AL", "", ""},
                    {"SMITH", "MR SMITH", "JANE", "", ""}});
    f.app().db().close_all();
    fixture::TempDir work;
    int n = 1;
    for (;; ++n) {
      const std::string dir = work.file("k" + std::to_string(n));
      fsys::copy(f.dir.path(), dir, fsys::copy_options::recursive);
      const bool done = killer::run_killed_at(n, [&] {
        wp::HeadlessBackend be;
        app::App program(be, dir);
        program.db().set_hide_deleted(true);
        app::open_table(program, app::GUESTS);
        auto& g = app::table_of(program, app::GUESTS);
        g.go_to(2);
        if (step == Step::Rename) {
          app::note_household(program);
          g.put(fld::G_LNAME, wp::Value::C("SMYTH"));
          g.flush();
          app::settle_household(program);
        } else {
          app::delete_guest(program, [&] {
            app::table_of(program, app::GUESTS).go_to(2);
            app::table_of(program, app::GUESTS).mark_deleted();
          });
        }
      });
      {
        wp::HeadlessBackend be;
        app::App program(be, dir);
        app::prepare_run(program);
        program.db().close_all();
      }
      // Every person's household is a live guest, and SMITH's two persons
      // are there as long as the guest is.
      auto g = wp::db::Table::open(dir + "/guests.dbf", false);
      g->set_hide_deleted(true);
      std::set<std::string> guests;
      for (g->go_top(); !g->eof(); g->skip(1))
        guests.insert(wp::trim_right(g->get(fld::G_LNAME).str) + "/" + wp::trim_right(g->get(fld::G_FNAME).str));
      g.reset();
      int with_guest = 0;
      for (const std::string& p : persons_on_disk(dir)) {
        const std::string household = p.substr(0, p.find('/', p.find('/') + 1));
        EXPECT_TRUE(guests.count(household)) << p << " killed at " << n;
        if (household != "ADAMS/MR ADAMS") ++with_guest;
      }
      EXPECT_EQ(with_guest, guests.size() == 2 ? 2 : 0) << "killed at " << n;
      EXPECT_FALSE(wp::fs::exists(dir, app::kStepsFile)) << n;
      fsys::remove_all(dir);
      if (done || ::testing::Test::HasFailure()) break;
      ASSERT_LT(n, 500);
    }
    EXPECT_GT(n, 3);
  }
}

}  // namespace

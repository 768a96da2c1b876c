// The shipped report definitions: the committed files in share/wedding are
// exactly what the generator writes, read back into the same definitions,
// and every one of them runs over its own table; the all-guests report
// laid out for two guests.
#include <gtest/gtest.h>

#include <map>

#include "app_fixture.h"
#include "data/fields.h"
#include "data/openers.h"
#include "platform/date.h"
#include "platform/files.h"
#include "print/report_defs.h"
#include "print/report_runner.h"

namespace fld = app::fld;

namespace {

using fixture::AppFixture;

// Builds the path under WEDDING_SOURCE_DIR, so the tests read the committed forms in the source
// tree; "dates" gives share/wedding/dates.frm there. A test that runs a form first copies it into
// its fixture's own directory.
std::string shipped(const std::string& name) {
  return std::string(WEDDING_SOURCE_DIR) + "/share/wedding/" + name + ".frm";
}

// Copies each line into a string of its own, because the view passed in need not outlive the call.
// A page break takes an element of its own, "\f", and so counts towards the size and the indexes
// checked below.
struct Capture : app::ReportSink {
  std::vector<std::string> lines;
  void line(std::string_view t) override { lines.emplace_back(t); }
  void new_page() override { lines.emplace_back("\f"); }
};

TEST(ShippedForms, CommittedFilesAreTheGeneratorsOutputAndReadBack) {
  const auto& forms = app::shipped_forms();
  std::vector<std::string> names;
  for (const auto& f : forms) names.push_back(f.name);
  // The comparison covers order as well as names, so adding, dropping or moving a definition means
  // changing this list too.
  EXPECT_EQ(names, (std::vector<std::string>{"aguests", "rguests", "bguests", "gguests", "wparty", "wcosts",
                                             "wgifts", "sgifts", "dates", "tables", "meals", "diets",
                                             "replies", "thanks", "budget", "payments"}));
  for (const auto& f : forms) {
    std::string bytes = wp::fs::read_all(shipped(f.name));
    EXPECT_EQ(bytes, app::frm_bytes(f.form)) << f.name << ": run `make data` and commit share/wedding";
    // The byte comparison alone would still pass if the writer left a member out, since both sides
    // would lack it; parsing the file and comparing it with the definition catches that.
    EXPECT_EQ(app::read_frm(shipped(f.name)), f.form) << f.name;
  }
}

// Every definition works on the table its reports use: one record with
// the values a new record gets, no alert, a grand total where it has one.
TEST(ShippedForms, EachRunsOverItsTable) {
  // The loop passes over names with no entry here, so a new form that reads a stored table has to
  // be added to be run.
  const std::map<std::string, app::TableId> table = {
      {"aguests", app::GUESTS}, {"rguests", app::GUESTS}, {"bguests", app::GUESTS}, {"gguests", app::GUESTS},
      {"wgifts", app::GUESTS},  {"sgifts", app::GUESTS},  {"tables", app::GUESTS}, {"wparty", app::WPARTY},
      {"wcosts", app::COSTS},   {"dates", app::DATES},    {"thanks", app::GUESTS}, {"budget", app::COSTS},
      {"payments", app::COSTS}};
  for (const auto& f : app::shipped_forms()) {
    // meals, diets and replies run over rows the program builds
    // (tests/test_persons.cpp).
    if (!table.count(f.name)) continue;
    // A fresh fixture for each form keeps one form's record out of the next form's report.
    AppFixture fx;
    wp::fs::copy_atomic(shipped(f.name), fx.dir.file(f.name + ".frm"));
    app::TableId id = table.at(f.name);
    app::open_table(fx.app(), id);
    auto& t = app::table_of(fx.app(), id);
    t.append_blank();
    t.put(t.fields()[0].name, t.fields()[0].type == 'D' ? wp::Value::D(fx.app().today()) : wp::Value::C("X"));
    app::ReportRun run;
    run.form = f.name;
    run.proceed = [] { return true; };
    Capture out;
    EXPECT_EQ(app::run_report(fx.app(), run, out), app::RunResult::Done) << f.name << "\n" << fx.be.dump();
    // An assertion that ends the test, because the next check reads lines[0].
    ASSERT_GT(out.lines.size(), 5u) << f.name;
    EXPECT_EQ(out.lines[0], "Page No.     1") << f.name;
    bool totals = false;
    for (const auto& c : f.form.columns) totals = totals || c.totals;
    // The search wants the whole line to match, so it relies on a left margin of 0: an indented
    // caption would not be found. Comparing with the column flags works both ways, so a form
    // without totals must not print the caption.
    bool has_total = std::find(out.lines.begin(), out.lines.end(), "*** Total ***") != out.lines.end();
    EXPECT_EQ(has_total, totals) << f.name;
  }
}

TEST(ShippedForms, AllGuestsShowsNamesAddressesPhonesAndPersons) {
  AppFixture fx;
  wp::fs::copy_atomic(shipped("aguests"), fx.dir.file("aguests.frm"));
  fx.add_guest("SMITH", "MR AND MRS JOHN SMITH", "B", 2);
  fx.add_guest("ADAMS", "MS ANN ADAMS", "G", 1);
  auto& t = *fx.app().db().table(1);
  // SMITH was added first and is record 1; the address and phones below go to that record only.
  t.go_to(1);
  t.put(fld::G_STREET, wp::Value::C("12 ELM STREET"));
  t.put(fld::G_CITY, wp::Value::C("SPRINGFIELD"));
  t.put(fld::G_STATE, wp::Value::C("IL"));
  t.put(fld::G_ZIP, wp::Value::C("62701"));
  t.put(fld::G_PHONE, wp::Value::C("(217)555-0100"));
  t.put(fld::GA_PHONE, wp::Value::C("(217)555-0199"));
  t.flush();
  fx.app().db().close_all();
  app::open_table(fx.app(), app::GUESTS);
  app::ReportRun run;
  run.form = "aguests";
  run.proceed = [] { return true; };
  Capture out;
  ASSERT_EQ(app::run_report(fx.app(), run, out), app::RunResult::Done) << fx.be.dump();
  // ADAMS comes first although SMITH was added first. With no address she takes one line, and
  // SMITH takes two. The total adds up persons, not records: 1 + 2 = 3.
  std::vector<std::string> want = {
      "Page No.     1",
      wp::date::dtoc(fx.app().today()),
      "",
      "                           LIST OF ALL WEDDING GUESTS",
      "",
      "NAME                       ADDRESS                      PHONE         PERSONS",
      "                                                        ALT. PHONE",
      "",
      "MS ANN ADAMS                                            (000)000-0000       1",
      "",
      "MR AND MRS JOHN SMITH      12 ELM STREET                (217)555-0100       2",
      "                           SPRINGFIELD, IL 62701        (217)555-0199",
      "",
      "*** Total ***",
      "                                                                            3",
  };
  EXPECT_EQ(out.lines, want);
}

}  // namespace

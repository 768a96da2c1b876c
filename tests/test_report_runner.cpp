// The report-form file and the report runner: .FRM bytes written and read
// back, damaged and missing forms, and the layout of small fixture tables
// (page headings, title and passed heading, column headings on two lines,
// widths that cut, decimals, totals, group and sub-group subtotals, page
// breaks, memo columns that wrap, FOR and WHILE), compared line by line.
#include <gtest/gtest.h>

#include <fstream>

#include "app_fixture.h"
#include "platform/date.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "print/frm.h"
#include "print/report_runner.h"

namespace {

using app::Frm;
using app::FrmColumn;
using fixture::AppFixture;

// Lines as a runner wrote them; a new page shows as a "\f" line.
struct Capture : app::ReportSink {
  std::vector<std::string> lines;
  int ejects = 0;
  void line(std::string_view t) override { lines.emplace_back(t); }
  void new_page() override { lines.emplace_back("\f"); }
  void eject() override { ++ejects; }
};

Frm sample_form() {
  Frm f;
  f.title = "THE LIST;SECOND LINE";
  f.group = "GRP";
  f.group_heading = "GROUP";
  f.subgroup = "SUB";
  f.subgroup_heading = "SUB";
  f.page_width = 60;
  f.lines_per_page = 40;
  f.left_margin = 2;
  f.right_margin = 1;
  f.double_space = true;
  f.eject_after_group = true;
  f.options = app::kFrmEjectAfter;
  f.columns = {{10, 0, false, "TRIM(NAME) + ', ' + CITY", "NAME;AND CITY"},
               {8, 2, true, "AMT", "AMOUNT"},
               {3, 0, false, "OK", ""}};
  return f;
}

// --------------------------------------------------------------- .FRM file

TEST(FrmFile, BytesFollowThePublishedLayoutAndReadBack) {
  Frm f = sample_form();
  std::string b = app::frm_bytes(f);
  ASSERT_EQ(b.size(), 1990u);
  auto w = [&](size_t at) { return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8); };
  EXPECT_EQ(w(0), 2);
  EXPECT_EQ(w(1988), 2);
  // Column 1: width 10, totals N, contents expression 0, heading 1.
  EXPECT_EQ(w(1664 + 12), 10);
  EXPECT_EQ(b[1664 + 12 + 5], 'N');
  EXPECT_EQ(w(1664 + 12 + 8), 0);
  EXPECT_EQ(w(1664 + 12 + 10), 1);
  EXPECT_EQ(b[1664 + 24 + 5], 'Y');
  EXPECT_EQ(w(1664 + 24 + 6), 2);
  EXPECT_EQ(w(1664 + 36 + 10), 0xFFFF);  // no heading
  // Expression 0 is the first column's contents, NUL-terminated in the area.
  EXPECT_EQ(w(4), f.columns[0].contents.size() + 1);
  EXPECT_EQ(w(114), 0);
  EXPECT_EQ(b.substr(224, f.columns[0].contents.size() + 1), f.columns[0].contents + std::string(1, '\0'));
  EXPECT_EQ(w(1974), 60);
  EXPECT_EQ(w(1976), 40);
  EXPECT_EQ(w(1978), 2);
  EXPECT_EQ(w(1980), 1);
  EXPECT_EQ(w(1982), 3);
  EXPECT_EQ(b[1984], 'Y');
  EXPECT_EQ(b[1985], 'N');
  EXPECT_EQ(b[1986], 'Y');
  EXPECT_EQ(app::parse_frm(b, "X.FRM"), f);
}

TEST(FrmFile, TooMuchForTheFormatIsRefusedWhenWriting) {
  Frm many;
  many.columns.assign(25, FrmColumn{5, 0, false, "A", ""});
  EXPECT_THROW(app::frm_bytes(many), std::invalid_argument);
  Frm big;
  big.columns.assign(3, FrmColumn{5, 0, false, std::string(600, 'A'), ""});
  EXPECT_THROW(app::frm_bytes(big), std::invalid_argument);
}

TEST(FrmFile, DamagedBytesAreAnInvalidDataErrorNamingTheFile) {
  std::string good = app::frm_bytes(sample_form());
  auto patch16 = [&](size_t at, uint16_t v) {
    std::string b = good;
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
    return b;
  };
  struct Case { const char* what; std::string bytes; };
  std::vector<Case> cases = {
      {"short", good.substr(0, 1000)},
      {"long", good + "x"},
      {"signature", patch16(0, 3)},
      {"end signature", patch16(1988, 0)},
      {"column count", patch16(1982, 30)},
      {"expression number", patch16(1664 + 12 + 8, 60)},
      {"expression offset", patch16(114, 1439)},
      {"zero width", patch16(1664 + 12, 0)},
      {"margins", patch16(1978, 70)},
      {"flag", [&] { std::string b = good; b[1984] = 'Q'; return b; }()},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    try {
      app::parse_frm(c.bytes, "BROKEN.FRM");
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const wp::FileError& e) {
      EXPECT_EQ(e.dos_code(), wp::dos::InvalidData) << c.what;
      EXPECT_EQ(e.file(), "BROKEN.FRM") << c.what;
    }
  }
}

// ----------------------------------------------------------------- runner

struct Row {
  std::string name, city, grp, sub;
  double amt;
  bool ok;
  std::string note = "";
};

// A small table FIX in work area 5, the app's own data directory.
struct RunnerFixture : AppFixture {
  void table(const std::vector<Row>& rows) {
    wp::db::create_table(dir.file("fix.dbf"), {{"NAME", 'C', 12, 0},
                                               {"CITY", 'C', 8, 0},
                                               {"GRP", 'C', 2, 0},
                                               {"SUB", 'C', 2, 0},
                                               {"AMT", 'N', 8, 2},
                                               {"OK", 'L', 1, 0},
                                               {"NOTE", 'M', 10, 0}});
    auto& db = app().db();
    db.select(5);
    db.use("fix.dbf", "FIX", true);
    auto& t = db.current();
    for (const auto& r : rows) {
      t.append_blank();
      t.put("NAME", wp::Value::C(r.name));
      t.put("CITY", wp::Value::C(r.city));
      t.put("GRP", wp::Value::C(r.grp));
      t.put("SUB", wp::Value::C(r.sub));
      t.put("AMT", wp::Value::N(r.amt));
      t.put("OK", wp::Value::L(r.ok));
      t.put("NOTE", wp::Value::C(r.note));
    }
    t.flush();
  }
  void form(const std::string& name, const Frm& f) {
    wp::fs::write_atomic(dir.file(name + ".FRM"), app::frm_bytes(f));
  }
  std::vector<std::string> run(const Frm& f, app::ReportRun r = {}) {
    form("fix", f);
    r.form = "fix";
    if (!r.proceed) r.proceed = [] { return true; };
    Capture c;
    last = app::run_report(app(), r, c);
    ejects = c.ejects;
    return c.lines;
  }
  std::string date() { return wp::date::dtoc(app().today()); }
  app::RunResult last = app::RunResult::Done;
  int ejects = 0;
};

Frm plain_columns() {
  Frm f;
  f.page_width = 40;
  f.left_margin = 0;
  f.lines_per_page = 0;
  f.columns = {{6, 0, false, "NAME", "NAME;LINE 2"}, {7, 1, false, "AMT", "AMT"}, {3, 0, false, "OK", "OK"}};
  return f;
}

TEST(ReportRunner, HeadingsWidthsThatWrapDecimalsAndLogicals) {
  RunnerFixture f;
  f.table({{"ABERNATHY", "X", "", "", 12.25, true},
           {"BO", "Y", "", "", -3, false},
           {"NUMBER TOO", "Z", "", "", 99999.5, false}});
  app::ReportRun r;
  r.heading = "PASSED";
  Frm form = plain_columns();
  form.title = "TITLE ONE;TITLE TWO";
  form.columns[1].width = 6;
  std::vector<std::string> want = {
      "Page No.     1",
      f.date(),
      "",
      "                 PASSED",
      "               TITLE ONE",
      "               TITLE TWO",
      "",
      "NAME   AMT    OK",
      "LINE 2",
      "",
      "ABERNA   12.3 .T.",
      "THY",
      "BO       -3.0 .F.",
      "NUMBER ****** .F.",
      "TOO",
  };
  EXPECT_EQ(f.run(form, r), want);
  EXPECT_EQ(f.last, app::RunResult::Done);
}

TEST(ReportRunner, GroupsSubgroupsSubtotalsAndTotals) {
  RunnerFixture f;
  f.table({{"A", "", "G1", "S1", 1, true},
           {"B", "", "G1", "S1", 2, true},
           {"C", "", "G1", "S2", 4, true},
           {"D", "", "G2", "S1", 8, true}});
  Frm form;
  form.page_width = 30;
  form.left_margin = 1;
  form.lines_per_page = 0;
  form.options = app::kFrmPlainPage;
  form.group = "GRP";
  form.group_heading = "GROUP";
  form.subgroup = "SUB";
  form.subgroup_heading = "PART";
  form.columns = {{4, 0, false, "NAME", "WHO"}, {6, 2, true, "AMT", "SUM"}};
  std::vector<std::string> want = {
      " WHO  SUM",   "",
      " ** GROUP G1", " * PART S1", " A      1.00", " B      2.00",
      " * Subsubtotal *", "        3.00", "",
      " * PART S2", " C      4.00",
      " * Subsubtotal *", "        4.00", "",
      " ** Subtotal **", "        7.00", "",
      " ** GROUP G2", " * PART S1", " D      8.00",
      " * Subsubtotal *", "        8.00", "",
      " ** Subtotal **", "        8.00", "",
      " *** Total ***", "       15.00",
  };
  EXPECT_EQ(f.run(form), want);
}

TEST(ReportRunner, PageBreakAtLinesPerPageRepeatsTheHeading) {
  RunnerFixture f;
  f.table({{"A", "", "", "", 1, true}, {"B", "", "", "", 2, true}, {"C", "", "", "", 3, true}});
  Frm form = plain_columns();
  form.columns.resize(1);
  form.columns[0].heading = "N";
  form.lines_per_page = 6;  // 3 heading lines, the column heading and a blank, one record
  auto lines = f.run(form);
  std::vector<std::string> want = {"Page No.     1", f.date(), "", "N", "", "A", "\f",
                                   "Page No.     2", f.date(), "", "N", "", "B", "\f",
                                   "Page No.     3", f.date(), "", "N", "", "C"};
  EXPECT_EQ(lines, want);
}

// A record whose lines would run over the foot of the page starts the next
// page whole; one taller than a page goes on over the break.
TEST(ReportRunner, ARecordIsNotSplitAcrossPagesUnlessTallerThanAPage) {
  RunnerFixture f;
  f.table({{"BO", "", "", "", 1, true}, {"ABERNATHY", "", "", "", 2, true}, {"CY", "", "", "", 3, true}});
  Frm form = plain_columns();
  form.columns.resize(1);  // NAME in 6 columns, headings "NAME" and "LINE 2"
  form.lines_per_page = 8;  // 3 heading lines, 2 column headings and a blank: 2 lines left
  const std::vector<std::string> head = {"Page No.     1", f.date(), "", "NAME", "LINE 2", ""};
  auto page = [&](int n) {
    auto h = head;
    h[0] = "Page No.     " + std::to_string(n);
    return h;
  };
  std::vector<std::string> want;
  auto add = [&](std::vector<std::string> lines) { want.insert(want.end(), lines.begin(), lines.end()); };
  add(page(1));
  add({"BO", "\f"});
  add(page(2));
  add({"ABERNA", "THY", "\f"});
  add(page(3));
  add({"CY"});
  EXPECT_EQ(f.run(form), want);

  // Three lines a record, two to a page: it goes on over the break.
  form.columns[0].width = 3;
  want.clear();
  add(page(1));
  add({"BO", "ABE", "\f"});
  add(page(2));
  add({"RNA", "THY", "\f"});
  add(page(3));
  add({"CY"});
  auto got = f.run(form);
  for (auto& l : got) l = wp::trim_right(l);
  for (auto& l : want)
    if (l.rfind("NAME", 0) == 0 || l.rfind("LINE 2", 0) == 0) l = l.substr(0, 3);
  EXPECT_EQ(got, want);
}

// A form with a left margin whose columns need more than the page less the
// margins keeps every column and its total whole.
TEST(ReportRunner, ALeftMarginNeverCutsTheLastColumnOrItsTotal) {
  RunnerFixture f;
  f.table({{"ANNA", "OSLO", "", "", 95, true}, {"BERT", "ROME", "", "", 100, true}});
  Frm form;
  form.page_width = 80;
  form.left_margin = 5;
  form.right_margin = 0;
  form.lines_per_page = 0;
  form.options = app::kFrmPlainPage;
  form.columns = {{40, 0, false, "NAME", ""}, {25, 0, false, "CITY", ""}, {10, 0, true, "AMT", "TOTAL"}};
  auto lines = f.run(form);
  const std::string pad = std::string(5, ' ');
  const std::string blank_cols = std::string(40 + 1 + 25 + 1, ' ');
  std::vector<std::string> want = {
      pad + blank_cols + "TOTAL",
      "",
      pad + wp::pad_right("ANNA", 40) + " " + wp::pad_right("OSLO", 25) + " " + "        95",
      pad + wp::pad_right("BERT", 40) + " " + wp::pad_right("ROME", 25) + " " + "       100",
      pad + "*** Total ***",
      pad + blank_cols + "       195",
  };
  EXPECT_EQ(lines, want);
  EXPECT_EQ(lines.back().size(), 82u);  // the margin and 77 columns, past column 80
}

TEST(ReportRunner, DoubleSpacingEjectAfterGroupAndMemoLines) {
  RunnerFixture f;
  f.table({{"A", "", "G1", "", 1, true, "one two three four"},
           {"B", "", "G2", "", 2, true, "five\r\nsix"}});
  Frm form;
  form.page_width = 20;
  form.left_margin = 0;
  form.lines_per_page = 0;
  form.options = app::kFrmPlainPage | app::kFrmEjectAfter;
  form.double_space = true;
  form.eject_after_group = true;
  form.group = "GRP";
  form.columns = {{2, 0, false, "NAME", ""}, {9, 0, false, "NOTE", ""}};
  std::vector<std::string> want = {"** G1", "A  one two", "   three", "   four", "", "\f",
                                   "** G2", "B  five",    "   six",   ""};
  EXPECT_EQ(f.run(form), want);
  EXPECT_EQ(f.ejects, 1);
}

TEST(ReportRunner, ForFiltersAndWhileStopsBeforeTheNextRecord) {
  RunnerFixture f;
  f.table({{"A", "", "", "", 1, true}, {"B", "", "", "", 2, false}, {"C", "", "", "", 3, true},
           {"D", "", "", "", 4, true}});
  Frm form = plain_columns();
  form.options = app::kFrmPlainPage;
  form.columns = {{2, 0, false, "NAME", ""}, {5, 0, true, "AMT", ""}};
  app::ReportRun r;
  r.filter = "OK .AND. AMT < M->LIMIT";
  r.vars["LIMIT"] = wp::Value::N(4);
  EXPECT_EQ(f.run(form, r), (std::vector<std::string>{"A      1", "C      3", "*** Total ***", "       4"}));

  int asked = 0;
  app::ReportRun w;
  w.proceed = [&] { return ++asked <= 2; };
  EXPECT_EQ(f.run(form, w), (std::vector<std::string>{"A      1", "B      2"}));
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(f.last, app::RunResult::Stopped);
  EXPECT_EQ(f.ejects, 1);  // a stopped run still ends its page
}

// Names looked up once for the run still read each record's values: bare
// names of the selected table, the same field under its alias, a field of
// another open table, and a memory variable where no field has the name.
TEST(ReportRunner, FieldReferencesReadEveryRecordWhereverTheyPoint) {
  RunnerFixture f;
  wp::db::create_table(f.dir.file("other.dbf"), {{"TAG", 'C', 3, 0}});
  {
    auto& db = f.app().db();
    db.select(6);
    db.use("other.dbf", "OTHER", true);
    db.current().append_blank();
    db.current().put("TAG", wp::Value::C("OT"));
  }
  f.table({{"A", "X", "", "", 1, true}, {"B", "Y", "", "", 2, false}, {"C", "Z", "", "", 3, true}});
  Frm form = plain_columns();
  form.options = app::kFrmPlainPage;
  form.columns = {{2, 0, false, "NAME", ""},
                  {2, 0, false, "FIX->CITY", ""},
                  {3, 0, false, "OTHER->TAG", ""},
                  {2, 0, false, "MARK", ""},
                  {2, 0, false, "name", ""}};
  app::ReportRun r;
  r.filter = "fix->OK";
  r.vars["MARK"] = wp::Value::C("M");
  EXPECT_EQ(f.run(form, r), (std::vector<std::string>{"A  X  OT  M  A", "C  Z  OT  M  C"}));
}

// The abort monitor's question comes up for an Esc pressed part-way through
// a long run (some time after the last look at the keyboard), and the run
// stops there.
TEST(ReportRunner, EscPartWayThroughALongRunIsAnswered) {
  RunnerFixture f;
  std::vector<Row> rows;
  for (int i = 0; i < 1000; ++i) rows.push_back({"R" + std::to_string(1000 + i), "", "", "", 1, true});
  f.table(rows);
  Frm form = plain_columns();
  form.options = app::kFrmPlainPage;
  form.columns = {{5, 0, false, "NAME", ""}};
  // Esc arrives once the run has printed some lines; Y confirms.
  app::ReportRun r;
  int lines = 0;
  struct Counting : app::ReportSink {
    int& n;
    fixture::AppFixture& fx;
    explicit Counting(int& k, fixture::AppFixture& a) : n(k), fx(a) {}
    void line(std::string_view) override {
      if (++n == 300) {
        fx.be.fake_clock().advance(0.5);
        fx.be.key(wp::key::Esc);
        fx.be.keys("Y\r");
      }
    }
    void new_page() override {}
  } sink(lines, f);
  f.form("fix", form);
  r.form = "fix";
  EXPECT_EQ(app::run_report(f.app(), r, sink), app::RunResult::Stopped);
  EXPECT_GE(lines, 300);
  EXPECT_LT(lines, 302) << "the key is seen at the next record";
}

TEST(ReportRunner, EmptyTableStillShowsHeadingsAndZeroTotals) {
  RunnerFixture f;
  f.table({});
  Frm form = plain_columns();
  form.options = app::kFrmPlainPage;
  form.columns = {{5, 0, true, "AMT", "AMT"}};
  EXPECT_EQ(f.run(form), (std::vector<std::string>{"AMT", "", "*** Total ***", "    0"}));
}

// A missing form, a damaged one and one naming a field the table lacks
// each get the error alert naming the file; its Default ends the run.
TEST(ReportRunner, MissingDamagedOrForeignFormsGetTheAlertNamingTheFile) {
  struct Case { const char* what; std::function<void(RunnerFixture&)> prepare; };
  std::vector<Case> cases = {
      {"missing", [](RunnerFixture&) {}},
      {"damaged", [](RunnerFixture& f) { wp::fs::write_atomic(f.dir.file("bad.FRM"), "not a form"); }},
      {"foreign", [](RunnerFixture& f) {
         Frm form;
         form.columns = {{5, 0, false, "NO_SUCH", ""}};
         f.form("bad", form);
       }},
  };
  for (const auto& c : cases) {
    RunnerFixture f;
    f.table({{"A", "", "", "", 1, true}});
    c.prepare(f);
    bool seen = false;
    f.be.then([&] {
      std::string all;
      for (int r = 0; r < 25; ++r) all += f.row(r) + "\n";
      seen = all.find("bad.FRM") != std::string::npos;
    });
    f.be.keys("D");
    app::ReportRun r;
    r.form = "bad";
    r.proceed = [] { return true; };
    Capture cap;
    EXPECT_EQ(app::run_report(f.app(), r, cap), app::RunResult::Failed) << c.what;
    EXPECT_TRUE(seen) << c.what << "\n" << f.be.dump();
    EXPECT_TRUE(cap.lines.empty()) << c.what;
  }
}

}  // namespace

// The seating chart: the paper a locale gets, what is gathered from a data
// folder (order of tables and guests, who counts as seated, accents, the
// wedding date, damaged files), how the drawing pages out, and the
// command's answers (help, bad words, a folder in use, no data folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "app_fixture.h"
#include "cli_run.h"
#include "cli/chart_data.h"
#include "cli/chart_draw.h"
#include "cli/cmdfiles.h"
#include "cli/commands.h"
#include "data/fields.h"
#include "db/memfile.h"
#include "db/table.h"
#include "platform/cp437.h"
#include "platform/date.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folder_lock.h"

namespace fld = app::fld;

namespace {

using cli::ChartFormat;
using cli::SeatingChart;

std::string cp(const char* utf8) { return *wp::cp437::from_utf8(utf8); }

struct GuestRow {
  std::string lname, fname;
  int persons;
  std::string tblid;
  bool deleted = false;
};

// A data folder with the shipped empty tables and these guests.
struct Folder {
  fixture::TempDir dir;
  explicit Folder(const std::vector<GuestRow>& guests) {
    fixture::make_empty_tables(dir.path());
    auto t = wp::db::Table::open(dir.file("guests.dbf"));
    for (const auto& g : guests) {
      t->append_record({{fld::G_LNAME, wp::Value::C(g.lname)},
                        {fld::G_FNAME, wp::Value::C(g.fname)},
                        {fld::G_NUMBER, wp::Value::N(g.persons)},
                        {fld::G_TBLID, wp::Value::C(g.tblid)}});
      if (g.deleted) t->mark_deleted();
    }
    t->close();
  }
  const std::string& path() const { return dir.path(); }
};

using Outcome = cli_run::Run;

Outcome run(const std::string& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "seating-chart");
  return cli_run::wedding(dir, std::move(args));
}

// n guests on `tables` tables (ids A01...) and `unseated` with NONE.
std::vector<GuestRow> many(int seated, int tables, int unseated) {
  std::vector<GuestRow> out;
  for (int i = 0; i < seated + unseated; ++i) {
    std::string n = std::to_string(100 + i);
    std::string id = i < seated ? "A" + std::to_string(10 + i % tables) : "NONE";
    out.push_back({"Last" + n, "Mr. and Mrs. Guest " + n, 1 + i % 3, id});
  }
  return out;
}

TEST(ChartPaper, LocaleTerritoryChoosesLetterOrA4) {
  struct Case {
    const char* locale;
    const char* paper;
  } cases[] = {
      {"en_US.UTF-8", "letter"},
      {"fr_CA", "letter"},
      {"es_MX.utf8@euro", "letter"},
      {"en_PH.UTF-8", "letter"},
      {"en_GB.UTF-8", "a4"},
      {"de_DE@euro", "a4"},
      {"C", "a4"},
      {"POSIX", "a4"},
      {"", "a4"},
      {"C.UTF-8", "a4"},
      {"en_USX.UTF-8", "a4"},
  };
  for (const auto& c : cases) EXPECT_EQ(cli::paper_for_locale(c.locale).name, c.paper) << c.locale;
  EXPECT_EQ(cli::paper_named("A4")->name, "a4");
  EXPECT_DOUBLE_EQ(cli::paper_named("Letter")->width, 612);
  EXPECT_FALSE(cli::paper_named("legal"));
}

TEST(ChartData, WhoIsSeated) {
  struct Case {
    const char* id;
    bool seated;
  } cases[] = {{"T1        ", true},  {"NONE      ", false}, {"NONEXTRA  ", false}, {"          ", false},
               {" T1       ", false}, {"NON       ", true},  {"1NONE     ", true}};
  for (const auto& c : cases) EXPECT_EQ(cli::seats_guest(c.id), c.seated) << c.id;
}

// The reception tables give the chart its seats: persons against seats,
// an over-full table known as such, and a table nobody sits at yet shown
// in its place.  A folder without rtables.dbf has no seats.
TEST(ChartData, TheReceptionTablesGiveTheSeats) {
  Folder f({{"Adams", "Ms. Adams", 6, "B2"}, {"Brown", "Mr. Brown", 5, "B2"}, {"Cole", "Mr. Cole", 2, "D4"}});
  SeatingChart before = cli::read_seating(f.path());
  ASSERT_EQ(before.tables.size(), 2u);
  EXPECT_EQ(before.tables[0].seats, 0);
  {
    auto t = wp::db::Table::open(f.dir.file("rtables.dbf"));
    t->append_record({{fld::T_ID, wp::Value::C("b2")}, {fld::T_SEATS, wp::Value::N(10)}});
    t->append_record({{fld::T_ID, wp::Value::C("C3")}, {fld::T_SEATS, wp::Value::N(8)}});
    t->append_record({{fld::T_ID, wp::Value::C("NONE")}, {fld::T_SEATS, wp::Value::N(8)}});
    t->close();
  }
  SeatingChart c = cli::read_seating(f.path());
  ASSERT_EQ(c.tables.size(), 3u);
  EXPECT_EQ(c.tables[0].id, "B2");
  EXPECT_EQ(c.tables[0].seats, 10);
  EXPECT_TRUE(c.tables[0].over());
  EXPECT_EQ(c.tables[1].id, "C3");
  EXPECT_EQ(c.tables[1].persons, 0);
  EXPECT_EQ(c.tables[1].seats, 8);
  EXPECT_FALSE(c.tables[1].over());
  EXPECT_EQ(c.tables[2].id, "D4");
  EXPECT_EQ(c.tables[2].seats, 0);
  EXPECT_FALSE(c.tables[2].over()) << "no seats known: never over";
}

TEST(ChartData, TablesInIdOrderGuestsInNameOrderAndTheUnseated) {
  Folder f({{"zeller", "Mr. Zeller", 1, "B2"},
            {"Adams", "Ms. Adams", 2, "B2"},
            {cp("Müller"), cp("Zoë Müller"), 3, "A1"},
            {"Brown", "", 1, "B2"},               // no formal name: the last name stands in
            {"Gone", "Mr. Gone", 4, "A1", true},  // deleted
            {"Young", "Ms. Young", 1, "NONE"},
            {"Blank", "Mr. Blank", 1, ""},
            {"Nobody", "Mr. Nobody", 2, "NONEYET"},
            {"Able", "Mrs. Able", 1, "A1"}});
  SeatingChart c = cli::read_seating(f.path());
  ASSERT_EQ(c.tables.size(), 2u);
  EXPECT_EQ(c.tables[0].id, "A1");
  ASSERT_EQ(c.tables[0].guests.size(), 2u);
  EXPECT_EQ(c.tables[0].guests[0].name, "Mrs. Able");
  EXPECT_EQ(c.tables[0].guests[1].name, "Zoë Müller");  // code page 437 read as UTF-8
  EXPECT_EQ(c.tables[0].persons, 4);                    // the deleted guest's 4 not counted
  EXPECT_EQ(c.tables[1].id, "B2");
  std::vector<std::string> b2;
  for (const auto& g : c.tables[1].guests) b2.push_back(g.name);
  EXPECT_EQ(b2, (std::vector<std::string>{"Ms. Adams", "Brown", "Mr. Zeller"}));  // case ignored
  EXPECT_EQ(c.tables[1].persons, 4);
  std::vector<std::string> waiting;
  for (const auto& g : c.unseated) waiting.push_back(g.name);
  EXPECT_EQ(waiting, (std::vector<std::string>{"Mr. Blank", "Mr. Nobody", "Ms. Young"}));
  EXPECT_EQ(c.date, "");  // no WEDDATE.MEM
}

// Table ids as a venue numbers them, whatever their text order; the
// seated guests in name order with their tables, for the index.
TEST(ChartData, TablesInNaturalOrderAndTheSeatedInNameOrder) {
  std::vector<GuestRow> rows;
  for (const char* id : {"15", "2", "12A", "1", "10", "12", "b", "A", "02B", "11", "3"})
    rows.push_back({std::string("L") + id, std::string("Guest ") + id, 1, id});
  Folder f(rows);
  SeatingChart c = cli::read_seating(f.path());
  std::vector<std::string> ids;
  for (const auto& t : c.tables) ids.push_back(t.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "02B", "3", "10", "11", "12", "12A", "15", "A", "b"}));
  ASSERT_EQ(c.seated.size(), rows.size());
  EXPECT_EQ(c.seated.front().guest.name, "Guest 02B");  // L02B: by last name
  EXPECT_EQ(c.seated.front().table, "02B");
  EXPECT_EQ(c.seated.back().table, "b");
  EXPECT_TRUE(cli::natural_less("9", "10"));
  EXPECT_FALSE(cli::natural_less("10", "9"));
  EXPECT_TRUE(cli::natural_less("12", "12A"));
  EXPECT_FALSE(cli::natural_less("12", "12"));
}

// The heading names the couple (the return address's first line, or the
// --title); each table gets one seat mark per person; the SVG's names are
// text; the index is the last page.
TEST(ChartDraw, CoupleMarksPerPersonNamesAsTextAndTheIndexLast) {
  Folder f({{"Adams", "Mr. & Mrs. Adams", 2, "1"},
            {"Brown", "The Brown Family", 5, "1"},
            {"Cole", "Ms. Cole", 1, "1"},
            {"Dean", "Mr. Dean", 2, "2"},
            {"Ford", "Dr. <Ford>", 1, "NONE"}});
  wp::fs::write_atomic(f.dir.file("RETURN.TXT"), "Ren\xC3\xA9 & Ann Smith\n12 Oak St\n");
  SeatingChart chart = cli::read_seating(f.path());
  EXPECT_EQ(chart.couple, "René & Ann Smith");
  cli::ChartSummary sum;
  std::string svg = cli::draw_chart(chart, cli::paper_a4(), ChartFormat::Svg, &sum);
  EXPECT_EQ(sum.seat_marks, 10);  // 8 persons at table 1, 2 at table 2
  size_t marks = 0;
  for (size_t at = 0; (at = svg.find("class=\"seat\"", at)) != std::string::npos; ++at) ++marks;
  EXPECT_EQ(marks, 10u);
  // The text of each <text>, its <tspan>s joined: a name broken over lines
  // reads whole (a no-break space before the count).
  std::vector<std::string> texts;
  for (size_t at = 0; (at = svg.find("<text", at)) != std::string::npos; ++at) {
    std::string element = svg.substr(at, svg.find("</text>", at) - at), plain;
    bool in_tag = false;
    for (char ch : element) {
      if (ch == '<') in_tag = true;
      else if (ch == '>') in_tag = false;
      else if (!in_tag) plain += ch;
    }
    texts.push_back(plain);
  }
  for (const char* text : {"René &amp; Ann Smith", "Mr. &amp; Mrs. Adams\u00A0(2)", "The Brown Family\u00A0(5)",
                           "Dr. &lt;Ford&gt;\u00A0(1)", "8 persons"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text << svg;
  EXPECT_EQ(svg.find("<symbol"), std::string::npos);  // no letters drawn as outlines
  // The last sheet: the index, every seated guest with the table.
  const std::string last = svg.substr(svg.rfind("<g class=\"sheet\""));
  EXPECT_NE(last.find(">Guests and their tables</tspan>"), std::string::npos) << last;
  size_t adams = last.find(">Mr. &amp; Mrs. Adams\u00A0(2)</tspan>"), dean = last.find(">Mr. Dean\u00A0(2)</tspan>");
  EXPECT_NE(adams, std::string::npos);
  EXPECT_LT(adams, dean);
  EXPECT_EQ(last.find("Ford"), std::string::npos);  // not seated: not in the index
  EXPECT_EQ(sum.indexed, 4);
  // --title wins over the return address.
  Outcome r = run(f.path(), {"-o", "t.svg", "--title", "Kim & Lee"});
  EXPECT_EQ(r.status, cli::Done) << r.err;
  const std::string titled = wp::fs::read_all(f.dir.file("t.svg"));
  EXPECT_NE(titled.find(">Kim &amp; Lee</tspan>"), std::string::npos);
  EXPECT_EQ(titled.find("Ann Smith"), std::string::npos);
}

TEST(ChartData, WeddingDateAndDamagedFiles) {
  Folder f({{"Adams", "Ms. Adams", 2, "B2"}});
  wp::mem::write(f.dir.file("WEDDATE.MEM"), {{"WEDDING_DA", wp::Value::D(wp::date::from_ymd(2027, 6, 12))}});
  EXPECT_EQ(cli::read_seating(f.path()).date, "Saturday, June 12, 2027");

  // A settings file cut short, then a guest table cut inside its records.
  std::string mem = wp::fs::read_all(f.dir.file("WEDDATE.MEM"));
  wp::fs::write_atomic(f.dir.file("WEDDATE.MEM"), mem.substr(0, mem.size() / 2));
  EXPECT_THROW(cli::read_seating(f.path()), wp::FileError);
  wp::fs::remove_file(f.dir.file("WEDDATE.MEM"));
  std::string dbf = wp::fs::read_all(f.dir.file("guests.dbf"));
  wp::fs::write_atomic(f.dir.file("guests.dbf"), dbf.substr(0, dbf.size() - 20));
  EXPECT_THROW(cli::read_seating(f.path()), wp::FileError);
  wp::fs::write_atomic(f.dir.file("guests.dbf"), "not a table at all");
  EXPECT_THROW(cli::read_seating(f.path()), wp::FileError);
}

TEST(ChartData, ATableTheProgramHoldsOpenIsRefused) {
  Folder f({{"Adams", "Ms. Adams", 2, "B2"}});
  auto held = wp::db::Table::open(f.dir.file("guests.dbf"), true);
  try {
    cli::read_seating(f.path());
    ADD_FAILURE() << "read a table held exclusively";
  } catch (const wp::FileError& e) {
    EXPECT_EQ(e.dos_code(), wp::dos::SharingViolation);
  }
}

TEST(ChartDraw, PagesForTablesAndTheUnseatedList) {
  struct Case {
    int seated, tables, unseated;
    int pages, drawn, index_pages;
  } cases[] = {
      {60, 8, 5, 3, 8, 1},     // six tables a page; the list under the last two; the index
      {36, 6, 3, 3, 6, 1},     // a full page of tables: the list on a page of its own
      {0, 1, 7, 1, 0, 0},      // nobody seated: the list alone, no index
      {0, 1, 0, 1, 0, 0},      // an empty guest list: one page saying so
      {0, 1, 400, 3, 0, 0},    // a long list runs on over pages
      {13, 13, 0, 4, 13, 1},   // one guest a table
      {300, 30, 0, 8, 30, 3},  // a long index runs on over pages
  };
  for (const auto& c : cases) {
    Folder f(many(c.seated, c.tables, c.unseated));
    SeatingChart chart = cli::read_seating(f.path());
    for (auto format : {ChartFormat::Pdf, ChartFormat::Svg}) {
      cli::ChartSummary sum;
      std::string bytes = cli::draw_chart(chart, cli::paper_a4(), format, &sum);
      EXPECT_EQ(sum.pages, c.pages) << c.seated << "/" << c.tables << "/" << c.unseated;
      EXPECT_EQ(sum.tables, c.drawn);
      EXPECT_EQ(sum.unseated, c.unseated);
      EXPECT_EQ(sum.index_pages, c.index_pages);
      EXPECT_EQ(sum.indexed, c.seated);
      EXPECT_EQ(bytes.rfind(format == ChartFormat::Pdf ? "%PDF-" : "<?xml", 0), 0u);
    }
  }
}

TEST(ChartDraw, LongNamesAndCrowdedTablesAreSetSmallerNotCut) {
  // Eight ordinary guests fit at the full size.
  Folder few(many(8, 1, 0));
  cli::ChartSummary sum;
  cli::draw_chart(cli::read_seating(few.path()), cli::paper_a4(), ChartFormat::Pdf, &sum);
  EXPECT_DOUBLE_EQ(sum.smallest_text, 8.5);
  // A 40-letter name without a blank, and thirty guests at one table.
  std::vector<GuestRow> crowd = many(30, 1, 0);
  crowd.push_back({"Long", std::string(40, 'W'), 1, "A10"});
  Folder big(crowd);
  cli::draw_chart(cli::read_seating(big.path()), cli::paper_letter(), ChartFormat::Pdf, &sum);
  EXPECT_LT(sum.smallest_text, 8.5);
  EXPECT_GE(sum.smallest_text, 5);
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ChartOutput, TheSvgGoesToTheFileSheetBySheetAsTheWholeDocument) {
  Folder f(many(300, 30, 5));
  const SeatingChart chart = cli::read_seating(f.path());
  cli::ChartSummary whole_sum, written_sum;
  const std::string whole = cli::draw_chart(chart, cli::paper_a4(), ChartFormat::Svg, &whole_sum);
  ASSERT_GT(whole_sum.pages, 2);
  const std::string path = f.dir.file("chart.svg");
  { std::ofstream(path) << "an older chart, longer than nothing"; }
  cli::write_chart(chart, cli::paper_a4(), ChartFormat::Svg, path, &written_sum);
  EXPECT_EQ(file_text(path), whole);
  EXPECT_EQ(written_sum.pages, whole_sum.pages);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(ChartOutput, AFileMadePieceByPieceIsWholeOrNotWritten) {
  fixture::TempDir dir;
  const std::string path = dir.file("out.svg");
  { std::ofstream(path) << "old"; }
  // Pieces small and large, around the buffer's size.
  const std::string big(200000, 'b');
  cli::write_output(path, [&](const cli::OutputPiece& put) {
    for (int i = 0; i < 5000; ++i) put("piece ");
    put(big);
    put("end");
  });
  std::string want;
  for (int i = 0; i < 5000; ++i) want += "piece ";
  EXPECT_EQ(file_text(path), want + big + "end");
  // Failing half-way: the file stays as it was, no temporary left.
  EXPECT_THROW(cli::write_output(path,
                                 [&](const cli::OutputPiece& put) {
                                   put(big);
                                   throw std::runtime_error("drawing failed");
                                 }),
               std::runtime_error);
  EXPECT_EQ(file_text(path), want + big + "end");
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  // A device is written into in place.
  EXPECT_NO_THROW(cli::write_output("/dev/null", [&](const cli::OutputPiece& put) { put(big); }));
}

TEST(ChartCommand, WritesTheChartWhereAsked) {
  Folder f(many(10, 2, 1));
  Outcome r = run(f.path(), {"--paper", "letter"});
  EXPECT_EQ(r.status, cli::Done) << r.err;
  EXPECT_EQ(r.out, "seating.pdf: 2 tables, 1 not seated, 2 pages (letter)\n");
  EXPECT_EQ(wp::fs::read_all(f.dir.file("seating.pdf")).rfind("%PDF-", 0), 0u);
  r = run(f.path(), {"-o", "plan.SVG"});
  EXPECT_EQ(r.status, cli::Done) << r.err;
  EXPECT_EQ(wp::fs::read_all(f.dir.file("plan.SVG")).rfind("<?xml", 0), 0u);
  // Only the chart was written: no temporary left, the tables as they were.
  EXPECT_FALSE(wp::fs::exists(f.path(), "plan.SVG.tmp"));
}

TEST(ChartCommand, UsageErrorsRefusalsAndBadData) {
  Folder f(many(4, 1, 1));
  fixture::TempDir empty;
  struct Case {
    std::string dir;
    std::vector<std::string> args;
    int status;
    const char* out_has;
    const char* err_has;
  } cases[] = {
      {f.path(), {"--help"}, cli::Done, "usage: wedding seating-chart", ""},
      {f.path(), {"--paper", "legal"}, cli::Refused, "", "unknown paper legal"},
      {f.path(), {"--colour"}, cli::Refused, "", "usage: wedding seating-chart"},
      {f.path(), {"guests"}, cli::Refused, "", "unexpected word guests"},
      {f.path(), {"-o"}, cli::Refused, "", "usage:"},
      // A chart never goes over a table or a settings file.
      {f.path(), {"-o", "GUESTS.DBF"}, cli::Refused, "", "the planner's own files"},
      {f.path(), {"--output=weddate.mem"}, cli::Refused, "", "the planner's own files"},
      {empty.path(), {}, cli::Refused, "", "is not a wedding data folder"},
  };
  for (const auto& c : cases) {
    Outcome r = run(c.dir, c.args);
    std::string what = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(r.status, c.status) << what;
    EXPECT_NE(r.out.find(c.out_has), std::string::npos) << what << ": " << r.out;
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << what << ": " << r.err;
  }
  EXPECT_FALSE(wp::fs::exists(f.path(), "seating.pdf"));
  EXPECT_FALSE(wp::fs::exists(f.path(), "weddate.mem"));
  EXPECT_EQ(cli::read_seating(f.path()).tables.size(), 1u);  // the guest table whole

  // The planner holds the folder: refused at once, nothing written.
  {
    auto program = wp::fs::FolderLock::acquire(f.path(), wp::fs::FolderLock::Mode::Exclusive);
    Outcome r = run(f.path(), {});
    EXPECT_EQ(r.status, cli::Refused);
    EXPECT_NE(r.err.find("wedding seating-chart: the wedding planner is running on"), std::string::npos);
    EXPECT_FALSE(wp::fs::exists(f.path(), "seating.pdf"));
  }
  // Another reader (an export) shares the folder.
  {
    auto reader = wp::fs::FolderLock::acquire(f.path(), wp::fs::FolderLock::Mode::Shared);
    EXPECT_EQ(run(f.path(), {}).status, cli::Done);
  }
  // A damaged guest table: status 1, the file named, no chart.
  wp::fs::remove_file(f.dir.file("seating.pdf"));
  wp::fs::write_atomic(f.dir.file("guests.dbf"), std::string(40, '\x03'));
  Outcome r = run(f.path(), {});
  EXPECT_EQ(r.status, cli::BadData);
  EXPECT_NE(r.err.find("guests.dbf"), std::string::npos) << r.err;
  EXPECT_FALSE(wp::fs::exists(f.path(), "seating.pdf"));
}

}  // namespace

namespace {

Outcome run_cards(const std::string& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "place-cards");
  return cli_run::wedding(dir, std::move(args));
}

// Place cards: one per seated guest record, six to a sheet on A4 and on
// letter, the unseated left out; the command's refusals are the chart's.
TEST(PlaceCards, OneCardPerSeatedGuestSixToASheet) {
  Folder f(many(13, 3, 4));
  Outcome r = run_cards(f.path(), {"--paper", "letter"});
  EXPECT_EQ(r.status, cli::Done) << r.err;
  EXPECT_EQ(r.out, "place-cards.pdf: 13 cards, 3 sheets of 6 (letter)\n");
  EXPECT_EQ(wp::fs::read_all(f.dir.file("place-cards.pdf")).rfind("%PDF-", 0), 0u);
  cli::CardSummary sum;
  cli::draw_place_cards(cli::read_seating(f.path()), cli::paper_a4(), &sum);
  EXPECT_EQ(sum.cards, 13);
  EXPECT_EQ(sum.per_sheet, 6);
  EXPECT_GT(sum.smallest_text, 10);  // ordinary names at a size to read from across the table

  fixture::TempDir empty;
  Folder nobody(many(0, 1, 3));
  struct Case {
    std::string dir;
    std::vector<std::string> args;
    int status;
    const char* out_has;
    const char* err_has;
  } cases[] = {
      {f.path(), {"--help"}, cli::Done, "usage: wedding place-cards", ""},
      {f.path(), {"--paper", "legal"}, cli::Refused, "", "unknown paper legal"},
      {f.path(), {"-o", "guests.dbf"}, cli::Refused, "", "the planner's own files"},
      {empty.path(), {}, cli::Refused, "", "is not a wedding data folder"},
      {nobody.path(), {}, cli::BadData, "", "nobody is seated yet"},
  };
  for (const auto& c : cases) {
    Outcome o = run_cards(c.dir, c.args);
    std::string what = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(o.status, c.status) << what;
    EXPECT_NE(o.out.find(c.out_has), std::string::npos) << what << ": " << o.out;
    EXPECT_NE(o.err.find(c.err_has), std::string::npos) << what << ": " << o.err;
  }
  EXPECT_FALSE(wp::fs::exists(nobody.path(), "place-cards.pdf"));
  auto program = wp::fs::FolderLock::acquire(f.path(), wp::fs::FolderLock::Mode::Exclusive);
  EXPECT_EQ(run_cards(f.path(), {"-o", "again.pdf"}).status, cli::Refused);
  EXPECT_FALSE(wp::fs::exists(f.path(), "again.pdf"));
}

}  // namespace

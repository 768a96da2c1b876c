// The seven reports driven with scripted keys: variant and destination
// menus, the RSVP and seating filters, the two cost orders, the one-month
// listing, Esc during a run, printer jobs, and report files replaced whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "app_fixture.h"
#include "cli/commands.h"
#include "data/fields.h"
#include "data/openers.h"
#include "env_guard.h"
#include "platform/clock.h"
#include "platform/date.h"
#include "platform/files.h"
#include "print/printer.h"
#include "print/report_defs.h"
#include "data/payments.h"
#include "print/reports.h"

namespace fld = app::fld;

namespace {

using fixture::AppFixture;
namespace key = wp::key;

struct ReportFixture : AppFixture {
  ReportFixture() {
    // LPT1 prints to a file of the test's own, so the printer is ready.
    env.set("WEDDING_LPT1", ("file:" + dir.file("printer.out")).c_str());
    for (const auto& f : app::shipped_forms())
      wp::fs::copy_atomic(std::string(WEDDING_SOURCE_DIR) + "/share/wedding/" + f.name + ".frm",
                          dir.file(f.name + ".frm"));
    // A job to a port on a spooler queue is taken as job 7 of that queue.
    app::set_job_channel([this](app::App& a, const std::string& title, const std::string& text, std::string&,
                                const app::JobOptions&, app::JobReceipt& receipt) {
      jobs.push_back({title, text});
      if (std::string queue = app::printer_queue(a); !queue.empty()) receipt = {queue, 7};
      return true;
    });
  }
  ~ReportFixture() { app::set_job_channel(nullptr); }

  fixture::EnvGuard env;

  void guest(const std::string& lname, const std::string& fname, bool accept, int number,
             const std::string& tblid = "NONE") {
    add_guest(lname, fname, " ", number, tblid);
    auto& t = *app().db().table(1);
    t.put(fld::G_ACCEPT, wp::Value::L(accept));
    t.flush();
  }
  void cost(const std::string& item, double amount, int32_t date) {
    auto& db = app().db();
    db.select(3);
    if (!db.table(3)) db.use("costs.dbf", "COSTS", true);
    auto& t = db.current();
    t.append_blank();
    t.put(fld::C_ITEM, wp::Value::C(item));
    t.put(fld::C_COST, wp::Value::N(amount));
    t.put(fld::C_BNAME, wp::Value::C("SHOP " + item));
    t.put(fld::C_DATE, wp::Value::D(date));
    t.flush();
  }
  void event(int32_t date, const std::string& memo) {
    auto& db = app().db();
    db.select(4);
    if (!db.table(4)) db.use("dates.dbf", "DATES", true);
    auto& t = db.current();
    t.append_blank();
    t.put(fld::D_DATE, wp::Value::D(date));
    t.put(fld::D_MEMO, wp::Value::C(memo));
    t.flush();
  }
  // Keys that send a report to a file: the closing line that names the
  // file waits for a key (after the run, which the pause lets by).
  void to_file(const char* keys) { be.keys(keys).pause(0.1).key(wp::key::Enter); }
  void report(app::ReportEntry entry) {
    app().db().close_all();
    app::REPORT(app(), entry);
  }
  // The file's lines, form feeds left out.
  std::vector<std::string> file_lines(const std::string& name) {
    std::string text = wp::fs::read_all(dir.file(name));
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
      if (c == '\f') continue;
      if (c == '\n') {
        out.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    return out;
  }
  // Shown rows from the top, trimmed, down to the last non-blank one.
  std::vector<std::string> shown_rows() {
    std::vector<std::string> rows;
    for (int r = 0; r < wp::kRows; ++r) rows.push_back(wp::trim_right(row(r)));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }
  bool file_has(const std::string& name, const std::string& text) {
    return wp::fs::read_all(dir.file(name)).find(text) != std::string::npos;
  }
  struct Job { std::string title, text; };
  std::vector<Job> jobs;
};

int32_t ymd(int y, int m, int d) { return wp::date::from_ymd(y, m, d); }

// The folder's files with their sizes and times of change.
std::string folder_listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    struct stat st {};
    ::stat(e.path().c_str(), &st);
    names.push_back(e.path().filename().string() + ":" + std::to_string(st.st_size) + ":" +
                    std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec));
  }
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& n : names) out += n + " ";
  return out;
}

TEST(Reports, RsvpToTheScreenShowsOnlyAcceptedGuestsUnderItsHeadingThenWaits) {
  ReportFixture f;
  f.guest("SMITH", "MR JOHN SMITH", true, 2);
  f.guest("JONES", "MS JANE JONES", false, 1);
  std::vector<std::string> screen;
  f.be.keys("22").pause(1).then([&] { screen = f.shown_rows(); }).key('x');
  f.report(app::ReportEntry::Guests);
  std::string all;
  for (auto& s : screen) all += s + "\n";
  EXPECT_NE(all.find("GUESTS WHO HAVE SENT BACK AN RSVP"), std::string::npos) << all;
  EXPECT_NE(all.find("MR JOHN SMITH"), std::string::npos) << all;
  EXPECT_EQ(all.find("MS JANE JONES"), std::string::npos) << all;
  ASSERT_FALSE(screen.empty());
  EXPECT_EQ(screen.back(), "Press any key to continue...");
  EXPECT_TRUE(f.be.script_empty());
  // Back on the menu's settings, screen cleared.
  EXPECT_EQ(f.app().sys.set().message_row, 22);
  EXPECT_FALSE(f.app().con().is_bound(key::Left));
  EXPECT_FALSE(f.app().con().is_bound(key::Right));
  EXPECT_EQ(f.now(0), std::string(80, ' '));
}

TEST(Reports, GuestMenuAndDestinationMenuLook) {
  ReportFixture f;
  f.be.then([&] {
    EXPECT_EQ(f.row(4, 27, 26), "GUEST LIST RELATED REPORTS");
    EXPECT_EQ(f.row(10, 25, 31), "3.- LIST OF BRIDE AFFILIATIONS ");
    EXPECT_EQ(f.row(18, 5, 8), "USE THE ");
    EXPECT_EQ(f.shown().at(18, 13).ch, 24);
    EXPECT_EQ(f.shown().at(18, 14).ch, 25);
    EXPECT_EQ(f.shown().at(4, 27).attr, 0x1B);  // HELP_TEXT
    EXPECT_NE(f.row(20).find("LISTS ALL INVITED WEDDING GUESTS"), std::string::npos);
  });
  f.be.key('1').then([&] {
    EXPECT_EQ(f.row(4, 31, 18), "REPORT DESTINATION");
    EXPECT_EQ(f.row(15, 18, 44), "USE THE ESCAPE KEY TO PAUSE/ABORT THE REPORT");
    EXPECT_EQ(f.row(11, 30, 21), "4.- PRINTER OPTIONS  ");
  });
  f.be.key(key::Esc);
  f.report(app::ReportEntry::Guests);
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_TRUE(f.jobs.empty());
  EXPECT_FALSE(wp::fs::exists(f.dir.path(), "AGUESTS.RPT"));
}

TEST(Reports, AffiliationReportsTakeOnlyTheirSide) {
  ReportFixture f;
  f.add_guest("B1", "BRIDE FRIEND", "B", 1);
  f.add_guest("G1", "GROOM FRIEND", "G", 1);
  f.add_guest("N1", "NOBODY IN PARTICULAR", " ", 1);
  f.to_file("33");
  f.report(app::ReportEntry::Guests);
  f.to_file("43");
  f.report(app::ReportEntry::Guests);
  EXPECT_TRUE(f.file_has("BGUESTS.RPT", "BRIDE FRIEND"));
  EXPECT_FALSE(f.file_has("BGUESTS.RPT", "GROOM FRIEND"));
  EXPECT_FALSE(f.file_has("BGUESTS.RPT", "NOBODY"));
  EXPECT_TRUE(f.file_has("GGUESTS.RPT", "GROOM FRIEND"));
  EXPECT_FALSE(f.file_has("GGUESTS.RPT", "BRIDE FRIEND"));
}

// Only table ids that begin with "NONE" are left out: a guest whose id is
// blank is listed, in name order with the others.
TEST(Reports, SeatingLeavesOutOnlyNoneTablesInNameOrderWithTotal) {
  ReportFixture f;
  f.guest("ZED", "MR ZED", false, 2, "T1");
  f.guest("ADAMS", "MS ADAMS", false, 1, "T2");
  f.guest("NOBODY", "MR NOBODY", false, 5, "NONE");
  f.guest("NONESUCH", "MR NONESUCH", false, 3, "NONE2");
  f.guest("BLANK", "MR BLANK", false, 7, " ");
  f.to_file("3");
  f.report(app::ReportEntry::Seating);
  auto lines = f.file_lines("TABLES.RPT");
  std::vector<std::string> body;
  for (auto& l : lines)
    if (l.find("MR ") != std::string::npos || l.find("MS ") != std::string::npos) body.push_back(l);
  ASSERT_EQ(body.size(), 3u);
  EXPECT_EQ(body[0].substr(0, 5), "ADAMS");
  EXPECT_NE(body[0].find("T2"), std::string::npos);
  EXPECT_EQ(body[1].substr(0, 5), "BLANK");
  EXPECT_EQ(body[2].substr(0, 3), "ZED");
  // The report's own lines end with the total; the tables' seats follow.
  auto seats = std::find(lines.begin(), lines.end(), "TABLE       PERSONS  SEATS");
  ASSERT_NE(seats, lines.end());
  const size_t end = static_cast<size_t>(seats - lines.begin()) - 1;  // the blank line before
  ASSERT_GE(end, 2u);
  EXPECT_EQ(lines[end - 2], "*** Total ***");
  EXPECT_EQ(wp::trim_both(lines[end - 1]), "10");
}

// After the seating report, each table's persons against the seats the
// reception tables give it, an over-full table flagged.
TEST(Reports, SeatingEndsWithEachTablesSeatsAndFlagsAnOverFullOne) {
  ReportFixture f;
  f.guest("ZED", "MR ZED", false, 2, "T1");
  f.guest("ADAMS", "MS ADAMS", false, 9, "T2");
  f.guest("BAKER", "MR BAKER", false, 3, "T2");
  f.guest("COLE", "MR COLE", false, 4, "T3");
  {
    auto t = wp::db::Table::open(f.dir.file("rtables.dbf"), true);
    for (auto [id, n] : {std::pair{"T1", 10}, {"T2", 10}, {"EMPTY", 6}}) {
      t->append_blank();
      t->put(fld::T_ID, wp::Value::C(id));
      t->put(fld::T_SEATS, wp::Value::N(n));
    }
  }
  f.to_file("3");
  f.report(app::ReportEntry::Seating);
  auto lines = f.file_lines("TABLES.RPT");
  auto at = std::find(lines.begin(), lines.end(), "TABLE       PERSONS  SEATS");
  ASSERT_NE(at, lines.end());
  std::vector<std::string> rows(at + 1, lines.end());
  for (auto& r : rows) r = wp::trim_right(r);
  EXPECT_EQ(rows, (std::vector<std::string>{"EMPTY             0      6", "T1                2     10",
                                            "T2               12     10  OVER-FULL", "T3                4"}));
}

TEST(Reports, CostsByDateAndByItemUseOneDefinitionInTwoOrders) {
  ReportFixture f;
  f.cost("CAKE", 300, ymd(2024, 5, 2));
  f.cost("BAND", 1200.5, ymd(2024, 7, 1));
  f.cost("ALTAR FLOWERS", 99.99, ymd(2024, 6, 1));
  auto items = [&] {
    std::vector<std::string> v;
    for (auto& l : f.file_lines("WCOSTS.RPT"))
      for (const char* it : {"CAKE", "BAND", "ALTAR FLOWERS"})
        if (l.rfind(it, 0) == 0) v.push_back(it);
    return v;
  };
  f.to_file("13");
  f.report(app::ReportEntry::Costs);
  auto by_date = f.file_lines("WCOSTS.RPT");
  EXPECT_EQ(items(), (std::vector<std::string>{"CAKE", "ALTAR FLOWERS", "BAND"}));
  EXPECT_EQ(wp::trim_both(by_date.back()), "1600.49");
  // Back in item order afterwards.
  EXPECT_EQ(app::table_of(f.app(), app::COSTS).index_key(app::table_of(f.app(), app::COSTS).order()),
            "UPPER(c_item)");
  f.to_file("23");
  f.report(app::ReportEntry::Costs);
  EXPECT_EQ(items(), (std::vector<std::string>{"ALTAR FLOWERS", "BAND", "CAKE"}));
  auto by_item = f.file_lines("WCOSTS.RPT");
  // Each page says its order above the title; the rest is the same.
  auto heading = [](std::vector<std::string>& lines, const std::string& order) {
    auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return wp::trim_both(l) == order; });
    if (at == lines.end()) return false;
    bool titled = at + 1 != lines.end() && wp::trim_both(*(at + 1)) == "WEDDING COSTS";
    lines.erase(at);
    return titled;
  };
  EXPECT_TRUE(heading(by_date, "BY DATE"));
  EXPECT_TRUE(heading(by_item, "BY ITEM"));
  std::sort(by_date.begin(), by_date.end());
  std::sort(by_item.begin(), by_item.end());
  EXPECT_EQ(by_date, by_item);
}

TEST(Reports, FileRunHoldsWhatScrolledAndTheNextRunReplacesIt) {
  ReportFixture f;
  f.event(ymd(2024, 6, 1), "RESERVE THE HALL");
  f.event(ymd(2024, 5, 1), "ORDER THE INVITATIONS AND SEND THEM OUT TO EVERY GUEST ON THE LIST BEFORE THE END OF THE MONTH");
  std::vector<std::string> screen;
  f.to_file("13");
  f.report(app::ReportEntry::Calendar);
  // A file run does not wait; the same run to the screen shows its lines.
  auto file = f.file_lines("DATES.RPT");
  f.be.keys("12").pause(1).then([&] { screen = f.shown_rows(); }).key('x');
  f.report(app::ReportEntry::Calendar);
  ASSERT_FALSE(screen.empty());
  screen.pop_back();  // "Press any key to continue..."
  EXPECT_EQ(screen, file);
  EXPECT_NE(std::find(file.begin(), file.end(), std::string(10 + 1 + 9 + 1, ' ') + "THE LIST BEFORE THE END OF THE MONTH"),
            file.end()) << "the memo goes on in its column";
  f.event(ymd(2024, 7, 4), "FIREWORKS");
  f.to_file("13");
  f.report(app::ReportEntry::Calendar);
  EXPECT_TRUE(f.file_has("DATES.RPT", "FIREWORKS"));
  EXPECT_EQ(std::count(file.begin(), file.end(), "Page No.     1"), 1);
  EXPECT_EQ(f.file_lines("DATES.RPT").size(), file.size() + 2);  // one more event, double spaced
  for (auto& e : std::filesystem::directory_iterator(f.dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".new"), std::string::npos) << e.path();
}

TEST(Reports, OneMonthTakesExactlyThatMonthOfThatYear) {
  ReportFixture f;
  f.event(ymd(2023, 6, 1), "LAST YEAR");
  f.event(ymd(2024, 6, 1), "FIRST OF JUNE");
  f.event(ymd(2024, 6, 30), "LAST OF JUNE");
  f.event(ymd(2025, 6, 30), "NEXT YEAR");
  f.event(ymd(2024, 7, 1), "JULY");
  f.event(ymd(2024, 5, 31), "MAY");
  f.be.keys("2").then([&] {
    EXPECT_EQ(f.row(4, 35, 12), "MONTHES MENU");
    EXPECT_EQ(f.row(14, 28, 14), "F.- JUNE      ");
    EXPECT_EQ(f.row(14, 43, 14), "L.- DECEMBER  ");
  });
  f.be.keys("F").then([&] {
    EXPECT_EQ(f.row(16, 15, 45), "ENTER A YEAR TO GO WITH THE MONTH JUST CHOSEN");
  });
  f.to_file("2024\r3");
  f.report(app::ReportEntry::Calendar);
  for (const char* in : {"FIRST OF JUNE", "LAST OF JUNE"}) EXPECT_TRUE(f.file_has("DATES.RPT", in)) << in;
  for (const char* out : {"LAST YEAR", "NEXT YEAR", "JULY", "MAY"}) EXPECT_FALSE(f.file_has("DATES.RPT", out)) << out;

  // The year offered is this year.
  f.app().db().close_all();
  f.be.fake_clock().set(ymd(2025, 1, 10));
  f.to_file("2F\r3");
  f.report(app::ReportEntry::Calendar);
  EXPECT_TRUE(f.file_has("DATES.RPT", "NEXT YEAR"));
  EXPECT_FALSE(f.file_has("DATES.RPT", "JUNE"));
}

// Esc and Y stops a long run; Esc and another answer goes on.
TEST(Reports, EscThenYAbortsAndEscThenAnotherKeyContinues) {
  for (bool abort : {true, false}) {
    ReportFixture f;
    for (int i = 0; i < 60; ++i) f.add_guest("G" + std::to_string(100 + i), "GUEST " + std::to_string(100 + i));
    f.be.keys("13").key(key::Esc).then([&] {
      EXPECT_NE(f.row(2).find("IF YOU WISH TO ABORT ENTER Y, OTHERWISE PRESS ANY KEY"), std::string::npos);
    });
    f.be.keys(abort ? "y\r" : "n\r").pause(0.1).key(key::Enter);  // and the closing line
    f.report(app::ReportEntry::Guests);
    EXPECT_TRUE(f.be.script_empty());
    // Esc is read before the first record; an abort leaves an empty report.
    EXPECT_EQ(f.file_has("AGUESTS.RPT", "Page No."), !abort);
    EXPECT_EQ(f.file_has("AGUESTS.RPT", "GUEST 159"), !abort);
    EXPECT_EQ(f.file_has("AGUESTS.RPT", "*** Total ***"), !abort);
  }
}

// The abort question drawn while a report scrolls: its box holds its
// frame, its question and the answer field, and nothing of the report.
TEST(Reports, TheAbortBoxHoldsOnlyItsOwnTextWhileALongReportRuns) {
  ReportFixture f;
  for (int i = 0; i < 120; ++i)
    f.add_guest("G" + std::to_string(1000 + i), "GUEST NUMBER " + std::to_string(1000 + i) + " OF MANY",
                "B", 12);
  std::vector<std::string> box;
  f.be.keys("12");
  // Time passes record by record, so the report is painted as it goes
  // (the abort monitor takes and ignores the other keys).
  for (int i = 0; i < 40; ++i) f.be.then([&] { f.be.fake_clock().advance(0.03); }).key('z');
  f.be.key(key::Esc).then([&] {
    for (int r = 1; r <= 3; ++r) box.push_back(f.row(r, 11, 59));
  });
  f.be.keys("n\r").pause(1).then([&] {
    EXPECT_NE(f.row(wp::kRows - 1).find("Press any key to continue..."), std::string::npos) << f.be.dump();
  }).key('x');
  f.report(app::ReportEntry::Guests);
  EXPECT_TRUE(f.be.script_empty());
  ASSERT_EQ(box.size(), 3u);
  const std::string question = "IF YOU WISH TO ABORT ENTER Y, OTHERWISE PRESS ANY KEY";
  auto frame = [](const char* left, const char* fill, const char* right) {
    std::string s = left;
    for (int i = 0; i < 57; ++i) s += fill;
    return s + right;
  };
  EXPECT_EQ(box[0], frame("\xc9", "\xcd", "\xbb"));
  EXPECT_EQ(box[1], "\xba " + question + std::string(3, ' ') + "\xba") << f.be.dump();  // the answer at 67
  EXPECT_EQ(box[2], frame("\xc8", "\xcd", "\xbc"));
}

TEST(Reports, PrinterRunIsOneJobAndAStoppedOneEndsWithAFormFeed) {
  ReportFixture f;
  for (int i = 0; i < 70; ++i) f.add_guest("G" + std::to_string(100 + i), "GUEST " + std::to_string(100 + i), "B", 1);
  f.be.keys("11").pause(1).key('x');  // a key for the printer's warning, when it shows one
  f.report(app::ReportEntry::Guests);
  ASSERT_EQ(f.jobs.size(), 1u);
  EXPECT_EQ(f.jobs[0].title, "List of all wedding guests");
  const std::string& job = f.jobs[0].text;
  EXPECT_NE(job.find("GUEST 100"), std::string::npos);
  EXPECT_NE(job.find("GUEST 169"), std::string::npos);
  EXPECT_NE(job.find("\f"), std::string::npos) << "70 guests take two pages";
  EXPECT_EQ(job.back(), '\f');
  EXPECT_NE(job.find("*** Total ***\r\n"), std::string::npos);

  f.be.clear_script();
  f.be.keys("11").key(key::Esc).keys("Y\r");
  f.report(app::ReportEntry::Guests);
  ASSERT_EQ(f.jobs.size(), 2u);
  EXPECT_EQ(f.jobs[1].text.find("GUEST 169"), std::string::npos);
  EXPECT_EQ(f.jobs[1].text.back(), '\f');
}

TEST(Reports, PrinterNotReadyStopsTheReportsThatRequireIt) {
  ReportFixture f;
  f.env.set("WEDDING_LPT1", "none");  // nothing behind the port: never ready
  f.guest("ZED", "MR ZED", false, 2, "T1");
  f.be.key('1').pause(1).then([&] {
    EXPECT_NE(f.row(11).find("THE PRINTER IS NOT SELECTED, OR IS OUT OF PAPER!"), std::string::npos) << f.be.dump();
  }).key('x');  // the not-ready warning waits for a key
  f.report(app::ReportEntry::Seating);
  EXPECT_TRUE(f.jobs.empty());
}

// A printer port on a file in a folder that is not there: the failure is
// said with the path as it was configured, not upper-cased.
TEST(Reports, APrinterThatDidNotTakeTheJobIsSaidWithThePathAsConfigured) {
  ReportFixture f;
  app::set_job_channel(nullptr);  // the real printer channel
  const std::string path = f.dir.file("No/Such/Dir/x.txt");
  f.env.set("WEDDING_LPT1", ("file:" + path).c_str());
  f.add_guest("A", "MR A");
  f.be.keys("11").key('x');  // the not-ready warning
  f.be.pause(0.2).then([&] {
    EXPECT_NE(f.row(11).find("THE PRINTER DID NOT TAKE THE REPORT."), std::string::npos) << f.be.dump();
    EXPECT_NE(f.row(12).find(path.substr(0, 60)), std::string::npos) << f.be.dump();
  });
  f.be.key('x');
  f.report(app::ReportEntry::Guests);
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A report file is UTF-8 text; a printer port on a file gets what a
// printer gets: code page 437 and CR LF.
TEST(Reports, AReportFileIsUtf8AndAFilePrinterPortGetsThePrintersBytes) {
  ReportFixture f;
  f.add_guest("ROUX", "J\x82r\x93me Roux");
  f.to_file("13");
  f.report(app::ReportEntry::Guests);
  EXPECT_TRUE(f.file_has("AGUESTS.RPT", "J\u00e9r\u00f4me Roux"));
  EXPECT_FALSE(f.file_has("AGUESTS.RPT", "\x82"));
  EXPECT_FALSE(f.file_has("AGUESTS.RPT", "\r"));

  app::set_job_channel(nullptr);  // the real channel: LPT1 is file:printer.out
  f.be.keys("11").pause(1).key('x');  // a key for the printer's warning, when it shows one
  f.report(app::ReportEntry::Guests);
  const std::string printed = wp::fs::read_all(f.dir.file("printer.out"));
  EXPECT_NE(printed.find("J\x82r\x93me Roux"), std::string::npos);
  EXPECT_NE(printed.find("*** Total ***\r\n"), std::string::npos);
  EXPECT_EQ(printed.find("\u00e9"), std::string::npos);
}

// After a file run the closing line names the file; after a job a spooler
// queue took, it names the queue; either waits for a key.
TEST(Reports, TheClosingLineSaysWhereTheReportWent) {
  ReportFixture f;
  f.add_guest("A", "MR A");
  f.be.keys("13").pause(0.1).then([&] {
    auto rows = f.shown_rows();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[rows.size() - 2], "WRITTEN TO THE FILE AGUESTS.RPT") << f.be.dump();
    EXPECT_EQ(rows.back(), "Press any key to continue...");
  }).key(key::Enter);
  f.report(app::ReportEntry::Guests);
  EXPECT_TRUE(f.be.script_empty());

  // A queue that no spooler answers for: the warning shows and the job
  // channel takes the job all the same.
  f.env.set("CUPS_SERVER", f.dir.file("no-spooler.sock").c_str());
  f.env.set("WEDDING_LPT1", "queue:Front_Desk");
  f.be.keys("11").pause(0.1).key('x').pause(0.1).then([&] {
    auto rows = f.shown_rows();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[rows.size() - 2], "SENT TO THE PRINT QUEUE Front_Desk AS JOB 7") << f.be.dump();
    EXPECT_EQ(rows.back(), "Press any key to continue...");
  }).key(key::Enter);
  f.report(app::ReportEntry::Guests);
  EXPECT_EQ(f.jobs.size(), 1u);
  EXPECT_TRUE(f.be.script_empty());

  // A device or a file behind the port: the run ends without a wait.
  f.env.set("WEDDING_LPT1", ("file:" + f.dir.file("printer.out")).c_str());
  f.be.keys("11");
  f.report(app::ReportEntry::Guests);
  EXPECT_EQ(f.jobs.size(), 2u);
  EXPECT_TRUE(f.be.script_empty());
}

TEST(Reports, AFileThatCannotBeCreatedIsSaidAndNothingIsWritten) {
  ReportFixture f;
  f.add_guest("A", "MR A");
  std::filesystem::create_directory(f.dir.file("AGUESTS.RPT"));
  f.be.keys("13").then([&] {
    EXPECT_NE(f.row(11).find("THE REPORT FILE AGUESTS.RPT CANNOT BE CREATED"), std::string::npos) << f.be.dump();
    EXPECT_NE(f.row(13).find("PRESS ANY KEY TO CONTINUE"), std::string::npos);
  }).key('x');
  f.report(app::ReportEntry::Guests);
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_TRUE(std::filesystem::is_directory(f.dir.file("AGUESTS.RPT")));
}

// Whatever stands where the report file goes and is not a file is named
// in the message, and is left as it is.
TEST(Reports, WhatStandsWhereTheReportFileGoesIsNamed) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  };
  const Case cases[] = {
      {"A DIRECTORY", [](const std::string& p) { std::filesystem::create_directory(p); }},
      {"A FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"A DEVICE", [](const std::string& p) { std::filesystem::create_symlink("/dev/null", p); }},
      {"A SOCKET",
       [](const std::string& p) {
         int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         ASSERT_GE(fd, 0);
         sockaddr_un a{};
         a.sun_family = AF_UNIX;
         ASSERT_LT(p.size(), sizeof a.sun_path);
         std::snprintf(a.sun_path, sizeof a.sun_path, "%s", p.c_str());
         ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
         ::close(fd);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReportFixture f;
    f.add_guest("A", "MR A");
    const std::string path = f.dir.file("AGUESTS.RPT");
    c.make(path);
    const auto type = std::filesystem::symlink_status(path).type();
    f.be.keys("13").then([&] {
      EXPECT_NE(f.row(11).find("THE REPORT FILE AGUESTS.RPT CANNOT BE CREATED"), std::string::npos) << f.be.dump();
      EXPECT_NE(f.row(12).find(std::string(c.what) + " STANDS IN ITS PLACE."), std::string::npos) << f.be.dump();
    }).key('x');
    f.report(app::ReportEntry::Guests);
    EXPECT_TRUE(f.be.script_empty());
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), type);
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
  }
}

// A death while the new file is being put in place leaves the old report
// whole; the finished run leaves the new one.
TEST(ReportsDeathTest, TheOldFileStaysWholeUntilTheNewOneIsComplete) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ReportFixture f;
  f.add_guest("A", "MR OLD");
  f.to_file("13");
  f.report(app::ReportEntry::Guests);
  std::string old = wp::fs::read_all(f.dir.file("AGUESTS.RPT"));
  f.add_guest("B", "MR NEW");
  EXPECT_EXIT(
      {
        wp::fs::set_crash_hook([](const char* tag) {
          if (std::string(tag) == "report-file") ::_exit(7);
        });
        f.to_file("13");
        f.report(app::ReportEntry::Guests);
        ::_exit(0);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(wp::fs::read_all(f.dir.file("AGUESTS.RPT")), old);
  f.be.clear_script();
  f.to_file("13");
  f.report(app::ReportEntry::Guests);
  EXPECT_TRUE(f.file_has("AGUESTS.RPT", "MR NEW"));
}

}  // namespace

namespace {

// A run longer than the screen leaves its last 24 lines above the prompt.
TEST(Reports, ALongScreenRunScrollsAndEndsWithItsLastLines) {
  ReportFixture f;
  for (int i = 0; i < 40; ++i) f.add_guest("G" + std::to_string(100 + i), "GUEST " + std::to_string(100 + i), "B", 1);
  f.to_file("13");
  f.report(app::ReportEntry::Guests);
  auto file = f.file_lines("AGUESTS.RPT");
  ASSERT_GT(file.size(), 30u);
  std::vector<std::string> screen;
  f.be.keys("12").pause(1).then([&] {
    for (int r = 0; r < wp::kRows; ++r) screen.push_back(wp::trim_right(f.row(r)));
  }).key('x');
  f.report(app::ReportEntry::Guests);
  ASSERT_EQ(screen.size(), 25u);
  EXPECT_EQ(screen.back(), "Press any key to continue...");
  std::vector<std::string> tail(file.end() - 24, file.end());
  EXPECT_EQ(std::vector<std::string>(screen.begin(), screen.end() - 1), tail);
}

}  // namespace

namespace {

// "4.- PRINTER OPTIONS" runs the options screen and then prints.
TEST(Reports, PrinterOptionsThenPrints) {
  ReportFixture f;
  f.add_guest("A", "MR A", "B", 1);
  // "4.- PRINTER OPTIONS", then "1.- RETURN TO PREVIOUS MENU" prints.
  f.be.keys("14").pause(1).key('1');
  f.report(app::ReportEntry::Guests);
  ASSERT_EQ(f.jobs.size(), 1u);
  EXPECT_NE(f.jobs[0].text.find("MR A"), std::string::npos);
}

}  // namespace

namespace {

// The REPORTS pad's entries 1 to 7 each open their report's first screen.
TEST(Reports, MenuEntriesRunTheirReports) {
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "GUEST LIST RELATED REPORTS"}, {2, "REPORT DESTINATION"}, {3, "COST RELATED REPORTS"},
      {4, "REPORT DESTINATION"},         {5, "REPORT DESTINATION"}, {6, "REPORTS ASSOCIATED WITH IMPORTANT DATES"},
      {7, "REPORT DESTINATION"}};
  for (const auto& [n, title] : cases) {
    ReportFixture f;
    app::Menu menu = app::menu_tree(f.app());
    const auto& pad = menu[2];
    ASSERT_EQ(pad.title, "REPORTS");
    bool seen = false;
    f.be.then([&] { seen = f.row(4).find(title) != std::string::npos; }).key(key::Esc);
    pad.items[static_cast<size_t>(n - 1)].action();
    EXPECT_TRUE(seen) << n << "\n" << f.be.dump();
    EXPECT_TRUE(f.be.script_empty()) << n;
  }
}

// `wedding report NAME` writes, without the screen, the very file the
// REPORTS menu writes for that report; it only reads the folder.
TEST(Reports, EachNamedReportWritesWhatTheMenuWritesToItsFile) {
  struct Case {
    app::ReportEntry entry;
    const char* keys;
    const char* file;
    const char* name;
  } cases[] = {
      {app::ReportEntry::Guests, "13", "AGUESTS.RPT", "guests"},
      {app::ReportEntry::Guests, "23", "RGUESTS.RPT", "rsvp"},
      {app::ReportEntry::Guests, "33", "BGUESTS.RPT", "bride"},
      {app::ReportEntry::Guests, "43", "GGUESTS.RPT", "groom"},
      {app::ReportEntry::WeddingParty, "3", "WPARTY.RPT", "party"},
      {app::ReportEntry::Costs, "13", "WCOSTS.RPT", "costs-by-date"},
      {app::ReportEntry::Costs, "23", "WCOSTS.RPT", "costs"},
      {app::ReportEntry::WeddingGifts, "3", "WGIFTS.RPT", "wedding-gifts"},
      {app::ReportEntry::ShowerGifts, "3", "SGIFTS.RPT", "shower-gifts"},
      {app::ReportEntry::Calendar, "13", "DATES.RPT", "dates"},
      {app::ReportEntry::Seating, "3", "TABLES.RPT", "seating"},
      {app::ReportEntry::Guests, "53", "MEALS.RPT", "meals"},
      {app::ReportEntry::Guests, "63", "DIETS.RPT", "diets"},
      {app::ReportEntry::Guests, "73", "REPLIES.RPT", "replies"},
      {app::ReportEntry::Guests, "83", "THANKS.RPT", "thanks"},
      {app::ReportEntry::Costs, "33", "BUDGET.RPT", "budget"},
      {app::ReportEntry::Costs, "43", "PAYMENTS.RPT", "payments"},
  };
  ReportFixture f;
  f.be.fake_clock().set(wp::SystemClock().today());
  f.guest("SMITH", "MR AND MRS SMITH", true, 2, "T1");
  f.guest("BROWN", "MS BROWN", false, 1);
  {
    auto& t = *f.app().db().table(1);
    t.put(fld::G_AFFIL, wp::Value::C("B"));
    t.put(fld::G_W_GIFT, wp::Value::L(true));
    t.put(fld::G_W_GDESC, wp::Value::C("A TOASTER"));
    t.put(fld::G_S_GIFT, wp::Value::L(true));
    t.flush();
  }
  f.cost("CAKE", 300, ymd(2027, 5, 2));
  f.cost("BAND", 1200.5, ymd(2027, 3, 1));
  f.event(ymd(2027, 6, 1), "RESERVE THE HALL");
  {
    f.app().db().close_all();
    auto p = wp::db::Table::open(f.dir.file("persons.dbf"));
    p->append_record({{fld::P_LNAME, wp::Value::C("SMITH")}, {fld::P_FNAME, wp::Value::C("MR AND MRS SMITH")},
                      {fld::P_NAME, wp::Value::C("JOHN")}, {fld::P_MEAL, wp::Value::C("FISH")},
                      {fld::P_DIET, wp::Value::C("NO NUTS")}});
  }
  app::write_budget(f.dir.file(app::kBudgetFile), 1000);  // the costs are over it
  for (const auto& c : cases) {
    f.to_file(c.keys);
    f.report(c.entry);
    const std::string menu_file = wp::fs::read_all(f.dir.file(c.file));
    if (std::string(c.name) == "budget") {
      EXPECT_NE(menu_file.find("OVER BUDGET BY                    $     500.50"), std::string::npos) << menu_file;
    }
    f.app().db().close_all();
    std::filesystem::remove(f.dir.file(c.file));
    const std::string listing = folder_listing(f.dir.path());
    std::ostringstream out, err;
    cli::Io io{f.dir.path(), out, err};
    EXPECT_EQ(cli::dispatch({"report", c.name}, io), cli::Done) << c.name << err.str();
    EXPECT_EQ(out.str(), menu_file) << c.name;
    EXPECT_EQ(folder_listing(f.dir.path()), listing) << c.name << ": the command wrote into the folder";
    std::ostringstream out2, err2;
    cli::Io io2{f.dir.path(), out2, err2};
    EXPECT_EQ(cli::dispatch({"report", c.name, "-o", "out.txt"}, io2), cli::Done) << c.name << err2.str();
    EXPECT_EQ(wp::fs::read_all(f.dir.file("out.txt")), menu_file) << c.name;
    std::filesystem::remove(f.dir.file("out.txt"));
  }
  struct Refusal {
    std::vector<std::string> args;
    int status;
    const char* says;
  } refusals[] = {
      {{"report"}, cli::Refused, "name one report"},
      {{"report", "nosuch"}, cli::Refused, "no report named nosuch"},
      {{"report", "guests", "-o", "guests.dbf"}, cli::Refused, "planner's own files"},
  };
  for (const auto& r : refusals) {
    std::ostringstream out, err;
    cli::Io io{f.dir.path(), out, err};
    EXPECT_EQ(cli::dispatch(r.args, io), r.status) << r.args.back();
    EXPECT_NE(err.str().find(r.says), std::string::npos) << err.str();
  }
  std::filesystem::remove(f.dir.file("aguests.frm"));
  std::ostringstream out, err;
  cli::Io io{f.dir.path(), out, err};
  EXPECT_EQ(cli::dispatch({"report", "guests"}, io), cli::BadData);
  EXPECT_NE(err.str().find("aguests.frm"), std::string::npos) << err.str();
}

}  // namespace

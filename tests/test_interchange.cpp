// CSV in and out of the tables: the CSV reader and writer, wedding export
// and wedding import through the dispatcher on a data folder of their own
// (round trips of the five tables, spreadsheet files, bad rows, duplicates,
// the wedding party's guest copies, the lock, a death at any moment and
// what the next start or import makes of it), and
// tables saved by other programs in other code pages.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>

#include "app_fixture.h"
#include "cli_run.h"
#include "cli/commands.h"
#include "cli/csv.h"
#include "data/fields.h"
#include "data/openers.h"
#include "data/steps.h"
#include "db/codepage.h"
#include "kill_lib.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/date.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "shell/shell.h"
#include "term/headless.h"
#include "term/keys.h"
#include "wparty/wparty.h"

namespace fld = app::fld;
namespace fsys = std::filesystem;

namespace {

using wp::Value;

using cli_run::Run;
using cli_run::wedding;
using cli_run::cp;
using cli_run::Folder;
using cli_run::records;
using cli_run::write_file;

std::string folder_listing(const std::string& dir) {
  std::string out;
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const auto& n : names) out += n + ":" + std::to_string(std::filesystem::file_size(dir + "/" + n)) + " ";
  return out;
}

TEST(Csv, ReadsWhatSpreadsheetsWrite) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::vector<std::string>> rows;
    std::vector<int> lines;
  } cases[] = {
      {"commas, CR LF", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"LF, no last line end", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"byte-order mark and semicolons", "\xEF\xBB\xBF" "a;b\n\"x;y\";2,5\n", {{"a", "b"}, {"x;y", "2,5"}}, {1, 2}},
      {"quotes and line breaks inside a field, lines counted",
       "a,b\n\"say \"\"hi\"\"\",\"one\r\ntwo\"\n3,4\n",
       {{"a", "b"}, {"say \"hi\"", "one\r\ntwo"}, {"3", "4"}},
       {1, 2, 4}},
      {"blank lines skipped, empty fields kept", "a,b\n\n,\n", {{"a", "b"}, {"", ""}}, {1, 3}},
      {"a semicolon inside quotes does not choose the separator", "\"a;b;c\",d\n", {{"a;b;c", "d"}}, {1}},
      {"rows longer and shorter than the one before", "a,b,c\n1\n\"a longer text than before\",3,4,5\n,\nx,y\n",
       {{"a", "b", "c"}, {"1"}, {"a longer text than before", "3", "4", "5"}, {"", ""}, {"x", "y"}},
       {1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    auto rows = cli::csv::parse(c.text);
    ASSERT_EQ(rows.size(), c.rows.size()) << c.name;
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].fields, c.rows[i]) << c.name << " row " << i;
      EXPECT_EQ(rows[i].line, c.lines[i]) << c.name << " row " << i;
    }
    // Read from a file that hands out a byte at a time, the rows are the
    // same, on the same lines.
    size_t at = 0;
    cli::csv::Reader reader(
        [&](char* buf, size_t n) -> size_t {
          if (at >= c.text.size() || n == 0) return 0;
          buf[0] = c.text[at++];
          return 1;
        },
        cli::csv::separator_of(c.text));
    size_t i = 0;
    for (cli::csv::Row row; reader.next(row); ++i) {
      ASSERT_LT(i, c.rows.size()) << c.name;
      EXPECT_EQ(row.fields, c.rows[i]) << c.name << " row " << i << ", a byte at a time";
      EXPECT_EQ(row.line, c.lines[i]) << c.name << " row " << i << ", a byte at a time";
    }
    EXPECT_EQ(i, c.rows.size()) << c.name;
  }
  try {
    cli::csv::parse("a,b\n1,\"open\n2,3\n");
    FAIL() << "an unclosed quote was taken";
  } catch (const cli::csv::CsvError& e) {
    EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
  }
}

TEST(Csv, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(cli::csv::record({"plain", "", "a,b", "say \"hi\"", "two\r\nlines", " lead"}),
            "plain,,\"a,b\",\"say \"\"hi\"\"\",\"two\r\nlines\",\" lead\"\r\n");
  // What it writes, it reads back the same.
  std::vector<std::string> f = {"x;y", "q\"", "l\nm", "é"};
  EXPECT_EQ(cli::csv::parse("h1,h2,h3,h4\r\n" + cli::csv::record(f))[1].fields, f);
}


// A folder with records in all five tables, accents, memos with line
// breaks, a deleted record and blank dates.
void fill(Folder& f) {
  auto add = [&](const char* table, const std::vector<std::vector<std::pair<std::string, Value>>>& recs) {
    auto t = wp::db::Table::open(f.file(table));
    for (const auto& r : recs) t->append_record(r);
    t->close();
  };
  add("guests.dbf", {{{fld::G_LNAME, Value::C(cp("Müller"))},
                      {fld::G_FNAME, Value::C(cp("Hélène, \"Léna\""))},
                      {fld::G_ZIP, Value::C("01234")},
                      {fld::G_ACCEPT, Value::L(true)},
                      {fld::G_NUMBER, Value::N(2)},
                      {fld::G_TBLID, Value::C("T1")},
                      {fld::G_PHONE, Value::C("(617)555-1234")}},
                     {{fld::G_LNAME, Value::C("Adams")},
                      {fld::G_FNAME, Value::C("John")},
                      {fld::G_TBLID, Value::C("NONE")}},
                     {{fld::G_LNAME, Value::C("Gone")}, {fld::G_FNAME, Value::C("Deleted")}}});
  {
    auto t = wp::db::Table::open(f.file("guests.dbf"));
    t->go_to(3);
    t->mark_deleted();
    t->close();
  }
  add("wparty.dbf", {{{fld::G_LNAME, Value::C("Brown")},
                      {fld::G_FNAME, Value::C("Ann")},
                      {fld::G_FUNC, Value::C("Maid of honour")},
                      {fld::G_MEMO, Value::C(cp("Arrives Friday;\r\nbrings the veil ç"))}}});
  add("costs.dbf", {{{fld::C_ITEM, Value::C("Cake")},
                     {fld::C_COST, Value::N(1234.5)},
                     {fld::C_DATE, Value::D(wp::date::from_ymd(2027, 6, 12))},
                     {fld::C_MEMO, Value::C("three tiers")}},
                    {{fld::C_ITEM, Value::C("Band")}, {fld::C_COST, Value::N(20)}}});
  add("dates.dbf",
      {{{fld::D_DATE, Value::D(wp::date::from_ymd(2027, 1, 2))},
        {fld::D_MEMO, Value::C("Book the hall\r\nand the band")}},
       {{fld::D_DATE, Value::D(wp::date::from_ymd(2026, 12, 31))}, {fld::D_MEMO, Value::C("")}}});
  add("custom.dbf",
      {{{fld::G_LNAME, Value::C(cp("Åre"))}, {fld::G_FNAME, Value::C("Kai")}, {fld::G_MEMO, Value::C("x")}}});
}

TEST(Export, OrderFormsAndFile) {
  Folder f;
  fill(f);
  auto r = wedding(f.path(), {"export", "guests"});
  ASSERT_EQ(r.status, cli::Done) << r.err;
  // Main index order, the deleted record left out, trailing blanks
  // trimmed, quoting where needed, CR LF.
  EXPECT_EQ(r.out.substr(0, r.out.find("\r\n")),
            "G_LNAME,G_FNAME,G_INAME,G_STREET,G_CITY,G_STATE,G_ZIP,G_PHONE,GA_PHONE,G_AFFIL,G_ACCEPT,"
            "G_NUMBER,G_S_GIFT,G_S_GDESC,G_W_GIFT,G_W_GDESC,G_TBLID,G_DECLINED,G_EMAIL,G_THANKS_S,G_THANKS_W");
  EXPECT_NE(r.out.find("\r\nAdams,John,,,,,,,,,N,0,N,,N,,NONE,N,,,\r\nMüller,\"Hélène, \"\"Léna\"\"\",,,,,01234,(617)555-1234,,,Y,2,N,,N,,T1,N,,,\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Gone"), std::string::npos);

  r = wedding(f.path(), {"export", "costs"});
  EXPECT_NE(r.out.find("\r\nBand,20.00,,,,,,,,,,0.00,0.00,\r\nCake,1234.50,,,2027-06-12,,,,,,three tiers,0.00,0.00,\r\n"), std::string::npos) << r.out;
  r = wedding(f.path(), {"export", "DATES"});
  // Chronological across years; the memo's line break kept inside quotes.
  EXPECT_NE(r.out.find("D_DATE,D_MEMO\r\n2026-12-31,\r\n2027-01-02,\"Book the hall\r\nand the band\"\r\n"), std::string::npos) << r.out;

  // To a file, with a byte-order mark; nothing on standard output; the
  // folder gains no file (no index, no temporary).
  std::string before = folder_listing(f.path());
  fixture::TempDir out;
  r = wedding(f.path(), {"export", "party", "-o", out.file("p.csv"), "--bom"});
  ASSERT_EQ(r.status, cli::Done) << r.err;
  EXPECT_EQ(r.out, "");
  std::string text = wp::fs::read_all(out.file("p.csv"));
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(text.find("Maid of honour,\"Arrives Friday;\r\nbrings the veil ç\"\r\n"), std::string::npos) << text;
  EXPECT_EQ(folder_listing(f.path()), before);
  EXPECT_EQ(folder_listing(out.path()), "p.csv:" + std::to_string(text.size()) + " ");

  // Command lines the commands cannot take: status 2, the reason and (for
  // a wrong word or option) the usage on standard error, nothing written.
  struct Bad {
    std::vector<std::string> args;
    const char* says;
  } bad[] = {
      {{"export"}, "wedding export: name one table\nusage: wedding export"},
      {{"export", "rsvp"}, "wedding export: no table rsvp (the tables are guests, party"},
      {{"export", "guests", "--x"}, "wedding export: unknown option --x\nusage:"},
      {{"import", "guests"}, "wedding import: name a table and a file\nusage: wedding import"},
      {{"import", "rsvp", "in.csv"}, "wedding import: no table rsvp"},
      {{"import", "guests", "in.csv", "--bom"}, "wedding import: unknown option --bom"},
  };
  for (const auto& b : bad) {
    auto r = wedding(f.path(), b.args);
    EXPECT_EQ(r.status, cli::Refused) << b.args.back();
    EXPECT_NE(r.err.find(b.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << b.args.back();
  }
  EXPECT_EQ(folder_listing(f.path()), before);
}

TEST(Import, RoundTripOfEveryTable) {
  Folder from, to;
  fill(from);
  fixture::TempDir csv;
  for (const char* t : {"guests", "party", "costs", "dates", "custom"}) {
    std::string file = csv.file(std::string(t) + ".csv");
    ASSERT_EQ(wedding(from.path(), {"export", t, "-o", file}).status, cli::Done) << t;
    // The party goes first, so that its guest copies do not meet the
    // guests of the file (a copy of Brown would come from the party).
  }
  for (const char* t : {"guests", "party", "costs", "dates", "custom"}) {
    auto r = wedding(to.path(), {"import", t, csv.file(std::string(t) + ".csv")});
    ASSERT_EQ(r.status, cli::Done) << t << ": " << r.err;
  }
  auto sorted = [](std::vector<std::map<std::string, Value>> v) {
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
      auto key = [](const auto& m) {
        std::string k;
        for (const auto& [n, v] : m) k += v.str + wp::int_text(v.date) + "|";
        return k;
      };
      return key(a) < key(b);
    });
    return v;
  };
  for (const char* t : {"wparty.dbf", "costs.dbf", "dates.dbf", "custom.dbf"})
    EXPECT_EQ(sorted(records(to.file(t))), sorted(records(from.file(t)))) << t;
  // The guests: those of the file, and the party member's guest copy.
  auto guests = sorted(records(to.file("guests.dbf")));
  auto want = sorted(records(from.file("guests.dbf")));
  ASSERT_EQ(guests.size(), want.size() + 1);
  for (const auto& w : want)
    EXPECT_NE(std::find(guests.begin(), guests.end(), w), guests.end()) << w.at(fld::G_LNAME).str;
}

TEST(Import, SpreadsheetFileWithDefaults) {
  Folder f;
  std::string text =
      "\xEF\xBB\xBF" "g_lname;G_FNAME;g_accept;G_NUMBER;g_s_gift;G_STREET\r\n"
      "Łukasz;\"Anna; Żaneta\";yes;2;true;\"12 Oak St\r\nFlat 3\"\r\n";
  // A line break is not a street: the same file with one line.
  write_file(f.file("bad.csv"), text);
  auto r = wedding(f.path(), {"import", "guests", f.file("bad.csv")});
  EXPECT_EQ(r.status, cli::BadData);
  EXPECT_NE(r.err.find("line 2, column G_STREET"), std::string::npos) << r.err;

  write_file(f.file("g.csv"),
             "\xEF\xBB\xBF" "g_lname;G_FNAME;g_accept;G_NUMBER;g_s_gift;G_STREET\r\n"
             "Łukasz;\"Anna; Żaneta\";yes;2;true;12 Oak St\r\n"
             "smith;\"John \"\"Jack\"\"\";F;0;0;\n"
             "Ortiz;Eva;1;3;No;\n");
  r = wedding(f.path(), {"import", "guests", f.file("g.csv")});
  ASSERT_EQ(r.status, cli::Done) << r.err;
  EXPECT_EQ(r.out, "3 records added, 0 skipped, table guests\n");
  auto g = records(f.file("guests.dbf"));
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0].at(fld::G_LNAME).str, wp::pad_right("Lukasz", 30));
  EXPECT_EQ(g[0].at(fld::G_FNAME).str, wp::pad_right("Anna; Zaneta", 40));
  EXPECT_EQ(g[0].at(fld::G_ACCEPT), Value::L(true));
  EXPECT_EQ(g[0].at(fld::G_S_GIFT), Value::L(true));
  EXPECT_EQ(g[1].at(fld::G_FNAME).str, wp::pad_right("John \"Jack\"", 40));
  EXPECT_EQ(g[2].at(fld::G_ACCEPT), Value::L(true));
  EXPECT_EQ(g[2].at(fld::G_NUMBER), Value::N(3));
  // The columns the file leaves out take the guest form's new-record values.
  for (const auto& rec : g) {
    EXPECT_EQ(rec.at(fld::G_PHONE).str, "(000)000-0000");
    EXPECT_EQ(rec.at(fld::GA_PHONE).str, "(000)000-0000");
    EXPECT_EQ(rec.at(fld::G_TBLID).str, wp::pad_right("NONE", 10));
    EXPECT_EQ(rec.at(fld::G_W_GDESC).str, wp::pad_right("NONE", 23));
    EXPECT_EQ(rec.at(fld::G_W_GIFT), Value::L(false));
  }

  // Phones and the affiliation as the form takes them: the mask's own
  // characters may be left out, the letter is upper-cased.
  write_file(f.file("m.csv"), "G_LNAME,G_FNAME,G_PHONE,GA_PHONE,G_AFFIL\nMask,One,617-555-1234,6175559876,b\n");
  ASSERT_EQ(wedding(f.path(), {"import", "guests", f.file("m.csv")}).status, cli::Done);
  g = records(f.file("guests.dbf"));
  EXPECT_EQ(g.back().at(fld::G_PHONE).str, "(617)555-1234");
  EXPECT_EQ(g.back().at(fld::GA_PHONE).str, "(617)555-9876");
  EXPECT_EQ(g.back().at(fld::G_AFFIL).str, "B");

  // Costs: the decimal comma of a semicolon file, both date forms; a date
  // left out is today's on the dates form.
  write_file(f.file("c.csv"), "C_ITEM;C_COST;C_DATE\nCake;1234,500;2027-06-12\nBand;20;06/13/2027\n");
  ASSERT_EQ(wedding(f.path(), {"import", "costs", f.file("c.csv")}).status, cli::Done);
  auto c = records(f.file("costs.dbf"));
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].at(fld::C_COST), Value::N(1234.5));
  EXPECT_EQ(c[1].at(fld::C_DATE), Value::D(wp::date::from_ymd(2027, 6, 13)));
  EXPECT_EQ(c[1].at(fld::C_BPHONE).str, "(000)000-0000");
  write_file(f.file("d.csv"), "d_memo\n\"Call the florist\nabout roses\"\n");
  ASSERT_EQ(wedding(f.path(), {"import", "dates", f.file("d.csv")}).status, cli::Done);
  auto d = records(f.file("dates.dbf"));
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].at(fld::D_DATE), Value::D(wp::SystemClock().today()));
  // The memo keeps the file's own line ends.
  EXPECT_EQ(d[0].at(fld::D_MEMO).str, "Call the florist\nabout roses");
}

TEST(Import, AnyBadRowWritesNothingAndNamesEachOne) {
  struct Case {
    const char* header;
    const char* row;
    const char* says;
  } cases[] = {
      {"G_LNAME,G_FNAME", "Averyveryverylonglastnamethatgoesonandon,X", "line 3, column G_LNAME: wider than the field"},
      {"G_LNAME,G_FNAME,G_NUMBER", "A,B,1000", "line 3, column G_NUMBER: too large"},
      {"G_LNAME,G_FNAME,G_NUMBER", "A,B,1.5", "line 3, column G_NUMBER: more decimals"},
      {"G_LNAME,G_FNAME,G_NUMBER", "A,B,two", "line 3, column G_NUMBER: not a number"},
      {"G_LNAME,G_FNAME,G_ACCEPT", "A,B,maybe", "line 3, column G_ACCEPT: not a logical"},
      {"G_LNAME,G_FNAME", "A,日本", "line 3, column G_FNAME: the character 日"},
      {"G_LNAME,G_FNAME", "A,", "line 3: a last name and a formal name are needed"},
      {"G_LNAME,G_FNAME", "A,B,C", "line 3: more values than the header row has columns"},
      {"G_LNAME,G_FNAME,G_PHONE", "A,B,call me", "line 3, column G_PHONE: does not fit the form's mask (999)999-9999"},
      {"G_LNAME,G_FNAME,G_PHONE", "A,B,61755512345", "line 3, column G_PHONE: the field holds ten-digit North American numbers"},
      {"G_LNAME,G_FNAME,G_AFFIL", "A,B,1", "line 3, column G_AFFIL: B for the bride's side or G for the groom's: 1"},
  };
  for (const auto& c : cases) {
    Folder f;
    std::string before = wp::fs::read_all(f.file("guests.dbf"));
    write_file(f.file("in.csv"), std::string(c.header) + "\nGood,Row\n" + c.row + "\nAlso,Good\n");
    auto r = wedding(f.path(), {"import", "guests", f.file("in.csv")});
    EXPECT_EQ(r.status, cli::BadData) << c.row;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.row << ": " << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(wp::fs::read_all(f.file("guests.dbf")), before) << c.row;
  }
  // The cost's mask "$99999.99" is narrower than its field.
  {
    Folder c;
    write_file(c.file("c.csv"), "C_ITEM,C_COST\nCake,99999.99\nHall,100000\n");
    auto r = wedding(c.path(), {"import", "costs", c.file("c.csv")});
    EXPECT_EQ(r.status, cli::BadData);
    EXPECT_NE(r.err.find("line 3, column C_COST: does not fit the form's mask $99999.99"), std::string::npos) << r.err;
  }
  // Dates: each bad one named, in a file of two bad rows.
  Folder f;
  write_file(f.file("d.csv"), "D_DATE,D_MEMO\n2027-02-30,a\n2027-01-01,b\n13/01/2027,c\n");
  auto r = wedding(f.path(), {"import", "dates", f.file("d.csv")});
  EXPECT_EQ(r.status, cli::BadData);
  EXPECT_NE(r.err.find("line 2, column D_DATE: not a date"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 4, column D_DATE: not a date"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2 bad rows"), std::string::npos) << r.err;
  EXPECT_TRUE(records(f.file("dates.dbf")).empty());
}

TEST(Import, UnknownColumnsAndDuplicates) {
  Folder f;
  fill(f);
  write_file(f.file("in.csv"), "G_LNAME,G_FNAME,Diet,Notes\nAdams,John,y,\nAdams,john,y,\nNew,One,n,\nNew,One,n,\n");
  auto r = wedding(f.path(), {"import", "guests", f.file("in.csv")});
  EXPECT_EQ(r.status, cli::BadData);
  EXPECT_NE(r.err.find("\"Diet\" (the nearest is \""), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\"Notes\" (the nearest is \""), std::string::npos) << r.err;
  EXPECT_EQ(records(f.file("guests.dbf")).size(), 2u);

  r = wedding(f.path(), {"import", "guests", f.file("in.csv"), "--ignore-unknown"});
  ASSERT_EQ(r.status, cli::Done) << r.err;
  // Adams, John is there already; the second New, One repeats the first;
  // a name differing in case is another guest.
  EXPECT_EQ(r.out, "2 records added, 2 skipped, table guests\n");
  EXPECT_NE(r.err.find("line 2: skipped, already in the guests table: Adams, John"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 5: skipped"), std::string::npos) << r.err;
  EXPECT_EQ(records(f.file("guests.dbf")).size(), 4u);

  r = wedding(f.path(), {"import", "guests", f.file("in.csv"), "--ignore-unknown", "--allow-duplicates"});
  EXPECT_EQ(r.out, "4 records added, 0 skipped, table guests\n");

  // The empty last column a spreadsheet leaves is no column; one with
  // values but no name is unknown.
  write_file(f.file("e.csv"), "G_LNAME,G_FNAME,\nEnd,Sep,\n");
  r = wedding(f.path(), {"import", "guests", f.file("e.csv")});
  EXPECT_EQ(r.status, cli::Done) << r.err;
  write_file(f.file("e.csv"), "G_LNAME,G_FNAME,\nEnd,Sep2,x\n");
  r = wedding(f.path(), {"import", "guests", f.file("e.csv")});
  EXPECT_EQ(r.status, cli::BadData);
  EXPECT_NE(r.err.find("(column 3, without a name)"), std::string::npos) << r.err;
}

// The names of thousands of rows, held while the file is read: every
// repeat found, however far back its first row, and names that only split
// differently between the last and the formal name are two guests.
TEST(Import, DuplicatesFoundAmongThousandsOfRows) {
  Folder f;
  fill(f);
  std::string csv = "G_LNAME,G_FNAME\n";
  std::vector<std::string> skipped;  // the lines said to be skipped
  size_t added = 0;
  auto row = [&](const std::string& last, const std::string& formal, bool repeat) {
    csv += last + "," + formal + "\n";
    const int line = static_cast<int>(std::count(csv.begin(), csv.end(), '\n'));
    if (repeat) skipped.push_back("line " + std::to_string(line) + ": skipped, already in the guests table: " + last +
                                  ", " + formal + "\n");
    else ++added;
  };
  for (int k = 0; k < 5000; ++k) {
    row("L" + std::to_string(k), "F" + std::to_string(k % 7), false);
    if (k % 250 == 249) row("L" + std::to_string(k - 7 * k / 10), "F" + std::to_string((k - 7 * k / 10) % 7), true);
  }
  row("Adams", "John", true);  // in the table
  row("AB", "C", false);
  row("A", "BC", false);
  row("L1", "F", false);
  row("L", "1F", false);
  row("AB", "C", true);
  row("L4999", "F1", true);
  write_file(f.file("in.csv"), csv);
  auto r = wedding(f.path(), {"import", "guests", f.file("in.csv")});
  ASSERT_EQ(r.status, cli::Done) << r.err;
  EXPECT_EQ(r.out, std::to_string(added) + " records added, " + std::to_string(skipped.size()) +
                       " skipped, table guests\n");
  std::string says;
  for (const auto& line : skipped) says += "wedding import: " + f.file("in.csv") + ": " + line;
  EXPECT_EQ(r.err, says);
  EXPECT_EQ(records(f.file("guests.dbf")).size(), 2 + added);
}

// What one import found of the guest list (guests.chk) serves the next
// import only while the table's files are as that import left them.  Each
// case changes the folder after an import wrote it; the next import must
// then do exactly what it does with the file removed: the same duplicates
// skipped, the same damage refused, the same records left.
TEST(Import, WhatAnImportFoundOfATableServesTheNextOnlyWhileTheTableIsUnchanged) {
  auto stored_at = [](const std::string& dbf, uint32_t recno, const char* field) {
    auto t = wp::db::Table::open(dbf, false);
    uint64_t at = 1;
    for (const auto& fd : t->fields()) {
      if (fd.name == field) break;
      at += static_cast<uint64_t>(fd.width);
    }
    std::ifstream in(dbf, std::ios::binary);
    unsigned char h[12];
    in.read(reinterpret_cast<char*>(h), sizeof h);
    return (h[8] | h[9] << 8) + static_cast<uint64_t>(recno - 1) * (h[10] | h[11] << 8) + at;
  };
  auto overwrite = [](const std::string& path, uint64_t at, const std::string& bytes) {
    std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(static_cast<std::streamoff>(at));
    io.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  auto put = [](const std::string& dbf, uint32_t recno, const char* field, const Value& v) {
    auto t = wp::db::Table::open(dbf);
    t->go_to(recno);
    t->put(field, v);
    t->close();
  };
  auto flag = [](const std::string& dbf, uint32_t recno, bool deleted) {
    auto t = wp::db::Table::open(dbf);
    t->go_to(recno);
    if (deleted) t->mark_deleted();
    else t->recall();
    t->close();
  };
  struct Case {
    const char* name;
    std::function<void(const std::string& dir)> change;
  };
  const Case cases[] = {
      {"nothing changed", [](const std::string&) {}},
      {"a guest renamed in place", [&](const std::string& d) { put(d + "/guests.dbf", 2, fld::G_LNAME, Value::C("Baker")); }},
      {"a guest deleted", [&](const std::string& d) { flag(d + "/guests.dbf", 2, true); }},
      {"a deleted guest recalled", [&](const std::string& d) { flag(d + "/guests.dbf", 3, false); }},
      {"a damaged number written by another program",
       [&](const std::string& d) { overwrite(d + "/guests.dbf", stored_at(d + "/guests.dbf", 1, fld::G_NUMBER), "9x#"); }},
      {"a name written by another program in place",
       [&](const std::string& d) { overwrite(d + "/guests.dbf", stored_at(d + "/guests.dbf", 4, fld::G_LNAME), "Zed  "); }},
      {"the table put back from a copy",
       [&](const std::string& d) {
         fsys::copy_file(d + "/guests.dbf", d + "/g.tmp");
         put(d + "/g.tmp", 2, fld::G_FNAME, Value::C("Jack"));
         fsys::rename(d + "/g.tmp", d + "/guests.dbf");
       }},
      {"the file cut short", [](const std::string& d) { fsys::resize_file(d + "/guests.chk", 100); }},
      {"a byte of its last entry changed",
       [&](const std::string& d) {
         overwrite(d + "/guests.chk", fsys::file_size(d + "/guests.chk") - 3, std::string(1, '\x55'));
       }},
      {"the party's file put in its place",
       [](const std::string& d) {
         fsys::copy_file(d + "/wparty.chk", d + "/guests.chk", fsys::copy_options::overwrite_existing);
       }},
  };
  // A folder whose guest list three imports added to: the first wrote the
  // file, the second and the party's guest copies added to it.
  auto imported = [](const std::string& dir) {
    fixture::make_empty_tables(dir);
    Folder f;
    fill(f);
    for (const auto& e : fsys::directory_iterator(f.path()))
      fsys::copy_file(e.path(), dir + "/" + e.path().filename().string(), fsys::copy_options::overwrite_existing);
    write_file(dir + "/first.csv", "G_LNAME,G_FNAME\nFirst,One\n");
    write_file(dir + "/second.csv", "G_LNAME,G_FNAME\nSecond,Two\n");
    write_file(dir + "/party.csv", "G_LNAME,G_FNAME\nWed,Party\n");
    EXPECT_EQ(wedding(dir, {"import", "guests", dir + "/first.csv"}).status, cli::Done);
    const auto first_size = fsys::file_size(dir + "/guests.chk");
    EXPECT_EQ(wedding(dir, {"import", "guests", dir + "/second.csv"}).status, cli::Done);
    EXPECT_EQ(wedding(dir, {"import", "party", dir + "/party.csv"}).status, cli::Done);
    EXPECT_TRUE(fsys::exists(dir + "/wparty.chk"));
    EXPECT_EQ(fsys::file_size(dir + "/guests.chk"), first_size + 2 * 12);
    // Old names, names the cases give, and a new one; in a second line of
    // the same names the first keeps the second from counting twice.
    write_file(dir + "/in.csv",
               "G_LNAME,G_FNAME\nAdams,John\nGone,Deleted\nBaker,John\nAdams,Jack\nFirst,One\nSecond,Two\n"
               "Wed,Party\nZed,One\nNew,Guest\nNew,Guest\n");
  };
  for (const auto& c : cases) {
    fixture::TempDir with, without;
    imported(with.path());
    c.change(with.path());
    fsys::copy(with.path(), without.path(), fsys::copy_options::recursive | fsys::copy_options::overwrite_existing);
    fsys::remove(without.file("guests.chk"));
    auto a = wedding(with.path(), {"import", "guests", with.file("in.csv")});
    auto b = wedding(without.path(), {"import", "guests", without.file("in.csv")});
    EXPECT_EQ(a.status, b.status) << c.name << "\n" << a.err << "\n" << b.err;
    EXPECT_EQ(a.out, b.out) << c.name;
    std::string a_err = a.err, b_err = b.err;
    while (a_err.find(with.path()) != std::string::npos) a_err.replace(a_err.find(with.path()), with.path().size(), "D");
    while (b_err.find(without.path()) != std::string::npos)
      b_err.replace(b_err.find(without.path()), without.path().size(), "D");
    EXPECT_EQ(a_err, b_err) << c.name;
    EXPECT_EQ(records(with.file("guests.dbf")), records(without.file("guests.dbf"))) << c.name;
    // The entries the imports appended since the file was last made whole:
    // an unchanged table's file is taken and added to, any other made anew.
    auto tail = [](const std::string& chk) {
      std::ifstream in(chk, std::ios::binary);
      unsigned char b[8] = {};
      in.seekg(144);
      in.read(reinterpret_cast<char*>(b), sizeof b);
      uint64_t v = 0;
      for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
      return v;
    };
    if (std::string(c.name) == "nothing changed") {
      EXPECT_EQ(a.out, "5 records added, 5 skipped, table guests\n");
      EXPECT_EQ(tail(with.file("guests.chk")), 3u + 5u);
    } else if (a.status == cli::Done) {
      EXPECT_EQ(tail(with.file("guests.chk")), std::stoul(a.out)) << c.name;
    }
    if (std::string(c.name).find("damaged") != std::string::npos) {
      EXPECT_EQ(a.status, cli::BadData);
      EXPECT_NE(a.err.find("Not a number in G_NUMBER of record 1"), std::string::npos) << a.err;
    }
    // Whatever the case, the import after leaves a file that the next
    // import takes, and that one still finds every duplicate.
    auto again = wedding(with.path(), {"import", "guests", with.file("in.csv")});
    if (a.status == cli::Done) {
      EXPECT_EQ(again.out, "0 records added, 10 skipped, table guests\n") << c.name;
    }
  }
}

TEST(Import, ATableOfAnotherLayoutIsNamedAndLeftAsItIs) {
  Folder f;
  std::vector<wp::db::FieldDef> fields;
  for (const auto& d : app::table_def(app::GUESTS).fields)
    if (d.name != fld::G_TBLID) fields.push_back(d);
  wp::db::create_table(f.file("guests.dbf"), fields);
  const std::string before = wp::fs::read_all(f.file("guests.dbf"));
  write_file(f.file("in.csv"), "G_LNAME,G_FNAME\nAdams,John\n");
  auto r = wedding(f.path(), {"import", "guests", f.file("in.csv")});
  EXPECT_EQ(r.status, cli::BadData);
  EXPECT_NE(r.err.find("guests.dbf: GUESTS has no field G_TBLID; nothing was added"), std::string::npos) << r.err;
  EXPECT_EQ(wp::fs::read_all(f.file("guests.dbf")), before);
}

// Tables of the layout before the fields their definitions append: the
// import takes those fields' columns, and the table gains the fields at
// this first write (its files kept as its backup), every record before it
// kept, through a staged copy moved in whole.  A party import gains them
// for the guest list that gets the copies.
TEST(Import, AnOlderLayoutGainsTheAppendedFieldsAndTakesTheirColumns) {
  struct Case {
    const char* name;
    app::TableId old_table;  // of the older layout, one record in it
    const char* command;     // the table imported
    std::string csv;
    const char* file;        // the table gaining the fields
    size_t records;          // then in it
    const char* field;       // an appended field of the last record
    Value value;
  };
  const Case cases[] = {
      {"guests", app::GUESTS, "guests", "G_LNAME,G_FNAME,G_EMAIL,G_DECLINED\nClark,Dr Clark,c@example.org,Y\n",
       "guests.dbf", 2, fld::G_EMAIL, Value::C(wp::pad_right("c@example.org", 50))},
      {"costs", app::COSTS, "costs", "C_ITEM,C_COST,C_BUDGET,C_PAID\nBand,20,250,100\n", "costs.dbf", 2,
       fld::C_BUDGET, Value::N(250)},
      {"party copies", app::GUESTS, "party", "G_LNAME,G_FNAME,G_FUNC\nClark,Dr Clark,Usher\n", "guests.dbf", 2,
       fld::G_DECLINED, Value::L(false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f;
    const app::TableDef& def = app::table_def(c.old_table);
    ASSERT_GT(def.appended, 0u);
    const std::vector<wp::db::FieldDef> old(def.fields.begin(), def.fields.end() - static_cast<long>(def.appended));
    wp::db::create_table(f.file(def.file), old);
    {
      auto t = wp::db::Table::open(f.file(def.file));
      if (c.old_table == app::GUESTS)
        t->append_record({{fld::G_LNAME, Value::C("Adams")}, {fld::G_FNAME, Value::C("John")}});
      else
        t->append_record({{fld::C_ITEM, Value::C("Cake")}, {fld::C_COST, Value::N(99)}});
    }
    const std::string old_bytes = wp::fs::read_all(f.file(def.file));
    write_file(f.file("in.csv"), c.csv);
    auto r = wedding(f.path(), {"import", c.command, f.file("in.csv")});
    ASSERT_EQ(r.status, cli::Done) << r.err;
    auto t = wp::db::Table::open(f.file(c.file), false);
    EXPECT_EQ(app::field_mismatch(def, t->fields()), "");
    t->close();
    auto recs = records(f.file(c.file));
    ASSERT_EQ(recs.size(), c.records);
    EXPECT_EQ(recs.back().at(c.field), c.value);
    EXPECT_EQ(recs.front().at(def.fields.front().name).str.substr(0, 4), c.old_table == app::GUESTS ? "Adam" : "Cake");
    EXPECT_EQ(recs.front().at(c.field), c.field == fld::G_EMAIL ? Value::C(std::string(50, ' '))
                                        : c.field == fld::C_BUDGET ? Value::N(0) : Value::L(false));
    const std::string stem = std::string(def.file).substr(0, std::string(def.file).size() - 4);
    EXPECT_EQ(wp::fs::read_all(f.file(stem + ".bkf")), old_bytes);
    EXPECT_FALSE(std::filesystem::exists(f.file(".import-staging")));
  }
}

TEST(Import, PartyMemberGetsTheFormsGuestCopy) {
  Folder f;
  fill(f);
  // Müller is a guest already: taken as her copy and left alone.
  write_file(f.file("p.csv"), "G_LNAME,G_FNAME,G_FUNC,G_CITY\nClark,Dr Clark,Usher,Boston\nMüller,\"Hélène, \"\"Léna\"\"\",Aunt,Paris\n");
  auto before = records(f.file("guests.dbf"));
  auto r = wedding(f.path(), {"import", "party", f.file("p.csv")});
  ASSERT_EQ(r.status, cli::Done) << r.err;
  EXPECT_EQ(records(f.file("wparty.dbf")).size(), 3u);
  auto after = records(f.file("guests.dbf"));
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after[0], before[0]);
  const auto& copy = after.back();
  EXPECT_EQ(copy.at(fld::G_LNAME).str, wp::pad_right("Clark", 30));
  EXPECT_EQ(copy.at(fld::G_CITY).str, wp::pad_right("Boston", 20));
  EXPECT_EQ(copy.at(fld::G_PHONE).str, "(000)000-0000");
  EXPECT_EQ(copy.at(fld::G_NUMBER), Value::N(1));
  EXPECT_EQ(copy.at(fld::G_TBLID).str, wp::pad_right("NONE", 10));
  EXPECT_EQ(copy.at(fld::G_S_GDESC).str, wp::pad_right("NONE", 23));
  EXPECT_EQ(copy.at(fld::G_ACCEPT), Value::L(false));
  // The index files beside the tables are not written: they count the
  // records the tables had, and the program's next opening of the tables
  // builds them anew, with the new records.
  for (const char* index : {"guests", "wparty"}) {
    auto t = wp::db::Table::open(f.file(std::string(index) == "guests" ? "guests.dbf" : "wparty.dbf"));
    EXPECT_THROW(t->set_index({f.file(index)}), wp::FileError) << index;
  }
  {
    wp::HeadlessBackend be(false);
    app::App program(be, f.path());
    program.db().set_hide_deleted(true);
    app::open_table(program, app::GUESTS);
    app::open_table(program, app::WPARTY);
    program.db().close_all();
  }
  {
    auto t = wp::db::Table::open(f.file("guests.dbf"));
    t->set_index({f.file("guests"), f.file("tables")});
    EXPECT_TRUE(t->seek("CLARK"));
    auto w = wp::db::Table::open(f.file("wparty.dbf"));
    w->set_index({f.file("wparty")});
    EXPECT_TRUE(w->seek("CLARK"));
  }
  // No staging folder is left behind.
  EXPECT_FALSE(std::filesystem::exists(f.file(".import-staging")));
}

// The planner's run before the import leaves index files that hold every
// guest; the import appends in place and leaves them as they were.  The
// next start must list the imported guests in the list's order, and find
// them by name, not go by the older index files.
TEST(Import, AnInPlaceImportIsListedInOrderAtThePlannersNextStart) {
  Folder f;
  fill(f);
  auto listed = [&] {
    wp::HeadlessBackend be(false);
    app::App program(be, f.path());
    app::prepare_run(program);
    program.db().set_hide_deleted(true);
    app::open_table(program, app::GUESTS);
    wp::db::Table& t = app::table_of(program, app::GUESTS);
    std::vector<std::string> names;
    for (t.go_top(); !t.eof(); t.skip(1)) names.push_back(wp::trim_right(t.get(fld::G_LNAME).str));
    const bool found = t.seek("ZED");
    program.db().close_all();
    return std::make_pair(names, found);
  };
  auto [before, zed_before] = listed();
  ASSERT_EQ(before, (std::vector<std::string>{"Adams", cp("Müller")}));
  EXPECT_FALSE(zed_before);
  {
    // The run left index files that attach: they count the records.
    auto t = wp::db::Table::open(f.file("guests.dbf"));
    EXPECT_NO_THROW(t->set_index({f.file("guests"), f.file("tables")}));
  }
  write_file(f.file("in.csv"), "G_LNAME,G_FNAME\nZed,Zoe\nBaker,Bea\n");
  auto r = wedding(f.path(), {"import", "guests", f.file("in.csv")});
  ASSERT_EQ(r.status, cli::Done) << r.err;
  EXPECT_FALSE(std::filesystem::exists(f.file(app::kImportAppend)));
  auto [after, zed_after] = listed();
  EXPECT_EQ(after, (std::vector<std::string>{"Adams", "Baker", cp("Müller"), "Zed"}));
  EXPECT_TRUE(zed_after);
}

TEST(Import, RefusedWhileTheProgramRuns) {
  Folder f;
  write_file(f.file("in.csv"), "G_LNAME,G_FNAME\nA,B\n");
  auto held = wp::fs::FolderLock::acquire(f.path(), wp::fs::FolderLock::Mode::Exclusive);
  ASSERT_TRUE(held);
  auto r = wedding(f.path(), {"import", "guests", f.file("in.csv")});
  EXPECT_EQ(r.status, cli::Refused);
  EXPECT_NE(r.err.find("running"), std::string::npos) << r.err;
  EXPECT_TRUE(records(f.file("guests.dbf")).empty());
  // An export only waits for writers: a reader's lock lets it in.
  held.reset();
  auto reader = wp::fs::FolderLock::acquire(f.path(), wp::fs::FolderLock::Mode::Shared);
  EXPECT_EQ(wedding(f.path(), {"export", "guests"}).status, cli::Done);
  EXPECT_EQ(wedding(f.path(), {"import", "guests", f.file("in.csv")}).status, cli::Refused);
}

// The program's start on the folder (what it settles before anything else).
void start_program(const std::string& dir) {
  wp::HeadlessBackend be(false);
  app::App program(be, dir);
  app::prepare_run(program);
  program.db().close_all();
}

// A command killed at its n-th durable step, in a child process.  True
// when the child got that far (and died), false when it finished first.
bool dies_at(const std::string& dir, const std::vector<std::string>& args, int n) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int calls = 0;
    wp::fs::set_crash_hook([&](const char*) {
      if (++calls == n) ::_exit(99);
    });
    std::ostringstream out, err;
    cli::Io io{dir, out, err};
    ::_exit(cli::dispatch(args, io));
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  return WIFEXITED(st) && WEXITSTATUS(st) == 99;
}

TEST(Import, KilledAnywhereLeavesTheTableWholeOrImported) {
  for (const std::string table : {"guests", "party"}) {
    for (int n = 1;; ++n) {
      Folder f;
      fill(f);
      const std::string dbf = table == "party" ? "wparty.dbf" : "guests.dbf";
      auto before = records(f.file(dbf));
      write_file(f.file("in.csv"), "G_LNAME,G_FNAME,G_MEMO\nNew,One,a\nNew,Two,b\nNew,Three,c\n");
      if (table == "guests") write_file(f.file("in.csv"), "G_LNAME,G_FNAME\nNew,One\nNew,Two\nNew,Three\n");
      bool died = dies_at(f.path(), {"import", table, f.file("in.csv")}, n);
      // What the next run of the program finds.
      start_program(f.path());
      auto after = records(f.file(dbf));
      if (after.size() != before.size()) {
        ASSERT_EQ(after.size(), before.size() + 3) << table << " step " << n;
        EXPECT_EQ(wp::trim_right(after.back().at(fld::G_FNAME).str), "Three");
      } else {
        EXPECT_EQ(after, before) << table << " step " << n;
      }
      if (table == "party") {
        EXPECT_EQ(records(f.file("guests.dbf")).size(), after.size() == before.size() ? 2u : 5u) << "step " << n;
      }
      // A later import runs, whatever the dead one left.
      auto r = wedding(f.path(), {"import", table, f.file("in.csv"), "--allow-duplicates"});
      EXPECT_EQ(r.status, cli::Done) << table << " step " << n << ": " << r.err;
      if (!died) {
        EXPECT_GT(n, 3);
        break;
      }
      ASSERT_LT(n, 500);
    }
  }
}

// The wedding party imported in place, more rows than one block of
// appends, each member with its guest copy, killed at each of its changing
// system calls; then the next start, itself killed at each of its own
// while it has an append to take back.  Both tables are as they were,
// their files as long as they were, or both have every row; their index
// files, built by the first opening, hold what they hold.
TEST(Import, AnAppendInPlaceKilledAtAnySystemCallLeavesBothTablesAsTheyWereOrWithEveryRow) {
  Folder f;
  fill(f);
  std::string csv = "G_LNAME,G_FNAME,G_MEMO\n";
  for (int i = 0; i < 5000; ++i)
    csv += "Row" + std::to_string(i) + ",Member " + std::to_string(i) + "," + (i < 3 ? "memo " + std::to_string(i) : "") + "\n";
  write_file(f.file("in.csv"), csv);
  const char* const files[] = {"wparty.dbf", "wparty.dbt", "guests.dbf"};
  std::map<std::string, std::vector<std::map<std::string, Value>>> before;
  std::map<std::string, uintmax_t> sizes;
  for (const char* file : files) sizes[file] = fsys::file_size(f.file(file));
  for (const char* table : {"wparty.dbf", "guests.dbf"}) before[table] = records(f.file(table));
  fixture::TempDir work;
  const std::string killed = work.file("killed"), started = work.file("started");
  int n = 1, start_points = 0, noted = 0;
  for (;; ++n) {
    for (const auto& d : {killed, started}) fsys::remove_all(d);
    fsys::copy(f.path(), killed, fsys::copy_options::recursive);
    const bool done = killer::run_killed_at(n, [&] {
      std::ostringstream out, err;
      cli::Io io{killed, out, err};
      if (cli::dispatch({"import", "party", killed + "/in.csv"}, io) != cli::Done) throw std::runtime_error(err.str());
    });
    EXPECT_FALSE(fsys::exists(killed + "/" + app::kImportStaging)) << "killed at " << n;
    const bool appended = fsys::exists(killed + "/" + app::kImportAppend);
    noted += appended ? 1 : 0;
    if (!appended) {
      // Whatever the killed import left of what it found of the tables
      // (guests.chk, wparty.chk), the next import finds every name: the
      // members it added when it got to its end, the one there before.
      const std::string probe = work.file("probe");
      fsys::remove_all(probe);
      fsys::copy(killed, probe, fsys::copy_options::recursive);
      const bool whole = records(probe + "/wparty.dbf").size() == before["wparty.dbf"].size() + 5000;
      write_file(probe + "/again.csv", "G_LNAME,G_FNAME\nRow4999,Member 4999\nRow0,Member 0\nBrown,Ann\nFresh,One\n");
      auto r = wedding(probe, {"import", "party", probe + "/again.csv"});
      EXPECT_EQ(r.out, whole ? "1 record added, 3 skipped, table party\n" : "3 records added, 1 skipped, table party\n")
          << "killed at " << n << "\n" << r.err;
      EXPECT_EQ(records(probe + "/guests.dbf").size(), before["guests.dbf"].size() + (whole ? 5001 : 3))
          << "killed at " << n;
    }
    for (int m = 1;; ++m) {
      fsys::remove_all(started);
      fsys::copy(killed, started, fsys::copy_options::recursive);
      const bool ended = !appended || killer::run_killed_at(m, [&] { start_program(started); });
      start_points += ended ? 0 : 1;
      start_program(started);
      const std::string what = "import killed at " + std::to_string(n) + ", its start at " + std::to_string(m);
      auto party = records(started + "/wparty.dbf"), guests = records(started + "/guests.dbf");
      const bool whole = party.size() == before["wparty.dbf"].size() + 5000;
      if (whole) {
        EXPECT_EQ(guests.size(), before["guests.dbf"].size() + 5000) << what;
        EXPECT_EQ(wp::trim_right(party.back().at(fld::G_LNAME).str), "Row4999") << what;
        EXPECT_EQ(wp::trim_right(guests.back().at(fld::G_FNAME).str), "Member 4999") << what;
        EXPECT_EQ(party[before["wparty.dbf"].size() + 2].at(fld::G_MEMO).str, "memo 2") << what;
        EXPECT_EQ(party[before["wparty.dbf"].size() + 3].at(fld::G_MEMO).str, "") << what;
      } else {
        EXPECT_EQ(party, before["wparty.dbf"]) << what;
        EXPECT_EQ(guests, before["guests.dbf"]) << what;
        for (const char* file : files) EXPECT_EQ(fsys::file_size(started + "/" + file), sizes[file]) << what << " " << file;
      }
      EXPECT_FALSE(fsys::exists(started + "/" + app::kImportAppend)) << what;
      // The records an append wrote before the header counted them are the
      // import's, taken back: never kept aside as another program's.
      for (const char* extra : {"guests.extra.dbf", "wparty.extra.dbf"})
        EXPECT_FALSE(fsys::exists(started + "/" + extra)) << what << " " << extra;
      {
        wp::HeadlessBackend be(false);
        app::App program(be, started);
        program.db().set_hide_deleted(true);
        app::open_table(program, app::GUESTS);
        EXPECT_EQ(app::table_of(program, app::GUESTS).seek("ROW4999"), whole) << what;
        app::open_table(program, app::WPARTY);
        EXPECT_EQ(app::table_of(program, app::WPARTY).seek("ROW4999"), whole) << what;
        program.db().close_all();
      }
      if (ended || ::testing::Test::HasFailure()) break;
      ASSERT_LT(m, 200);
    }
    if (done || ::testing::Test::HasFailure()) break;
    ASSERT_LT(n, 2000);
  }
  std::printf("append in place: %d kill points, %d of them noted, its start: %d\n", n - 1, noted, start_points);
  EXPECT_GT(noted, 5);
  EXPECT_GT(start_points, 3);
}

// The fields a wedding party member shares with its guest copy.
const char* const kShared[] = {fld::G_LNAME, fld::G_FNAME, fld::G_INAME, fld::G_STREET, fld::G_CITY,
                               fld::G_STATE, fld::G_ZIP,   fld::G_PHONE, fld::GA_PHONE};

// What is wrong between the party and the guest list of a folder (nothing:
// ""): every member with both names has exactly one guest copy holding its
// values, and the guest list holds `others` guests besides the copies.
std::string out_of_step(const std::string& dir, size_t others) {
  auto members = records(dir + "/wparty.dbf");
  auto guests = records(dir + "/guests.dbf");
  size_t copies = 0;
  for (const auto& m : members) {
    const std::string name =
        wp::trim_right(m.at(fld::G_LNAME).str) + ", " + wp::trim_right(m.at(fld::G_FNAME).str);
    if (wp::text_empty(m.at(fld::G_LNAME).str) || wp::text_empty(m.at(fld::G_FNAME).str)) continue;
    int found = 0;
    for (const auto& g : guests) {
      if (g.at(fld::G_LNAME) != m.at(fld::G_LNAME) || g.at(fld::G_FNAME) != m.at(fld::G_FNAME)) continue;
      ++found;
      for (const char* field : kShared)
        if (g.at(field) != m.at(field)) return name + ": the copy's " + field + " differs";
    }
    if (found != 1) return name + " has " + std::to_string(found) + " guest copies";
    ++copies;
  }
  if (guests.size() != others + copies)
    return std::to_string(guests.size()) + " guests for " + std::to_string(copies) + " members";
  return "";
}

// The guests that are neither named `a` nor `b`.
std::vector<std::map<std::string, Value>> guests_but(const std::string& dir, const std::string& a,
                                                     const std::string& b) {
  auto out = records(dir + "/guests.dbf");
  std::erase_if(out, [&](const auto& g) {
    std::string l = wp::trim_right(g.at(fld::G_LNAME).str);
    return l == a || l == b;
  });
  return out;
}

// The party import killed at each of its changing system calls; then the
// next start (itself killed at each of its own when it has files to move
// in) or the next import.
TEST(Import, APartyImportKilledAtAnySystemCallChangesBothTablesOrNeither) {
  Folder f;
  // A guest of her own, and a member with his copy.
  write_file(f.file("jones.csv"), "G_LNAME,G_FNAME\nJones,Ms Jones\n");
  ASSERT_EQ(wedding(f.path(), {"import", "guests", f.file("jones.csv")}).status, cli::Done);
  write_file(f.file("brown.csv"), "G_LNAME,G_FNAME,G_CITY\nBrown,Mr Brown,Salem\n");
  ASSERT_EQ(wedding(f.path(), {"import", "party", f.file("brown.csv")}).status, cli::Done);
  ASSERT_EQ(out_of_step(f.path(), 1), "");
  write_file(f.file("in.csv"),
             "G_LNAME,G_FNAME,G_CITY,G_MEMO\nNew,One,Boston,a\nNew,Two,Lowell,b\nNew,Three,Quincy,\"c\r\nd\"\n");
  write_file(f.file("later.csv"), "G_LNAME,G_FNAME\nLater,Guest\n");
  const auto members = records(f.file("wparty.dbf"));
  const auto guests = records(f.file("guests.dbf"));
  fixture::TempDir work;
  const std::string killed = work.file("killed"), started = work.file("started"), imported = work.file("imported");
  int n = 1, start_points = 0;
  for (;; ++n) {
    for (const auto& d : {killed, started, imported}) fsys::remove_all(d);
    fsys::copy(f.path(), killed, fsys::copy_options::recursive);
    const bool done = killer::run_killed_at(n, [&] {
      std::ostringstream out, err;
      cli::Io io{killed, out, err};
      if (cli::dispatch({"import", "party", killed + "/in.csv"}, io) != cli::Done) throw std::runtime_error(err.str());
    });
    auto check = [&](const std::string& dir, size_t others, const std::string& what) {
      auto m = records(dir + "/wparty.dbf");
      const bool whole = m.size() == members.size() + 3;
      EXPECT_TRUE(whole || m == members) << what << ": " << m.size() << " members";
      if (whole) {
        EXPECT_EQ(m.back().at(fld::G_MEMO).str, "c\r\nd") << what;
      }
      EXPECT_EQ(out_of_step(dir, others), "") << what;
      EXPECT_EQ(guests_but(dir, "New", "Later"), guests) << what;
      EXPECT_FALSE(fsys::exists(dir + "/" + app::kImportStaging)) << what;
      EXPECT_FALSE(fsys::exists(dir + "/" + app::kStepsFile)) << what;
    };
    // What the next start of the program makes of it; a start that has
    // staged files to move in, or appends to take back, is killed at each
    // of its points first.
    const bool moving = fsys::exists(killed + "/" + app::kImportStaging + "/" + app::kImportMoves);
    const bool appended = fsys::exists(killed + "/" + app::kImportAppend);
    const bool noted = moving || appended;
    for (int m = 1;; ++m) {
      fsys::remove_all(started);
      fsys::copy(killed, started, fsys::copy_options::recursive);
      const bool ended = !noted || killer::run_killed_at(m, [&] { start_program(started); });
      start_points += ended ? 0 : 1;
      start_program(started);
      check(started, 1, "import killed at " + std::to_string(n) + ", its start at " + std::to_string(m));
      if (ended || ::testing::Test::HasFailure()) break;
      ASSERT_LT(m, 500);
    }
    // An export, which only reads, finishes a noted move (or takes back a
    // noted append) before it reads: it never sees the guest list imported
    // and the party not.
    if (noted) {
      fsys::remove_all(started);
      fsys::copy(killed, started, fsys::copy_options::recursive);
      auto e = wedding(started, {"export", "party"});
      EXPECT_EQ(e.status, cli::Done) << e.err;
      EXPECT_EQ(e.out.find("Three") != std::string::npos, moving) << "export after a kill at " << n;
      check(started, 1, "import killed at " + std::to_string(n) + ", then an export");
    }
    // And the next import.
    fsys::copy(killed, imported, fsys::copy_options::recursive);
    auto r = wedding(imported, {"import", "guests", imported + "/later.csv"});
    EXPECT_EQ(r.status, cli::Done) << "killed at " << n << ": " << r.err;
    check(imported, 2, "import killed at " + std::to_string(n) + ", then an import");
    if (done || ::testing::Test::HasFailure()) break;
    ASSERT_LT(n, 5000);
  }
  std::printf("party import: %d kill points, its start: %d\n", n - 1, start_points);
  EXPECT_GT(n, 20);
  EXPECT_GT(start_points, 10);
}

TEST(Import, FinishesTheStepsOfAKilledProgramBeforeItWrites) {
  // A member added on the party's form, the program killed at each point
  // of the step; then an import to the party: it settles the step first,
  // whose checks count the guest list's records, so that the member gets
  // its copy (or keeps none, half typed) and the imported one gets hers.
  fixture::AppFixture fx;
  fx.app().db().close_all();
  const std::string dir = fx.dir.path();
  write_file(fx.dir.file("in.csv"), "G_LNAME,G_FNAME\nNew,One\n");
  std::map<std::string, std::string> files;
  for (const auto& e : fsys::directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().filename().string()] = wp::fs::read_all(e.path().string());
  int noted = 0, n = 1;
  for (;; ++n) {
    for (const auto& e : fsys::directory_iterator(dir)) fsys::remove_all(e.path());
    for (const auto& [name, bytes] : files) write_file(dir + "/" + name, bytes);
    fx.be.clear_script();
    fx.be.keys("Smith\rMr John Smith\rJohn\r12 Elm St\rSpringfield\r");
    fx.be.key(wp::key::CtrlW).keys("Best man").key(wp::key::CtrlW).key(wp::key::Esc);
    const bool done = killer::run_killed_at(
        n,
        [&] {
          app::App run(fx.be, dir);
          app::prepare_run(run);
          app::WPARTY_CHE(run, "A");
          run.db().close_all();
        },
        false);
    if (fsys::exists(fx.dir.file(app::kStepsFile))) {
      ++noted;
      auto r = wedding(dir, {"import", "party", fx.dir.file("in.csv")});
      EXPECT_EQ(r.status, cli::Done) << "killed at " << n << ": " << r.err;
      EXPECT_FALSE(fsys::exists(fx.dir.file(app::kStepsFile))) << "killed at " << n;
      EXPECT_EQ(out_of_step(dir, 0), "") << "after the import, killed at " << n;
      start_program(dir);
      EXPECT_EQ(out_of_step(dir, 0), "") << "after the next start, killed at " << n;
    }
    if (done || ::testing::Test::HasFailure()) break;
    ASSERT_LT(n, 500);
  }
  EXPECT_GT(noted, 5);
}

TEST(Import, LeftoverStagingFolderGoesAtTheNextStartAndImport) {
  fixture::TempDir outside;
  write_file(outside.file("keep.dbf"), "outside");
  struct Case {
    const char* name;
    std::function<void(const std::string& dir)> plant;
    bool gone;  // the planted entry named .import-staging is gone
  } cases[] = {
      {"copies of an import killed before its note",
       [](const std::string& dir) {
         fsys::create_directory(dir + "/.import-staging");
         fsys::copy_file(dir + "/guests.dbf", dir + "/.import-staging/GUESTS.DBF");
         write_file(dir + "/.import-staging/STEPS.JNL", "WPSTEPS 1\n");
         write_file(dir + "/.import-staging/MOVES.tmp", "WPIMPORT 1\n");
       },
       true},
      {"a link to a folder outside, inside the staging folder",
       [&](const std::string& dir) {
         fsys::create_directory(dir + "/.import-staging");
         fsys::create_directory_symlink(outside.path(), dir + "/.import-staging/out");
       },
       true},
      {"a link named as the staging folder",
       [&](const std::string& dir) { fsys::create_directory_symlink(outside.path(), dir + "/.import-staging"); },
       true},
      {"folders of other names",
       [](const std::string& dir) {
         fsys::create_directory(dir + "/.Import-Staging");
         fsys::create_directory(dir + "/import-staging");
         write_file(dir + "/import-staging/x", "x");
       },
       false},
  };
  for (const auto& c : cases) {
    for (const bool by_import : {false, true}) {
      Folder f;
      fill(f);
      const auto before = records(f.file("guests.dbf"));
      c.plant(f.path());
      if (by_import) {
        write_file(f.file("in.csv"), "C_ITEM,C_COST\nFlowers,12\n");
        EXPECT_EQ(wedding(f.path(), {"import", "costs", f.file("in.csv")}).status, cli::Done) << c.name;
      } else {
        start_program(f.path());
      }
      const std::string how = std::string(c.name) + (by_import ? ", an import" : ", a start");
      EXPECT_FALSE(c.gone && fsys::exists(fsys::symlink_status(f.file(".import-staging")))) << how;
      EXPECT_EQ(records(f.file("guests.dbf")), before) << how;
      EXPECT_EQ(wp::fs::read_all(outside.file("keep.dbf")), "outside") << how;
      if (!c.gone) {
        EXPECT_TRUE(fsys::exists(f.file(".Import-Staging"))) << how;
        EXPECT_EQ(wp::fs::read_all(f.file("import-staging/x")), "x") << how;
      }
    }
  }
}

TEST(Import, ADamagedImportNoteMovesNothingAndIsNamed) {
  fixture::TempDir outside;
  write_file(outside.file("keep.dbf"), "outside");
  struct Case {
    const char* name;
    std::string note;
    bool link;  // the staged GUESTS.DBF is a link to a file outside
  } cases[] = {
      {"a name in another folder", "WPIMPORT 1\nGUESTS.DBF\tout/keep.dbf\n", false},
      {"no first line", "GUESTS.DBF\tguests.dbf\n", false},
      {"a line cut short", "WPIMPORT 1\nGUESTS.DBF\tguests.dbf", false},
      {"a staged file that is a link", "WPIMPORT 1\nGUESTS.DBF\tguests.dbf\n", true},
  };
  for (const auto& c : cases) {
    Folder f;
    fill(f);
    const std::string guests = wp::fs::read_all(f.file("guests.dbf"));
    const std::string stage = f.file(app::kImportStaging);
    fsys::create_directory(stage);
    fsys::create_directory_symlink(outside.path(), f.file("out"));
    if (c.link) fsys::create_symlink(outside.file("keep.dbf"), stage + "/GUESTS.DBF");
    else write_file(stage + "/GUESTS.DBF", "staged");
    write_file(stage + "/" + app::kImportMoves, c.note);
    write_file(f.file("in.csv"), "C_ITEM\nFlowers\n");
    auto r = wedding(f.path(), {"import", "costs", f.file("in.csv")});
    EXPECT_EQ(r.status, cli::Refused) << c.name;
    EXPECT_NE(r.err.find("Damaged import note"), std::string::npos) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(app::kImportMoves), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(wp::fs::read_all(f.file("guests.dbf")), guests) << c.name;
    EXPECT_EQ(wp::fs::read_all(outside.file("keep.dbf")), "outside") << c.name;
    EXPECT_TRUE(fsys::exists(stage + "/" + app::kImportMoves)) << c.name;
    EXPECT_EQ(records(f.file("costs.dbf")).size(), 2u) << c.name;
  }
}

// An append note that no import of this program wrote: the tables are
// not cut by it, and the import says which file is damaged.  A note that
// reaches further than the table changes nothing.
TEST(Import, ADamagedAppendNoteCutsNothingAndIsNamed) {
  struct Case {
    const char* name;
    std::string note;
    bool damaged;
  } cases[] = {
      {"no first line", "guests.dbf\t1\t0\n", true},
      {"a count that is no number", "WPAPPEND 1\nguests.dbf\tone\t0\n", true},
      {"a line without its memo length", "WPAPPEND 1\nguests.dbf\t1\n", true},
      {"a name in another folder", "WPAPPEND 1\n../guests.dbf\t1\t0\n", true},
      {"a line cut short", "WPAPPEND 1\nguests.dbf\t1\t0", true},
      {"more records than the table holds", "WPAPPEND 1\nguests.dbf\t99\t0\n", false},
  };
  for (const auto& c : cases) {
    Folder f;
    fill(f);
    const std::string guests = wp::fs::read_all(f.file("guests.dbf"));
    write_file(f.file(app::kImportAppend), c.note);
    write_file(f.file("in.csv"), "C_ITEM\nFlowers\n");
    auto r = wedding(f.path(), {"import", "costs", f.file("in.csv")});
    EXPECT_EQ(wp::fs::read_all(f.file("guests.dbf")), guests) << c.name;
    if (c.damaged) {
      EXPECT_EQ(r.status, cli::Refused) << c.name;
      EXPECT_NE(r.err.find("Damaged import note"), std::string::npos) << c.name << ": " << r.err;
      EXPECT_NE(r.err.find(app::kImportAppend), std::string::npos) << c.name << ": " << r.err;
      EXPECT_TRUE(fsys::exists(f.file(app::kImportAppend))) << c.name;
      EXPECT_EQ(records(f.file("costs.dbf")).size(), 2u) << c.name;
    } else {
      EXPECT_EQ(r.status, cli::Done) << c.name << ": " << r.err;
      EXPECT_FALSE(fsys::exists(f.file(app::kImportAppend))) << c.name;
      EXPECT_EQ(records(f.file("costs.dbf")).size(), 3u) << c.name;
    }
  }
}

TEST(Export, KilledAnywhereLeavesNoHalfFile) {
  Folder f;
  fill(f);
  std::string whole = wedding(f.path(), {"export", "guests"}).out;
  fixture::TempDir out;
  for (int n = 1;; ++n) {
    bool died = dies_at(f.path(), {"export", "guests", "-o", out.file("g.csv")}, n);
    if (std::filesystem::exists(out.file("g.csv"))) {
      EXPECT_EQ(wp::fs::read_all(out.file("g.csv")), whole) << "step " << n;
    }
    std::filesystem::remove(out.file("g.csv"));
    if (!died) break;
    ASSERT_LT(n, 50);
  }
}

TEST(CodePage, MarksAndUtf8Detection) {
  EXPECT_EQ(wp::db::codepage::charset_of(0x02), "CP850");
  EXPECT_EQ(wp::db::codepage::charset_of(0x57), "CP1252");
  EXPECT_EQ(wp::db::codepage::charset_of(0xC8), "CP1250");
  EXPECT_FALSE(wp::db::codepage::charset_of(0x01));
  EXPECT_FALSE(wp::db::codepage::charset_of(0x00));
  EXPECT_EQ(wp::db::codepage::utf8_kind("plain"), 0);
  EXPECT_EQ(wp::db::codepage::utf8_kind("H\xC3\xA9l\xC3\xA8ne"), 1);
  EXPECT_EQ(wp::db::codepage::utf8_kind("H\x82l\x8Ane"), -1);  // code page 437 letters
  auto c = wp::db::codepage::Converter::make("UTF-8");
  ASSERT_TRUE(c);
  // A letter cut in two at the field's end is dropped.
  EXPECT_EQ(c->to_cp437("\xC5\x81od\xC5"), "Lod");
}

// guests.dbf as another program saves it: tests/foreign_table.py.
void foreign_guests(const std::string& dir, const char* encoding, const char* mark, const char* second) {
  std::string cmd = std::string("python3 " WEDDING_SOURCE_DIR "/tests/foreign_table.py ") + dir +
                    "/guests.dbf " + encoding + " " + mark + " 'Müller,Héléna' '" + second + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

TEST(CodePage, OtherProgramsTablesReadInTheirCodePageAndStoredIn437OnTheFirstWrite) {
  struct Case {
    const char* encoding;
    const char* mark;
    const char* second;  // a second guest, and her formal name as the program reads it
    const char* reads_as;
  } cases[] = {{"utf-8", "0", "Łódź,Żaneta Ünal", "Zaneta Ünal"},
               {"cp850", "0x02", "Øster,Åse", "Åse"},
               {"cp1252", "0x03", "Øster,Åse", "Åse"},
               {"cp1250", "0xC8", "Dvořák,Šárka", "Sárka"}};
  for (const auto& c : cases) {
    Folder f;
    foreign_guests(f.path(), c.encoding, c.mark, c.second);
    std::string original = wp::fs::read_all(f.file("guests.dbf"));
    {
      // Read only: the file stays as it was.
      auto g = records(f.file("guests.dbf"));
      ASSERT_EQ(g.size(), 2u);
      EXPECT_EQ(g[0].at(fld::G_LNAME).str, wp::pad_right(cp("Müller"), 30)) << c.encoding;
      EXPECT_EQ(g[0].at(fld::G_FNAME).str, wp::pad_right(cp("Héléna"), 40)) << c.encoding;
      EXPECT_EQ(g[1].at(fld::G_FNAME).str, wp::pad_right(cp(c.reads_as), 40)) << c.encoding;
      EXPECT_EQ(wp::fs::read_all(f.file("guests.dbf")), original);
    }
    {
      auto t = wp::db::Table::open(f.file("guests.dbf"));
      t->index_on("UPPER(g_lname + g_fname)", f.file("guests"));
      t->seek(cp("MÜLLER"));
      EXPECT_TRUE(t->found()) << c.encoding;
      t->put(fld::G_CITY, Value::C("Paris"));
      t->close();
    }
    std::string now = wp::fs::read_all(f.file("guests.dbf"));
    EXPECT_EQ(static_cast<uint8_t>(now[29]), 0x01) << c.encoding;
    EXPECT_NE(now.find(cp("Héléna")), std::string::npos) << c.encoding;
    EXPECT_EQ(wp::fs::read_all(f.file("guests.orig.dbf")), original) << c.encoding;
    auto g = records(f.file("guests.dbf"));
    EXPECT_EQ(g[0].at(fld::G_FNAME).str, wp::pad_right(cp("Héléna"), 40));
    EXPECT_EQ(g[1].at(fld::G_FNAME).str, wp::pad_right(cp(c.reads_as), 40)) << c.encoding;
    EXPECT_EQ(wp::trim_right(g[0].at(fld::G_CITY).str), "Paris");
  }
  // A table of this program's older runs (mark 0, code page 437 letters)
  // is read as it stands.
  Folder f;
  foreign_guests(f.path(), "cp437", "0", "Ortiz,Eva");
  EXPECT_EQ(records(f.file("guests.dbf"))[0].at(fld::G_FNAME).str, wp::pad_right(cp("Héléna"), 40));
}

}  // namespace

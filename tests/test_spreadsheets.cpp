// Files as spreadsheets and people write them, and exports that never
// harm the data folder: output names refused, devices and modes kept, the
// ways of writing phones, numbers, sides and dates, the headers in words,
// the letters and punctuation the code page lacks (through the import, the
// typed keys and other programs' tables), empty and repeated header rows,
// the formula guard's round trip, damaged stored values named, an export
// in a read-only folder, and files that are no CSV UTF-8.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "app_fixture.h"
#include "cli_run.h"
#include "cli/columns.h"
#include "cli/commands.h"
#include "cli/interchange.h"
#include "data/fields.h"
#include "data/openers.h"
#include "dates/dates.h"
#include "db/codepage.h"
#include "platform/cp437.h"
#include "platform/date.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "term/keys.h"
#include "term/term_decode.h"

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


// Appends the given records in order, each one a list of field name and value pairs, and closes
// the table before returning, so that a caller can go straight on to read or patch the file's
// bytes or hand the folder to the command.
void add(const std::string& dbf, const std::vector<std::vector<std::pair<std::string, Value>>>& recs) {
  auto t = wp::db::Table::open(dbf);
  for (const auto& r : recs) t->append_record(r);
  t->close();
}

// Overwrite the stored text of a field of a record in a table file, as a
// damaged disk or another program would leave it.
void damage(const std::string& dbf, uint32_t recno, const std::string& field, const std::string& stored) {
  // The offset starts at 1 because a dBASE record opens with its one-byte deletion flag, ahead of
  // the first field.
  size_t off = 1, width = 0;
  std::vector<wp::db::FieldDef> fields;
  uint32_t header_size = 0, record_size = 0;
  {
    // The table is open just long enough to copy its field list. The handle goes out of scope with
    // this block, before the file is rewritten below as raw bytes.
    auto t = wp::db::Table::open_to_read(dbf);
    fields = t->fields();
  }
  // A field's place in the record is the sum of the widths before it: with widths 30 and 20 ahead
  // of it, a field starts at 1 + 30 + 20 = 51. If the name is not found, width stays 0 and the
  // assertion below stops the damage.
  for (const auto& f : fields) {
    if (f.name == field) {
      width = static_cast<size_t>(f.width);
      break;
    }
    off += static_cast<size_t>(f.width);
  }
  // The replacement must fill the field exactly, leading blanks included, since a shorter or
  // longer text would shift the bytes that follow it. A fatal assertion leaves just this helper:
  // the calling test runs on, with the table undamaged.
  ASSERT_EQ(stored.size(), width) << field;
  std::string bytes = wp::fs::read_all(dbf);
  // The dBASE header keeps its own length in bytes 8 and 9 and the record length in bytes 10 and
  // 11, low byte first. The casts to unsigned char keep values above 127 from being widened as
  // negative numbers.
  header_size = static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
  record_size = static_cast<unsigned char>(bytes[10]) | (static_cast<unsigned char>(bytes[11]) << 8);
  // Record numbers start at 1, so record 1 lies directly after the header and record 3 two record
  // lengths further on.
  bytes.replace(header_size + (recno - 1) * record_size + off, width, stored);
  write_file(dbf, bytes);
}

// --- output files --------------------------------------------------------------

TEST(OutputFile, EveryNameOfTheDataFoldersOwnFilesIsRefusedAndLeftAsItIs) {
  Folder f;
  add(f.file("guests.dbf"), {{{fld::G_LNAME, Value::C("Adams")}, {fld::G_FNAME, Value::C("John")}}});
  fixture::TempDir out;
  // The spellings mix upper and lower case, so the refusal has to ignore case. Beside tables,
  // forms and indexes the list holds names of work files, and x.csv.tmp shows that an ending can
  // be enough when the stem is no planner name.
  const char* names[] = {"guests.dbf", "GUESTS.DBF", "wparty.dbt", "WParty.Dbt", "logo", "LOGO", "aguests.frm",
                         "labels1.LBL", "WEDDATE.MEM", "psetup.mem", "guests.idx", "TABLES.IDX", "guests.bkf",
                         "COSTS.BKT", "RETURN.TXT", "return.txt", "STEPS.JNL", "guests.swp", "NEW_FILE.DBF",
                         "x.csv.tmp", "AGUESTS.RPT.new", ".import-staging"};
  for (const char* command : {"export", "seating-chart"})
    for (const char* name : names) {
      // In the data folder and anywhere else: the name decides.
      for (const std::string& path : {f.file(name), out.file(name)}) {
        // Some of these names exist in the data folder and others do not. Both states are recorded
        // first, because a refusal must neither create a file nor change one that is there.
        const bool there = fsys::exists(path);
        const std::string before = there ? wp::fs::read_all(path) : "";
        std::vector<std::string> args = {command};
        // Export needs the name of a table before its options; the seating chart takes none.
        if (std::string(command) == "export") args.push_back("guests");
        args.insert(args.end(), {"-o", path});
        auto r = wedding(f.path(), args);
        EXPECT_EQ(r.status, cli::Refused) << command << " " << path;
        EXPECT_NE(r.err.find("is a name for the planner's own files"), std::string::npos) << r.err;
        EXPECT_EQ(fsys::exists(path), there) << path;
        if (there) {
          EXPECT_EQ(wp::fs::read_all(path), before) << path;
        }
      }
    }
  // A name that only resembles them is written.
  for (const char* name : {"guests.csv", "guests.dbf.csv", "logo.svg", "return.csv"}) {
    // These names lie close to the refused ones: guests.dbf.csv begins with a refused name, and
    // logo is refused above while logo.svg passes. Reading the guest back from the file proves
    // that it was written, beyond the good status.
    auto r = wedding(f.path(), {"export", "guests", "-o", out.file(name)});
    EXPECT_EQ(r.status, cli::Done) << name << ": " << r.err;
    EXPECT_NE(wp::fs::read_all(out.file(name)).find("Adams,John"), std::string::npos) << name;
  }
}

TEST(OutputFile, DevicesAndFifosAreWrittenInPlaceAndAFileKeepsItsMode) {
  Folder f;
  add(f.file("guests.dbf"), {{{fld::G_LNAME, Value::C("Adams")}, {fld::G_FNAME, Value::C("John")}}});
  // The export to standard output is the yardstick: the pipe, the replaced files and the link's
  // target below must hold exactly these bytes.
  const std::string whole = wedding(f.path(), {"export", "guests"}).out;
  ASSERT_NE(whole.find("Adams"), std::string::npos);

  // /dev/null stays the device it is.
  struct stat before, after;
  // The inode and device numbers are compared before and after. An export that put a finished file
  // in place by renaming it would leave a regular file with another inode here, which matters most
  // when the tests run as root.
  ASSERT_EQ(::stat("/dev/null", &before), 0);
  auto r = wedding(f.path(), {"export", "guests", "-o", "/dev/null"});
  EXPECT_EQ(r.status, cli::Done) << r.err;
  ASSERT_EQ(::stat("/dev/null", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_rdev, before.st_rdev);

  // A FIFO gets the bytes and stays a FIFO.
  fixture::TempDir out;
  const std::string fifo = out.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  // Opening a FIFO blocks until the other end is opened too, so the reader needs a thread of its
  // own, started before the export. The text it collects is looked at after the join, when the
  // thread can no longer be writing to it.
  std::thread reader([&] { got = wp::fs::read_all(fifo); });
  r = wedding(f.path(), {"export", "guests", "-o", fifo});
  reader.join();
  EXPECT_EQ(r.status, cli::Done) << r.err;
  EXPECT_EQ(got, whole);
  struct stat st;
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // A regular file is replaced whole, keeping its mode; through a link,
  // the file it points at is replaced and the link stays.
  struct Case {
    mode_t mode;
  } modes[] = {{0600}, {0640}, {0444}, {0755}};
  // Mode 0444 is the telling case: an owner other than root cannot open such a file for writing,
  // so the export succeeds by putting a new file in its place and then has to carry the old mode
  // over to it.
  for (const auto& c : modes) {
    const std::string file = out.file("g.csv");
    write_file(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    r = wedding(f.path(), {"export", "guests", "-o", file});
    EXPECT_EQ(r.status, cli::Done) << r.err;
    EXPECT_EQ(wp::fs::read_all(file), whole);
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky: a
    // regular file's 0100640 becomes 0640. A new file that took its mode from the umask would fail
    // for at least some of the four modes.
    EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.mode;
    ::chmod(file.c_str(), 0600);
    fsys::remove(file);
  }
  // Giving a file to another user takes root's rights, so this part is left out when the tests run
  // as an ordinary user.
  if (::geteuid() == 0) {
    // Root writing another user's file leaves it that user's.
    const std::string file = out.file("theirs.csv");
    write_file(file, "old");
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    r = wedding(f.path(), {"export", "guests", "-o", file});
    EXPECT_EQ(r.status, cli::Done) << r.err;
    // A file newly created by root would belong to root, so a replacement has to be handed back to
    // the former owner and group, with the mode still 0600 afterwards.
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(wp::fs::read_all(file), whole);
  }
  write_file(out.file("target.csv"), "old");
  fsys::create_symlink(out.file("target.csv"), out.file("link.csv"));
  r = wedding(f.path(), {"export", "guests", "-o", out.file("link.csv")});
  EXPECT_EQ(r.status, cli::Done) << r.err;
  EXPECT_TRUE(fsys::is_symlink(out.file("link.csv")));
  EXPECT_EQ(wp::fs::read_all(out.file("target.csv")), whole);
  // The work file would stand beside the link's target, not beside the link; none may be left
  // there after a successful export.
  EXPECT_FALSE(fsys::exists(out.file("target.csv.tmp")));

  // A folder is refused in plain words.
  r = wedding(f.path(), {"export", "guests", "-o", out.path()});
  // A folder given as output counts as bad data, not as a refused name: the status Refused is what
  // the planner's own file names get. The message must also be free of the word DOS.
  EXPECT_EQ(r.status, cli::BadData);
  EXPECT_NE(r.err.find(out.path() + ": is a folder"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("DOS"), std::string::npos) << r.err;
}

// --- values as people write them -------------------------------------------------

struct ValueCase {
  const char* table;
  const char* header;  // the file's first line
  const char* row;     // its second
  // The field read back from the first record after the import. Cases that expect a refusal leave
  // it empty and the stored value at its default, since neither is looked at.
  const char* field;
  Value stored;        // what the field holds after the import
  const char* refused; // or: the words of the refusal ("" for none)
};

// Runs the import command once per case on a two-line file in a fresh folder, so that a good case
// leaves exactly one record. A refused case must give its words in the error text and leave the
// table byte for byte as it was. A failed fatal assertion ends the run of cases, so later ones are
// then not tried.
void check_values(const std::vector<ValueCase>& cases) {
  for (const auto& c : cases) {
    Folder f;
    write_file(f.file("in.csv"), std::string(c.header) + "\r\n" + c.row + "\r\n");
    // Just two tables are told apart here: costs, and guests for whatever else is named. A case
    // for a third table would need its own file name added.
    const std::string dbf = f.file(std::string(c.table) == "costs" ? "costs.dbf" : "guests.dbf");
    const std::string before = wp::fs::read_all(dbf);
    auto r = wedding(f.path(), {"import", c.table, f.file("in.csv")});
    const std::string what = std::string(c.header) + " / " + c.row;
    // A text of at least one character marks a case that must be refused; the empty string sends
    // the case on to the comparison of stored values.
    if (*c.refused) {
      EXPECT_EQ(r.status, cli::BadData) << what;
      EXPECT_NE(r.err.find(c.refused), std::string::npos) << what << ": " << r.err;
      EXPECT_EQ(wp::fs::read_all(dbf), before) << what;
      continue;
    }
    ASSERT_EQ(r.status, cli::Done) << what << ": " << r.err;
    auto recs = records(dbf);
    ASSERT_EQ(recs.size(), 1u) << what;
    Value got = recs[0].at(c.field);
    // Character fields come back padded with blanks to the field's width. Trimmed, a stored side
    // reads \"B\", and a blank field equals the empty text that a case expects for it.
    if (got.is_char()) got.str = wp::trim_right(got.str);
    EXPECT_EQ(got, c.stored) << what << ": " << got.str << " " << got.num;
  }
}

// Every row of a file is read as it would be alone: whatever the rows
// before it held (longer texts, more cells, a phone, a refused value), and
// whether its cells are plain ASCII or take the code page's folding.
TEST(Import, EachRowOfAFileReadsAsItWouldAlone) {
  // G_LNAME holds 30 characters, so these are one short of the width, exactly the width and one
  // over. An accented letter before the first fills the field exactly, and before the second goes
  // one over.
  const std::string x29(29, 'X'), x30(30, 'X'), x31(31, 'X');
  struct Good {
    std::string row;  // G_LNAME,G_FNAME,G_CITY,G_PHONE,G_NUMBER,G_DECLINED,G_ACCEPT (or fewer)
    std::string last, city, phone;  // as stored (UTF-8, trailing blanks aside)
    double persons;
  } good[] = {
      {"Plain,A,Boston,617-555-1234,2,N,Y", "Plain", "Boston", "(617)555-1234", 2},
      // Fewer cells than the row before: the form's new-record values (a
      // reply declined, not also accepted).
      {"Declines,B,,,,Y", "Declines", "", "", 0},
      {"Short,B", "Short", "", "(000)000-0000", 0},
      {"\"\xC3\x89lodie\",C,Z\xC3\xBCrich,6175559876,", "\xC3\x89lodie", "Z\xC3\xBCrich", "(617)555-9876", 0},
      // A combining mark, a phone given blank, leading blanks kept.
      {"Me\xCC\x81lanie,D,\"  Spaced  \",,3", "M\xC3\xA9lanie", "  Spaced", "", 3},
      {"O\xE2\x80\x99" "Brien,E,\"A\tB\",617.555.0000,1", "O'Brien", "A B", "(617)555-0000", 1},
      {"\xE2\x80\x9C" "Buddy\xE2\x80\x9D,F,and so on\xE2\x80\xA6", "\"Buddy\"", "and so on...", "(000)000-0000", 0},
      // Exactly the field's width, in ASCII and with a folded letter.
      {x30 + ",G", x30, "", "(000)000-0000", 0},
      {"\xC3\x89" + x29 + ",H", "\xC3\x89" + x29, "", "(000)000-0000", 0},
      {"\"" + x30 + "   \",I", x30, "", "(000)000-0000", 0},
      {"'=1+2,J", "=1+2", "", "(000)000-0000", 0},
  };
  Folder f;
  const std::string header = "G_LNAME,G_FNAME,G_CITY,G_PHONE,G_NUMBER,G_DECLINED,G_ACCEPT\n";
  std::string csv = header;
  for (const auto& g : good) csv += g.row + "\n";
  write_file(f.file("good.csv"), csv);
  auto r = wedding(f.path(), {"import", "guests", f.file("good.csv")});
  ASSERT_EQ(r.status, cli::Done) << r.err;
  auto recs = records(f.file("guests.dbf"));
  // This must hold before the loop, which pairs the records with the expected rows by position.
  ASSERT_EQ(recs.size(), std::size(good));
  for (size_t i = 0; i < recs.size(); ++i) {
    // The expected text is written in UTF-8 and the table stores code page 437, so it is converted
    // before comparing. The phone needs no conversion, being plain ASCII.
    EXPECT_EQ(wp::trim_right(recs[i].at(fld::G_LNAME).str), cp(good[i].last)) << good[i].row;
    EXPECT_EQ(wp::trim_right(recs[i].at(fld::G_CITY).str), cp(good[i].city)) << good[i].row;
    // A phone cell that is there but blank is stored as blank, as in the Declines row. A row that
    // ends before the phone column gets the new-record value (000)000-0000, as in \"Short,B\".
    EXPECT_EQ(wp::trim_right(recs[i].at(fld::G_PHONE).str), good[i].phone) << good[i].row;
    EXPECT_EQ(recs[i].at(fld::G_NUMBER), Value::N(good[i].persons)) << good[i].row;
    // The file has no table column, so each record must have the new-record value NONE, padded to
    // the field's ten characters.
    EXPECT_EQ(recs[i].at(fld::G_TBLID).str, wp::pad_right("NONE", 10)) << good[i].row;
  }

  // Refused cells between good rows: each named on its own line.
  struct Bad {
    // Widths are measured on the folded text in characters, not in UTF-8 bytes: 28 X and an
    // ellipsis become 28 + 3 = 31, and an accented letter with 30 X is 31 characters although it
    // takes 32 bytes.
    std::string row;
    std::string says;
  } bad[] = {
      {x31 + ",K", "column G_LNAME: wider than the field (31 characters, the field holds 30)"},
      {"\xC3\x89" + x30 + ",L", "column G_LNAME: wider than the field (31 characters, the field holds 30)"},
      {std::string(28, 'X') + "\xE2\x80\xA6,M", "column G_LNAME: wider than the field (31 characters"},
      {"A\x01" "B,N", "column G_LNAME: a control character (code 1)"},
      {"A\x7F" "B,O", "column G_LNAME: a control character (code 127)"},
      {"A\xC2\x85" "B,P", "column G_LNAME: a control character (code 133)"},
      {"\xE6\x97\xA5,Q", "column G_LNAME: the character \xE6\x97\xA5 has no letter"},
      {"R,S,,617-555-123", "column G_PHONE: a phone needs ten digits: 617-555-123"},
      {"T,U,,617-555-1234 x", "column G_PHONE: does not fit the form's mask (999)999-9999"},
  };
  Folder b;
  const std::string before = wp::fs::read_all(b.file("guests.dbf"));
  csv = header;
  std::vector<int> lines;
  int line = 1;
  for (size_t i = 0; i < std::size(bad); ++i) {
    csv += good[i].row + "\n" + bad[i].row + "\n";
    line += 2;
    lines.push_back(line);
  }
  write_file(b.file("bad.csv"), csv);
  r = wedding(b.path(), {"import", "guests", b.file("bad.csv")});
  EXPECT_EQ(r.status, cli::BadData);
  for (size_t i = 0; i < std::size(bad); ++i)
    EXPECT_NE(r.err.find("line " + std::to_string(lines[i]) + ", " + bad[i].says), std::string::npos)
        << bad[i].row << ": " << r.err;
  // The import does not stop at the first fault: one run reports the nine bad rows, each on its
  // line, and then their number.
  EXPECT_NE(r.err.find(std::to_string(std::size(bad)) + " bad rows"), std::string::npos) << r.err;
  // The good rows between the bad ones are not added either: one refused row keeps the whole file
  // out of the table.
  EXPECT_EQ(wp::fs::read_all(b.file("guests.dbf")), before);
}

TEST(Import, PhonesAsPeopleWriteThem) {
  const Value p = Value::C("(617)555-1234");
  // Ten digits are stored in the mask whatever stands between them. Eleven digits pass if the
  // first is the country code 1, so 1-617-555-1234 loses its 1 while 2-617-555-1234 is refused.
  // Fewer than ten are refused as too short, and letters after a complete number fail against the
  // mask.
  check_values({
      {"guests", "G_LNAME,G_FNAME,G_PHONE", "A,B,6175551234", fld::G_PHONE, p, ""},
      {"guests", "G_LNAME,G_FNAME,G_PHONE", "A,B,617-555-1234", fld::G_PHONE, p, ""},
      {"guests", "G_LNAME,G_FNAME,G_PHONE", "A,B,617.555.1234", fld::G_PHONE, p, ""},
      {"guests", "G_LNAME,G_FNAME,G_PHONE", "A,B,617 555 1234", fld::G_PHONE, p, ""},
      {"guests", "G_LNAME,G_FNAME,G_PHONE", "A,B,(617) 555-1234", fld::G_PHONE, p, ""},
      {"guests", "G_LNAME,G_FNAME,G_PHONE", "A,B,+1 617 555 1234", fld::G_PHONE, p, ""},
      {"guests", "G_LNAME,G_FNAME,G_PHONE", "A,B,1-617-555-1234", fld::G_PHONE, p, ""},
      {"guests", "G_LNAME,G_FNAME,GA_PHONE", "A,B,+1 (617) 555-1234", fld::GA_PHONE, p, ""},
      {"costs", "C_ITEM,C_BPHONE", "Cake,617.555.1234", fld::C_BPHONE, p, ""},
      // Never shifted into the mask: refused.
      {"guests", "G_LNAME,G_FNAME,G_PHONE", "A,B,555-1234", "", {}, "line 2, column G_PHONE: a phone needs ten digits: 555-1234"},
      {"guests", "G_LNAME,G_FNAME,G_PHONE", "A,B,617-555-123", "", {}, "a phone needs ten digits"},
      {"guests", "G_LNAME,G_FNAME,G_PHONE", "A,B,+44 20 7946 0958", "", {},
       "the field holds ten-digit North American numbers; +44 20 7946 0958 is another country's"},
      {"guests", "G_LNAME,G_FNAME,G_PHONE", "A,B,+33 1 23 45 67 89", "", {}, "ten-digit North American numbers"},
      {"guests", "G_LNAME,G_FNAME,G_PHONE", "A,B,2-617-555-1234", "", {}, "ten-digit North American numbers"},
      {"guests", "G_LNAME,G_FNAME,G_PHONE", "A,B,617-555-1234 ext 5", "", {}, "does not fit the form's mask (999)999-9999"},
  });
}

TEST(Import, NumbersOfSemicolonAndCommaFilesAndCostsWithoutSign) {
  // In a semicolon file the comma is the decimal mark and the point may group thousands, so
  // 1.250,00 is 1250. A point with one or two digits after it is a decimal, as in 12.5, but with
  // three digits and no comma it can be read both ways, so 1.250 and 0.125 are refused. In a comma
  // file 12,50 is no valid grouping.
  check_values({
      {"costs", "C_ITEM;C_COST", "Hall;1.250,00", fld::C_COST, Value::N(1250), ""},
      {"costs", "C_ITEM;C_COST", "Hall;1250,5", fld::C_COST, Value::N(1250.5), ""},
      {"costs", "C_ITEM;C_COST", "Hall;12,50", fld::C_COST, Value::N(12.5), ""},
      {"costs", "C_ITEM;C_COST", "Hall;1250", fld::C_COST, Value::N(1250), ""},
      {"costs", "C_ITEM;C_COST", "Hall;12.5", fld::C_COST, Value::N(12.5), ""},
      {"costs", "C_ITEM;C_COST", "Hall;12.50", fld::C_COST, Value::N(12.5), ""},
      {"costs", "C_ITEM;C_COST", "Hall;1.250", "", {}, "line 2, column C_COST: 1.250 is ambiguous in a semicolon file"},
      {"costs", "C_ITEM;C_COST", "Hall;0.125", "", {}, "0.125 is ambiguous"},
      {"costs", "C_ITEM;C_COST", "Hall;1.25,00", "", {}, "not a number: 1.25,00"},
      {"costs", "C_ITEM;C_COST", "Hall;1,2,3", "", {}, "not a number"},
      {"costs", "C_ITEM,C_COST", "Hall,\"1,250.00\"", fld::C_COST, Value::N(1250), ""},
      {"costs", "C_ITEM,C_COST", "Hall,1250.5", fld::C_COST, Value::N(1250.5), ""},
      {"costs", "C_ITEM,C_COST", "Hall,\"12,50\"", "", {}, "not a number: 12,50"},
      // The cost form's mask $99999.99 has no sign.
      {"costs", "C_ITEM,C_COST", "Refund,-20", "", {}, "line 2, column C_COST: the form's mask $99999.99 takes no sign: -20"},
      {"costs", "C_ITEM;C_COST", "Refund;-1.250,00", "", {}, "takes no sign"},
      // A field whose form has no mask keeps its sign.
      {"guests", "G_LNAME,G_FNAME,G_NUMBER", "A,B,-2", "", {}, "line 2, column G_NUMBER: the form's mask 999 takes no sign: -2"},
  });
}

TEST(Import, SidesAndDatesAsTheFormsTakeThem) {
  // Four spellings of one day must give the same stored date. Two-digit years belong to this
  // century, so 27 is 2027 and 99 is 2099. A year of three digits is refused, and so is 2/30/27, a
  // day the calendar lacks.
  const int32_t june1 = wp::date::from_ymd(2027, 6, 1);
  check_values({
      {"guests", "G_LNAME,G_FNAME,G_AFFIL", "A,B,Bride", fld::G_AFFIL, Value::C("B"), ""},
      {"guests", "G_LNAME,G_FNAME,G_AFFIL", "A,B,GROOM", fld::G_AFFIL, Value::C("G"), ""},
      {"guests", "G_LNAME,G_FNAME,G_AFFIL", "A,B,groom", fld::G_AFFIL, Value::C("G"), ""},
      {"guests", "G_LNAME,G_FNAME,G_AFFIL", "A,B,b", fld::G_AFFIL, Value::C("B"), ""},
      {"guests", "G_LNAME,G_FNAME,G_AFFIL", "A,B,Bride's side", fld::G_AFFIL, Value::C("B"), ""},
      {"guests", "G_LNAME,G_FNAME,G_AFFIL", "A,B,", fld::G_AFFIL, Value::C(""), ""},
      {"guests", "G_LNAME,G_FNAME,G_AFFIL", "A,B,Both", "", {},
       "line 2, column G_AFFIL: B for the bride's side or G for the groom's: Both"},
      {"guests", "G_LNAME,G_FNAME,G_AFFIL", "A,B,X", "", {}, "B for the bride's side or G for the groom's: X"},
      {"costs", "C_ITEM,C_DATE", "Cake,6/1/27", fld::C_DATE, Value::D(june1), ""},
      {"costs", "C_ITEM,C_DATE", "Cake,06/01/27", fld::C_DATE, Value::D(june1), ""},
      {"costs", "C_ITEM,C_DATE", "Cake,6/1/2027", fld::C_DATE, Value::D(june1), ""},
      {"costs", "C_ITEM,C_DATE", "Cake,2027-06-01", fld::C_DATE, Value::D(june1), ""},
      {"costs", "C_ITEM,C_DATE", "Cake,12/31/99", fld::C_DATE, Value::D(wp::date::from_ymd(2099, 12, 31)), ""},
      {"costs", "C_ITEM,C_DATE", "Cake,2/30/27", "", {}, "not a date: 2/30/27"},
      {"costs", "C_ITEM,C_DATE", "Cake,6/1/027", "", {}, "not a date (YYYY-MM-DD, mm/dd/yyyy or mm/dd/yy)"},
  });
}

// --- headers in words ------------------------------------------------------------

TEST(Import, HeadersInTheFormsWordsAndTheColumnsListing) {
  // The labels of the guest form as a spreadsheet's first row.
  Folder f;
  write_file(f.file("g.csv"),
             "Last Name,Formal Name(s),informal name(s),Street,City,State,Zip Code,Home Phone #,Alt. Phone #,"
             "Guests Affiliation,RSVP Received,No. of persons attending,Shower gift,Shower gift description,"
             "Wedding Gift,wedding gift description,Table\r\n"
             "Nguyen,Mr. and Mrs. Minh,Minh,12 Elm St,Boston,MA,02134,617-555-1234,617.555.9876,Bride,yes,2,N,,Y,"
             "Toaster,T1\r\n");
  auto r = wedding(f.path(), {"import", "guests", f.file("g.csv")});
  ASSERT_EQ(r.status, cli::Done) << r.err;
  auto g = records(f.file("guests.dbf"));
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(wp::trim_right(g[0].at(fld::G_FNAME).str), "Mr. and Mrs. Minh");
  // The two phones of the row are written differently, with hyphens and with points, and the
  // alternate one must reach GA_PHONE in the mask's form.
  EXPECT_EQ(g[0].at(fld::GA_PHONE).str, "(617)555-9876");
  EXPECT_EQ(g[0].at(fld::G_AFFIL).str, "B");
  EXPECT_EQ(g[0].at(fld::G_NUMBER), Value::N(2));
  EXPECT_EQ(g[0].at(fld::G_W_GIFT), Value::L(true));
  EXPECT_EQ(wp::trim_right(g[0].at(fld::G_W_GDESC).str), "Toaster");
  EXPECT_EQ(wp::trim_right(g[0].at(fld::G_TBLID).str), "T1");

  // Every table: the listing's ready header line imports, each field
  // found under it and under its own name; the costs form's labels too.
  for (const char* t : {"guests", "party", "costs", "dates", "custom"}) {
    Folder e;
    auto list = wedding(e.path(), {"import", t, "--columns"});
    ASSERT_EQ(list.status, cli::Done) << list.err;
    // The result is used without a check, so the names in the list above must be ones that the
    // command line knows.
    auto id = *cli::table_by_name(t);
    auto words = cli::column_words(id, app::table_def(id).fields);
    EXPECT_NE(list.out.find(cli::header_line(words)), std::string::npos) << t;
    for (const auto& c : words) {
      // The listing gives the field's name alone on a line and its headers, indented, on the next.
      // The leading line break in the search keeps a name that merely ends like this one from
      // matching.
      EXPECT_NE(list.out.find("\n" + c.field + "\n  headers: "), std::string::npos) << t << " " << c.field;
      // The lookup answers with a position in the list of columns. The address difference gives
      // the position of the current column, which works because the loop variable is a reference
      // into the vector; a copy would have an unrelated address.
      EXPECT_EQ(cli::field_of_header(words, c.headers.front()), &c - words.data()) << c.headers.front();
      EXPECT_EQ(cli::field_of_header(words, c.field), &c - words.data()) << c.field;
    }
    // The README shows the same header line.
    EXPECT_NE(wp::fs::read_all(WEDDING_SOURCE_DIR "/README.md").find(cli::header_line(words)), std::string::npos)
        << t;
  }
  Folder c;
  // The semicolons make this a file with decimal commas, so the total 1.250,00 must arrive as
  // 1250. The last header, Notes, is not in capitals like the others and leads to the memo field.
  write_file(c.file("c.csv"),
             "ITEM(S) PURCHASED;TOTAL COST;PURCHASED FROM;SALES PERSON/CONTACT;DATE ASSOCIATED WITH PURCHASE;"
             "STREET;CITY;STATE;ZIP CODE;PHONE #;Notes\n"
             "Cake;1.250,00;Sweet Things;Ann;6/12/27;3 Main St;Boston;MA;02110;617 555 4321;three tiers\n");
  r = wedding(c.path(), {"import", "costs", c.file("c.csv")});
  ASSERT_EQ(r.status, cli::Done) << r.err;
  auto k = records(c.file("costs.dbf"));
  EXPECT_EQ(k[0].at(fld::C_COST), Value::N(1250));
  EXPECT_EQ(k[0].at(fld::C_BPHONE).str, "(617)555-4321");
  EXPECT_EQ(k[0].at(fld::C_MEMO).str, "three tiers");

  // An unknown header is named in quotes with the nearest one taken; a
  // field named twice in two spellings is named with both.
  struct Case {
    const char* header;
    const char* says;
  } cases[] = {
      {"Frist Name,Last Name", "\"Frist Name\" (the nearest is \"FIRST NAME\")"},
      {"Last Name,Formal Name,Adress", "\"Adress\" (the nearest is \"ADDRESS\")"},
      {"Last Name,Formal Name,Phone2", "\"Phone2\" (the nearest is \"PHONE\")"},
      {"Last Name,G_LNAME,Formal Name", "the column G_LNAME is named twice (\"Last Name\" and \"G_LNAME\")"},
  };
  for (const auto& cs : cases) {
    Folder u;
    write_file(u.file("u.csv"), std::string(cs.header) + "\nA,B,C\n");
    auto ru = wedding(u.path(), {"import", "guests", u.file("u.csv")});
    EXPECT_EQ(ru.status, cli::BadData) << cs.header;
    EXPECT_NE(ru.err.find(cs.says), std::string::npos) << ru.err;
    EXPECT_TRUE(records(u.file("guests.dbf")).empty());
  }
}

// --- letters and punctuation ---------------------------------------------------------

// Names as typed in UTF-8, and what the code page stores.
struct Folded {
  // What a person types or another program stores, in UTF-8, with combining marks, typographic
  // quotes and a ligature among the forms.
  const char* typed;
  const char* stored;  // UTF-8 of the code page 437 text
};
// One list serves the import, the converter for other programs' tables and the typed keys, so the
// three ways in are held to the same folding. It is built on the first call and shared by
// reference afterwards.
const std::vector<Folded>& folded_names() {
  static const std::vector<Folded> all = {
      {"Nguyễn", "Nguyên"},             // e with circumflex and tilde: the circumflex kept
      {"Phạm", "Pham"},                  // a with dot below
      {"Trần", "Trân"},                  // a with circumflex and grave: the circumflex kept
      {"Đặng", "Dang"},                  // D with stroke, a with breve and dot below
      {"Lê Thị Hồng", "Lê Thi Hông"},
      {"Müller", "Müller"},              // the code page's own letters stay
      {"Me\xCC\x81lanie", "Mélanie"},    // e and a combining acute: é
      {"O\xE2\x80\x99" "Brien", "O'Brien"},  // ’
      {"\xE2\x80\x98Jo\xE2\x80\x99", "'Jo'"},
      {"\xE2\x80\x9C" "Buddy\xE2\x80\x9D", "\"Buddy\""},
      {"Smith\xE2\x80\x93Jones", "Smith-Jones"},  // –
      {"A\xE2\x80\x94" "B", "A-B"},               // —
      {"and so on\xE2\x80\xA6", "and so on..."},  // …
      {"\xEF\xAC\x81nn", "finn"},                 // the ligature fi
  };
  return all;
}

TEST(Folding, LettersAndPunctuationTheCodePageLacksThroughImportFormAndForeignTables) {
  // The import.
  Folder f;
  std::string csv = "LAST NAME,FORMAL NAME(S)\n";
  // The names hold typographic quotes but no plain double quote, so they can be wrapped in quotes
  // without doubling anything. The numbered second column gives each record a first name of its
  // own.
  for (size_t i = 0; i < folded_names().size(); ++i)
    csv += "\"" + std::string(folded_names()[i].typed) + "\",n" + std::to_string(i) + "\n";
  write_file(f.file("in.csv"), csv);
  auto r = wedding(f.path(), {"import", "guests", f.file("in.csv")});
  ASSERT_EQ(r.status, cli::Done) << r.err;
  auto g = records(f.file("guests.dbf"));
  ASSERT_EQ(g.size(), folded_names().size());
  for (size_t i = 0; i < g.size(); ++i)
    EXPECT_EQ(wp::trim_right(g[i].at(fld::G_LNAME).str), cp(folded_names()[i].stored)) << folded_names()[i].typed;

  // A table another program saved in UTF-8 (header byte 29 = 0).
  auto conv = wp::db::codepage::Converter::make("UTF-8");
  ASSERT_TRUE(conv);
  for (const auto& c : folded_names()) EXPECT_EQ(conv->to_cp437(c.typed), cp(c.stored)) << c.typed;
  {
    // A fresh folder, because the script writes a guest table of its own there in place of the one
    // that the import above filled.
    Folder o;
    // The command line needs python3 on the path. The names go to the shell in single quotes
    // because of their blanks; the typographic apostrophe in the second one is a different
    // character and does not end the quoting.
    std::string cmd = std::string("python3 " WEDDING_SOURCE_DIR "/tests/foreign_table.py ") + o.file("guests.dbf") +
                      " utf-8 0 'Nguyễn,Trần Thị' 'O’Brien,“Buddy”'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto e = wedding(o.path(), {"export", "guests"});
    EXPECT_EQ(e.status, cli::Done) << e.err;
    EXPECT_NE(e.out.find("\r\nNguyên,Trân Thi,"), std::string::npos) << e.out;
    // The folded quotes are now plain double quotes inside a cell, so the export doubles them and
    // wraps the cell: \"Buddy\" comes out with three quotes on either side.
    EXPECT_NE(e.out.find("\r\nO'Brien,\"\"\"Buddy\"\"\","), std::string::npos) << e.out;
  }

  // The keys typed on a form: one key per character, so a letter folds to
  // one letter and what needs more (…, the ligature) is refused.
  for (const auto& c : folded_names()) {
    std::string typed = c.typed, want = cp(c.stored);
    wp::term::ByteSource in;
    // One decoder state is kept for the whole name. A letter and the combining mark after it must
    // come out as a single key, so the eight characters typed for Mélanie with a separate accent
    // give seven keys.
    wp::term::DecoderState st;
    in.feed(typed);
    std::string keys;
    bool refused = false;
    // The bytes are fed in one go and decoded until none are left. Breaking off at NeedMore
    // matters: no further input will come, so an unfinished sequence would keep the loop turning
    // for ever.
    while (!in.empty()) {
      auto d = wp::term::decode(in, st, 1000);
      if (d.status == wp::term::Decoded::Status::Rejected) refused = true;
      else if (d.status == wp::term::Decoded::Status::NeedMore) break;
      else if (d.event.key > 0 && d.event.key < 256) keys += static_cast<char>(d.event.key);
    }
    // The ellipsis would need three keys and the ligature two. The import and the converter can
    // write the longer text, but a single keystroke cannot, so refusal is the right outcome for
    // these two.
    if (std::string(c.typed).find("\xE2\x80\xA6") != std::string::npos ||
        std::string(c.typed).find("\xEF\xAC\x81") != std::string::npos) {
      EXPECT_TRUE(refused) << c.typed;
    } else {
      EXPECT_FALSE(refused) << c.typed;
      EXPECT_EQ(keys, want) << c.typed;
    }
  }
  // What has no letter at all stays refused.
  EXPECT_EQ(wp::cp437::nearest_text(U'日'), "");
  EXPECT_EQ(wp::cp437::nearest_text(U'€'), "");
  EXPECT_FALSE(wp::cp437::from_unicode_or_nearest(U'日'));
}

// --- rows ------------------------------------------------------------------------

TEST(Import, EmptyRowsSkippedASecondHeaderRowNamed) {
  Folder f;
  write_file(f.file("in.csv"), ",,\r\nLAST NAME,FORMAL NAME(S),CITY\r\n,,\r\nA,B,Boston\r\n, ,\r\n\"\",\"\",\r\nC,D,\r\n,,\r\n");
  auto r = wedding(f.path(), {"import", "guests", f.file("in.csv")});
  ASSERT_EQ(r.status, cli::Done) << r.err;
  EXPECT_EQ(r.out, "2 records added, 0 skipped, table guests\n");

  const std::string before = wp::fs::read_all(f.file("guests.dbf"));
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {
      {"G_LNAME,G_FNAME\nE,F\nG_LNAME,G_FNAME\nG,H\n", "line 3: a second header row"},
      {"Last name,Formal name\nE,F\nlast name,FORMAL NAME\n", "line 3: a second header row"},
      {"LAST NAME,FORMAL NAME,CITY\nE,F,G\nG_LNAME,FORMAL NAME(S),\n", "line 3: a second header row"},
  };
  // The repeated header is known by the columns it names, not by its spelling: in the third case
  // LAST NAME comes back as G_LNAME, FORMAL NAME gains its \"(S)\" and the last cell is empty. The
  // records already in the table must outlive the refusals untouched.
  for (const auto& c : cases) {
    write_file(f.file("h.csv"), c.text);
    r = wedding(f.path(), {"import", "guests", f.file("h.csv")});
    EXPECT_EQ(r.status, cli::BadData) << c.text;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(wp::fs::read_all(f.file("guests.dbf")), before);
  }
  // A guest whose name happens to be a header word is no header row.
  write_file(f.file("n.csv"), "LAST NAME,FORMAL NAME(S)\nStreet,City\n");
  r = wedding(f.path(), {"import", "guests", f.file("n.csv")});
  EXPECT_EQ(r.status, cli::Done) << r.err;
}

// A memo keeps the file's line ends; the date lists show a break as a
// blank, never as the glyphs of the control codes.
TEST(Import, AMemoLineBreakShowsAsABlankInTheDateLists) {
  fixture::AppFixture fx;
  // The application's tables are closed before the command writes to the same folder. The dates
  // table is opened again further down, so that the lists are drawn from the imported records.
  fx.app().db().close_all();
  write_file(fx.dir.file("d.csv"), "D_DATE,D_MEMO\n2027-01-02,\"Book the hall\nand the band\"\n"
                                   "2027-01-03,\"Call\r\nthe florist\"\n");
  auto r = wedding(fx.dir.path(), {"import", "dates", fx.dir.file("d.csv")});
  ASSERT_EQ(r.status, cli::Done) << r.err;
  auto d = records(fx.dir.file("dates.dbf"));
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].at(fld::D_MEMO).str, "Book the hall\nand the band");
  EXPECT_EQ(d[1].at(fld::D_MEMO).str, "Call\r\nthe florist");
  app::open_table(fx.app(), app::DATES);
  auto& t = app::table_of(fx.app(), app::DATES);
  // One text per record, in the order of the file. The second memo has a carriage return and a
  // line feed together, and the pair must show as one blank, not two.
  const char* want[] = {"Book the hall and the band", "Call the florist"};
  int i = 0;
  for (t.go_top(); !t.eof(); t.skip(1), ++i) {
    // These three texts are built from the table's current record, so they are asked for again
    // after each skip.
    for (const std::string& line : {app::date_flow().selection_line(fx.app()), app::date_flow().listing_line(fx.app()),
                                    app::date_flow().selection.chosen_text(fx.app())}) {
      EXPECT_NE(line.find(want[i]), std::string::npos) << line;
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }
  }
  // Without this count an empty table would pass, since the loop's checks would not have run.
  EXPECT_EQ(i, 2);
}

// --- the formula guard -----------------------------------------------------------------

TEST(Export, FormulasGuardedAndTheRoundTripIsByteIdentical) {
  Folder from;
  add(from.file("wparty.dbf"),
      {{{fld::G_LNAME, Value::C("=HYPERLINK(\"http://x\",\"y\")")}, {fld::G_FNAME, Value::C("+1 guest")},
        {fld::G_CITY, Value::C("-Boston")}, {fld::G_STATE, Value::C("@MA")}, {fld::G_FUNC, Value::C("'=SUM(A1)")},
        {fld::G_STREET, Value::C("''+two")}, {fld::G_ZIP, Value::C("'plain")}, {fld::G_MEMO, Value::C("\tindented")}},
       {{fld::G_LNAME, Value::C("Ortiz")}, {fld::G_FNAME, Value::C("Eva")}, {fld::G_MEMO, Value::C("\r\nfirst")},
        {fld::G_FUNC, Value::C(" leading blanks")}, {fld::G_CITY, Value::C(std::string("a\x01" "b"))}}});
  // The import takes no sign in a cost, so the negative amount is put into the table directly.
  add(from.file("costs.dbf"), {{{fld::C_ITEM, Value::C("Refund")}, {fld::C_COST, Value::N(-20)}}});
  auto e = wedding(from.path(), {"export", "party"});
  ASSERT_EQ(e.status, cli::Done) << e.err;
  // A text that starts with an equals sign, plus, minus, at sign, tab or carriage return gets an
  // apostrophe in front. One that already has apostrophes before such a character gets one more,
  // so '=SUM(A1) is written with two and ''+two with three. The import can then take off exactly
  // one. 'plain has no such character after its apostrophe and stays as it is.
  struct Case {
    const char* cell;
  } cells[] = {{"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")"}, {",'+1 guest,"}, {",'-Boston,"}, {",'@MA,"},
               {",''=SUM(A1),"}, {",'''+two,"}, {",'plain,"}, {"'\tindented"}, {"\"'\r\nfirst\""},
               {"\" leading blanks\""}, {",a b,"}};
  for (const auto& c : cells) EXPECT_NE(e.out.find(c.cell), std::string::npos) << c.cell << " in " << e.out;
  // Numbers are no text: unguarded.
  EXPECT_NE(wedding(from.path(), {"export", "costs"}).out.find("\r\nRefund,-20.00,"), std::string::npos);

  // Out, in, out again: the same bytes.
  fixture::TempDir csv;
  ASSERT_EQ(wedding(from.path(), {"export", "party", "-o", csv.file("p.csv")}).status, cli::Done);
  Folder to;
  auto r = wedding(to.path(), {"import", "party", csv.file("p.csv")});
  ASSERT_EQ(r.status, cli::Done) << r.err;
  auto a = records(from.file("wparty.dbf")), b = records(to.file("wparty.dbf"));
  ASSERT_EQ(b.size(), 2u);
  // The guarded fields must come back as they were first stored. The second record's city is not
  // compared: its control character went out as a blank, so the copy differs from the original
  // there, yet both tables export the same bytes.
  EXPECT_EQ(b[0].at(fld::G_LNAME), a[0].at(fld::G_LNAME));
  EXPECT_EQ(b[0].at(fld::G_FUNC), a[0].at(fld::G_FUNC));
  EXPECT_EQ(b[0].at(fld::G_STREET), a[0].at(fld::G_STREET));
  EXPECT_EQ(b[0].at(fld::G_MEMO), a[0].at(fld::G_MEMO));
  EXPECT_EQ(b[1].at(fld::G_MEMO), a[1].at(fld::G_MEMO));
  EXPECT_EQ(b[1].at(fld::G_FUNC), a[1].at(fld::G_FUNC));
  EXPECT_EQ(wedding(to.path(), {"export", "party"}).out, e.out);
}

// --- damaged stored values ---------------------------------------------------------------

TEST(Damage, ExportWritesDamagedValuesAsStoredAndNamesThemImportRefusesToAdd) {
  Folder f;
  add(f.file("costs.dbf"),
      {{{fld::C_ITEM, Value::C("Cake")}, {fld::C_COST, Value::N(12.5)}, {fld::C_DATE, Value::D(wp::date::from_ymd(2027, 6, 12))}},
       {{fld::C_ITEM, Value::C("Band")}, {fld::C_COST, Value::N(900)}}});
  // Both texts fill their fields to the last character, as the helper demands. Each starts with
  // believable digits, so a reader that stopped at the first bad character would take them for
  // values and say nothing.
  damage(f.file("costs.dbf"), 1, fld::C_COST, "   12x.5#");
  damage(f.file("costs.dbf"), 1, fld::C_DATE, "2027061x");
  auto r = wedding(f.path(), {"export", "costs"});
  // The status reports the damage, yet the output is complete: the damaged cells are written as
  // their trimmed stored text, and the sound record after them follows as usual.
  EXPECT_EQ(r.status, cli::BadData);
  EXPECT_NE(r.out.find("\r\nCake,12x.5#,,,2027061x,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\r\nBand,900.00,"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("costs.dbf, record 1, C_COST: 12x.5#: not a value of its field; written as stored"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("record 1, C_DATE: 2027061x"), std::string::npos) << r.err;

  // The import adds nothing to such a table, in the planner's words.
  const std::string before = wp::fs::read_all(f.file("costs.dbf"));
  write_file(f.file("in.csv"), "C_ITEM\nHall\n");
  r = wedding(f.path(), {"import", "costs", f.file("in.csv")});
  EXPECT_EQ(r.status, cli::BadData);
  // The refusal names the first damaged field and counts the rest: the cost is named, and the date
  // is the one more.
  EXPECT_NE(r.err.find("costs.dbf: Not a number in C_COST of record 1 (and 1 more); mend it in the wedding planner"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("headless"), std::string::npos) << r.err;
  EXPECT_EQ(wp::fs::read_all(f.file("costs.dbf")), before);

  // A memo pointer that is no block number: named with its record.
  Folder m;
  add(m.file("dates.dbf"), {{{fld::D_DATE, Value::D(wp::date::from_ymd(2027, 1, 2))}, {fld::D_MEMO, Value::C("Hall")}}});
  // The field in the table file holds the number of the memo's block as ten characters of text;
  // the memo itself lies in the .dbt file, which is not touched here.
  damage(m.file("dates.dbf"), 1, fld::D_MEMO, "      x#1a");
  write_file(m.file("in.csv"), "D_DATE\n2027-01-03\n");
  const std::string dates_before = wp::fs::read_all(m.file("dates.dbf"));
  r = wedding(m.path(), {"import", "dates", m.file("in.csv")});
  EXPECT_EQ(r.status, cli::BadData);
  EXPECT_NE(r.err.find("Damaged memo field D_MEMO of record 1"), std::string::npos) << r.err;
  EXPECT_EQ(wp::fs::read_all(m.file("dates.dbf")), dates_before);
  // The same damage is met differently on the way out: the import stops because the memo field is
  // damaged, while the export reports the record whose memo it cannot read. Both end with the
  // status for bad data.
  r = wedding(m.path(), {"export", "dates"});
  EXPECT_EQ(r.status, cli::BadData);
  EXPECT_NE(r.err.find("record 1, D_MEMO: the memo cannot be read"), std::string::npos) << r.err;

  // The seating chart names a person count that is no number.
  Folder s;
  add(s.file("guests.dbf"),
      {{{fld::G_LNAME, Value::C("A")}, {fld::G_FNAME, Value::C("B")}, {fld::G_NUMBER, Value::N(9)}, {fld::G_TBLID, Value::C("T1")}},
       {{fld::G_LNAME, Value::C("C")}, {fld::G_FNAME, Value::C("D")}, {fld::G_NUMBER, Value::N(2)}, {fld::G_TBLID, Value::C("T1")}}});
  // Read up to its first bad character, this would pass for the count of 9 that was there before,
  // so the chart has to check the whole field to notice it.
  damage(s.file("guests.dbf"), 1, fld::G_NUMBER, "9x#");
  fixture::TempDir out;
  r = wedding(s.path(), {"seating-chart", "-o", out.file("c.svg")});
  EXPECT_EQ(r.status, cli::BadData);
  EXPECT_NE(r.err.find("guests.dbf, record 1, G_NUMBER: 9x#: the stored count is not a number"), std::string::npos)
      << r.err;
}

// --- an export only reads --------------------------------------------------------------------

// The command run as a user who may not write the folder (root may write
// anything, so the child of a root test takes another user's id).
Run as_reader(const std::string& dir, const std::vector<std::string>& args) {
  // The child process cannot hand back a result object, so its two output texts travel through
  // files in this folder and its status through the exit code. The folder is opened to everyone
  // because the child may be running under another user's id.
  fixture::TempDir pipe_dir;
  const std::string out = pipe_dir.file("out"), err = pipe_dir.file("err");
  ::chmod(pipe_dir.path().c_str(), 0777);
  pid_t pid = ::fork();
  if (pid == 0) {
    // The group has to be given up before the user: once the process is no longer root it may not
    // change its group. Exit code 99 tells a failed change of ids apart from a result of the
    // command.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    // The command runs inside the forked child, which then leaves through _exit. That skips
    // destructors and exit handlers, so the objects and the test runner's state copied from the
    // parent are not torn down a second time.
    Run r = wedding(dir, args);
    write_file(out, r.out);
    write_file(err, r.err);
    ::_exit(r.status);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  // A child ended by a signal has no exit code and is reported as -1. Output files that it did not
  // get to write read as empty text.
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, fsys::exists(out) ? wp::fs::read_all(out) : "",
          fsys::exists(err) ? wp::fs::read_all(err) : ""};
}

TEST(ReadOnlyTable, ReadsWhatOpenReadsAndRefusesEveryWrite) {
  Folder f;
  add(f.file("wparty.dbf"), {{{fld::G_LNAME, Value::C("Brown")}, {fld::G_FNAME, Value::C("Ann")}, {fld::G_MEMO, Value::C("veil")}}});
  // Both files are kept for comparison, because the memo's text lies in the .dbt file and a memo
  // write could alter that one alone.
  const std::string dbf = wp::fs::read_all(f.file("wparty.dbf")), dbt = wp::fs::read_all(f.file("wparty.dbt"));
  auto t = wp::db::Table::open_to_read(f.file("wparty.dbf"));
  EXPECT_EQ(t->get(fld::G_MEMO).str, "veil");
  // Each way of changing the table is wrapped in a function, so that one loop can expect the same
  // exception from them all. They refer to the open table and must run before it is closed.
  const std::vector<std::pair<const char*, std::function<void()>>> writes = {
      {"put", [&] { t->put(fld::G_LNAME, Value::C("X")); }},
      {"memo", [&] { t->put(fld::G_MEMO, Value::C("other")); }},
      {"append", [&] { t->append_blank(); }},
      {"delete", [&] { t->mark_deleted(); }},
      {"pack", [&] { t->pack(); }},
      {"index", [&] { t->index_on("UPPER(g_lname)", f.file("x")); }},
  };
  for (const auto& [what, write] : writes) EXPECT_THROW(write(), wp::FileError) << what;
  t->close();
  EXPECT_EQ(wp::fs::read_all(f.file("wparty.dbf")), dbf);
  EXPECT_EQ(wp::fs::read_all(f.file("wparty.dbt")), dbt);
  // The index was asked for without an extension; the refused call must not have left a file x.idx
  // behind.
  EXPECT_FALSE(fsys::exists(f.file("x.idx")));
}

TEST(Export, WorksInAReadOnlyFolderOnReadOnlyTables) {
  Folder f;
  add(f.file("wparty.dbf"), {{{fld::G_LNAME, Value::C("Brown")}, {fld::G_FNAME, Value::C("Ann")}, {fld::G_MEMO, Value::C("veil")}}});
  // The expected text is taken while the folder is still writable, so the comparison shows that
  // the missing write permission changes nothing in the output.
  const std::string whole = wedding(f.path(), {"export", "party"}).out;
  // The files lose their write permission first and the folder after them. Without it on the
  // folder, no work file, lock or index can be created there, so an export that needed one would
  // fail.
  for (const auto& e : fsys::directory_iterator(f.path())) ::chmod(e.path().c_str(), 0444);
  ::chmod(f.path().c_str(), 0555);
  auto r = as_reader(f.path(), {"export", "party"});
  EXPECT_EQ(r.status, cli::Done) << r.err;
  EXPECT_EQ(r.out, whole);
  ::chmod(f.path().c_str(), 0755);
  // The modes go back to writable, because removing files from a folder takes write permission on
  // that folder.
  for (const auto& e : fsys::directory_iterator(f.path())) ::chmod(e.path().c_str(), 0644);
}

// --- files that are no CSV UTF-8 ---------------------------------------------------------------

TEST(Import, FilesThatAreNoCsvUtf8AreNamedInOneLine) {
  Folder f;
  std::string latin1 = "G_LNAME,G_FNAME\n";
  for (int i = 0; i < 50; ++i) latin1 += "M\xFCller,J\xE9r\xF4me\n";
  struct Case {
    const char* what;
    // A string object with its length given explicitly where needed, since several of the samples
    // hold zero bytes that would end a plain C string early.
    std::string bytes;
    const char* says;
  } cases[] = {
      {"Windows-1252", latin1, "is not UTF-8 text (line 2 holds a byte of another code page"},
      {"overlong UTF-8", "G_LNAME,G_FNAME\nA\xC0\xAF,B\n", "is not UTF-8 text (line 2"},
      {"overlong three bytes", "G_LNAME,G_FNAME\nA\xE0\x80\xAF,B\n", "is not UTF-8 text"},
      {"a surrogate", "G_LNAME,G_FNAME\nA\xED\xA0\x80,B\n", "is not UTF-8 text"},
      {"xlsx", std::string("PK\x03\x04", 4) + std::string(30, '\0') + "[Content_Types].xml xl/workbook.xml",
       "is an Excel workbook (.xlsx), not CSV text"},
      {"ods", std::string("PK\x03\x04", 4) + std::string(26, '\0') + "mimetypeapplication/vnd.oasis.opendocument.spreadsheet",
       "is an OpenDocument spreadsheet (.ods)"},
      {"xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(20, '\0'), "is an Excel 97-2003 workbook (.xls)"},
      {"UTF-16 with its mark", std::string("\xFF\xFEG\0_\0L\0", 8), "is UTF-16 text"},
      {"UTF-16 without", std::string("G\0_\0L\0", 6), "is UTF-16 text"},
      {"tab-separated", "G_LNAME\tG_FNAME\nA\tB\n", "is tab-separated text"},
  };
  const std::string before = wp::fs::read_all(f.file("guests.dbf"));
  for (const auto& c : cases) {
    write_file(f.file("in.csv"), c.bytes);
    auto r = wedding(f.path(), {"import", "guests", f.file("in.csv")});
    EXPECT_EQ(r.status, cli::BadData) << c.what;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find("\"CSV UTF-8\""), std::string::npos) << c.what;
    // One line break means one message per file, however many rows are at fault. The message also
    // names \"CSV UTF-8\", the format to save the file in.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
    EXPECT_EQ(wp::fs::read_all(f.file("guests.dbf")), before);
  }

  // File and parse errors in plain words, with line and column; raw
  // control bytes never reach the terminal.
  write_file(f.file("q.csv"), "G_LNAME,G_FNAME\nA,B\"x\n");
  write_file(f.file("o.csv"), "G_LNAME,G_FNAME\nA,\"open\n");
  // The number cell holds raw control bytes. The error message quotes the cell, so it has to spell
  // them out as \\x1B and \\x07.
  write_file(f.file("c.csv"), "G_LNAME,G_FNAME,G_NUMBER\nA,B,\x1B[2J\x07\n");
  fsys::create_directory(f.file("folder.csv"));
  struct Plain {
    std::string file;
    // Columns in these messages count cells, not characters: in the row A,B\"x the quote is the
    // fourth character but stands in the second cell, hence column 2.
    const char* says;
  } plain[] = {
      {f.file("none.csv"), ": no such file"},
      {f.file("folder.csv"), ": is a folder"},
      {f.file("q.csv"), "line 2, column 2: a quote inside a value"},
      {f.file("o.csv"), "line 2, column 2: a quoted value is not closed"},
      {f.file("c.csv"), "column G_NUMBER: not a number: \\x1B[2J\\x07"},
  };
  for (const auto& p : plain) {
    auto r = wedding(f.path(), {"import", "guests", p.file});
    EXPECT_EQ(r.status, cli::BadData) << p.file;
    EXPECT_NE(r.err.find(p.says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("DOS error"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x07'), std::string::npos) << r.err;
  }
}

}  // namespace

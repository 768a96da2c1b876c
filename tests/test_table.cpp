// dBASE III tables and memo files: exact bytes, field values, movement,
// work areas, refusal of damaged files, locking and crash safety.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>

#include "data/fields.h"
#include "db/dbf.h"
#include "db/table.h"
#include "platform/date.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace fld = app::fld;

namespace fsys = std::filesystem;
using wp::FileError;
using wp::Value;
using wp::db::FieldDef;
using wp::db::Table;

namespace {

std::string slurp(const std::string& p) { return wp::fs::read_all(p); }
// Replaces the whole file with these bytes. The stream is a temporary, so it is flushed and closed
// when the statement ends, and the next line of a test can open the file and see the new contents.
void spit(const std::string& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}
// Two upper-case digits per byte, so a failed comparison of binary data prints readably: byte 83h
// becomes "83". The loop variable must be unsigned, because a negative char shifted right would
// index before the digit table.
std::string hex(const std::string& s) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}
// The three date bytes of a table header for today in local time: years since 1900, month counted
// from 1, day. For 29 February 2024 they are 124, 2, 29. tm_mon counts from 0, hence the + 1.
std::string today_bytes() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return std::string{static_cast<char>(tm.tm_year), static_cast<char>(tm.tm_mon + 1),
                     static_cast<char>(tm.tm_mday)};
}

// Gives each test its own new directory under /tmp, so tables, locks and leftovers of one test
// cannot reach another. Tests build paths in it with p() and often start from make_people(), whose
// record values follow from the record number, so that expected results can be worked out by hand.
class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X in place, so the template has to be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/wp_table_XXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override {
    // The hooks are global to the process. A test that ends early on a failed ASSERT would
    // otherwise leave its write fault in force for the removal below and for the tests after it.
    wp::fs::set_crash_hook(nullptr);
    wp::fs::set_write_fault(nullptr);
    fsys::remove_all(dir);
  }
  std::string p(const std::string& name) const { return dir + "/" + name; }

  // A table with every field type.
  std::string make_people(int n = 0) {
    // Record i holds "P<i>", i * 1.25, a day in January 1990, true for even i, and a memo for each
    // third record. Record 3 is P3, 3.75, 4 January, false, "note 3". Steps of 1.25 fit two
    // decimals exactly, and i % 28 + 1 keeps the day between 1 and 28. The table is closed again
    // before the path is returned.
    std::string path = p("people.dbf");
    wp::db::create_table(path, {{"NAME", 'C', 12, 0},
                                {"AMOUNT", 'N', 8, 2},
                                {"BORN", 'D', 8, 0},
                                {"OK", 'L', 1, 0},
                                {"NOTES", 'M', 10, 0}});
    auto t = Table::open(path);
    for (int i = 1; i <= n; ++i) {
      t->append_blank();
      t->put("NAME", Value::C("P" + std::to_string(i)));
      t->put("AMOUNT", Value::N(i * 1.25));
      t->put("BORN", Value::D(wp::date::from_ymd(1990, 1, i % 28 + 1)));
      t->put("OK", Value::L(i % 2 == 0));
      // Records without a memo keep a blank block pointer, so with n = 3 the single memo text sits
      // in block 1. The damage cases below count on that.
      if (i % 3 == 0) t->put("NOTES", Value::C("note " + std::to_string(i)));
    }
    return path;
  }

  std::string dir;
};

// Everything a table holds, as text: one line per record.
std::vector<std::string> snapshot(const std::string& path) {
  // Opens the file itself, so the caller must have closed the table first, or this is a sharing
  // violation. Records are visited by number, which includes the deleted ones: they start with
  // "*", live ones with a space. Record 3 of make_people reads " |P3
  // |3.750000|19900104|F|note 3".
  auto t = Table::open(path);
  std::vector<std::string> out;
  for (uint32_t r = 1; r <= t->reccount(); ++r) {
    t->go_to(r);
    std::string line = t->deleted() ? "*" : " ";
    for (size_t f = 0; f < t->fields().size(); ++f) {
      Value v = t->get(static_cast<int>(f));
      line += "|" + (v.is_char() ? v.str : v.is_num() ? std::to_string(v.num)
                                      : v.is_date() ? wp::date::dtos(v.date)
                                                    : (v.log ? "T" : "F"));
    }
    out.push_back(line);
  }
  return out;
}

// ---------------------------------------------------------------------------

TEST_F(TableTest, EmptyTableHasTheDbaseThreeBytes) {
  // Spells out the whole file. Two fields give a header of 32 + 2 * 32 + 1 = 97 bytes (61h), and a
  // record takes 1 + 4 + 6 = 11 bytes (0Bh) with its deletion flag. Both sizes are stored low byte
  // first.
  wp::db::create_table(p("t.dbf"), {{"name", 'C', 4, 0}, {"AMT", 'N', 6, 2}});
  std::string bytes = slurp(p("t.dbf"));
  std::string want;
  want += '\x03' + today_bytes();
  // Byte 29: the code page 437 mark.
  want += std::string("\x00\x00\x00\x00\x61\x00\x0B\x00", 8) + std::string(17, '\0') + "\x01" + std::string(2, '\0');
  // A descriptor is 32 bytes: the name in upper case padded with zeros to 11, the type letter,
  // four zeros, the width at offset 16, the decimals at 17, then zeros. The strings are built with
  // explicit lengths because a zero byte would end a plain literal.
  want += std::string("NAME", 4) + std::string(7, '\0') + "C" + std::string(4, '\0') + "\x04" + std::string(15, '\0');
  want += std::string("AMT", 3) + std::string(8, '\0') + "N" + std::string(4, '\0') + "\x06\x02" + std::string(14, '\0');
  // 0Dh closes the list of descriptors and 1Ah marks the end of the data, which here follows the
  // header directly because there are no records.
  want += "\x0D\x1A";
  EXPECT_EQ(hex(bytes), hex(want));
  EXPECT_FALSE(fsys::exists(p("t.dbt")));
}

TEST_F(TableTest, OneRecordIsWrittenInPlaceWithItsEndMark) {
  wp::db::create_table(p("t.dbf"), {{"NAME", 'C', 4, 0}, {"AMT", 'N', 6, 2}});
  {
    auto t = Table::open(p("t.dbf"));
    t->append_blank();
    t->put("NAME", Value::C("ab"));
    t->put("AMT", Value::N(-3.5));
  }
  std::string bytes = slurp(p("t.dbf"));
  ASSERT_EQ(bytes.size(), 97u + 11u + 1u);
  EXPECT_EQ(hex(bytes.substr(4, 4)), "01000000");
  // One space for "not deleted", "ab" padded on the right to 4, and -3.5 written with two decimals
  // and aligned right in 6 columns.
  EXPECT_EQ(bytes.substr(97), std::string(" ab   -3.50\x1A"));
}

// Every table the program writes says code page 437 in byte 29, also one
// written before without the mark or with another one.
TEST_F(TableTest, WrittenTablesCarryTheCodePageMark) {
  for (uint8_t found : {uint8_t{0x00}, uint8_t{0x57}}) {
    wp::db::create_table(p("t.dbf"), {{"NAME", 'C', 4, 0}});
    EXPECT_EQ(slurp(p("t.dbf"))[29], '\x01');
    std::string bytes = slurp(p("t.dbf"));
    bytes[29] = static_cast<char>(found);
    spit(p("t.dbf"), bytes);
    {
      auto t = Table::open(p("t.dbf"));
      EXPECT_EQ(slurp(p("t.dbf"))[29], static_cast<char>(found)) << "reading alone writes nothing";
      t->append_blank();
      t->put("NAME", Value::C("x"));
    }
    EXPECT_EQ(slurp(p("t.dbf"))[29], '\x01');
    // The table from the inner block is closed by now, so this opening is allowed. Pack and copy
    // each build a new file, so they must set the mark on their own and not rely on the header
    // that was just corrected.
    auto t = Table::open(p("t.dbf"));
    t->pack();
    t->copy_to("u");
    EXPECT_EQ(slurp(p("t.dbf"))[29], '\x01') << "pack writes a new table";
    EXPECT_EQ(slurp(p("u.dbf"))[29], '\x01');
  }
}

TEST_F(TableTest, MemoGoesToABlockEndedByTwoEndMarks) {
  wp::db::create_table(p("m.dbf"), {{"TXT", 'M', 10, 0}});
  std::string empty_dbt = slurp(p("m.dbt"));
  // The memo file starts with a 512-byte header block: the number of the next free block in the
  // first four bytes, here 1, and 03h at offset 16. Block 0 is the header itself, so texts begin
  // at block 1.
  std::string want_head = std::string("\x01\x00\x00\x00", 4) + std::string(12, '\0') + "\x03" + std::string(495, '\0');
  EXPECT_EQ(hex(empty_dbt), hex(want_head));
  EXPECT_EQ(static_cast<unsigned char>(slurp(p("m.dbf"))[0]), 0x83);
  {
    auto t = Table::open(p("m.dbf"));
    t->append_blank();
    t->put("TXT", Value::C("hello"));
  }
  std::string dbt = slurp(p("m.dbt"));
  ASSERT_EQ(dbt.size(), 1024u);
  // Block 1 is taken, so the next free one is 2. The text starts at 1 * 512, and after its 7 bytes
  // with end marks the rest of the block, 512 - 7 = 505 bytes, is zero.
  EXPECT_EQ(hex(dbt.substr(0, 4)), "02000000");
  EXPECT_EQ(dbt.substr(512, 7), "hello\x1A\x1A");
  EXPECT_EQ(dbt.substr(519), std::string(505, '\0'));
  std::string dbf = slurp(p("m.dbf"));
  EXPECT_EQ(dbf.substr(65, 11), "          1");  // flag + block number right-aligned
}

TEST_F(TableTest, FieldsReadBackAtFullWidthAfterReopening) {
  // 1505 characters with the line break and "end". With two end marks that is 1507 bytes, more
  // than two blocks of 512, so reading it back proves that a memo may run over block borders. It
  // is put after a shorter text in the same field, and the later one has to win.
  std::string long_text(1500, 'x');
  long_text += "\r\nend";
  {
    wp::db::create_table(p("t.dbf"), {{"NAME", 'C', 10, 0}, {"AMT", 'N', 9, 2}, {"CNT", 'N', 3, 0},
                                      {"DAY", 'D', 8, 0}, {"FLAG", 'L', 1, 0}, {"MEMO", 'M', 10, 0}});
    auto t = Table::open(p("t.dbf"));
    t->append_blank();
    EXPECT_EQ(t->get("NAME"), Value::C("          "));
    EXPECT_EQ(t->get("AMT"), Value::N(0));
    EXPECT_EQ(t->get("DAY"), Value::D(0));
    EXPECT_EQ(t->get("FLAG"), Value::L(false));
    EXPECT_EQ(t->get("MEMO"), Value::C(""));
    t->put("name", Value::C("Smith"));
    // Rounded to the two decimals of the field, so it reads back as 12345.68 after reopening.
    t->put("AMT", Value::N(12345.678));
    t->put("CNT", Value::N(7));
    t->put("DAY", Value::D(wp::date::from_ymd(2024, 2, 29)));
    t->put("FLAG", Value::L(true));
    t->put("MEMO", Value::C("first"));
    t->put("MEMO", Value::C(long_text));
    t->append_blank();
    t->put("CNT", Value::N(1000));  // does not fit 3 columns
  }
  auto t = Table::open(p("t.dbf"));
  t->go_to(1);
  EXPECT_EQ(t->get("NAME"), Value::C("Smith     "));
  EXPECT_EQ(t->get("AMT"), Value::N(12345.68));
  EXPECT_EQ(t->get("CNT"), Value::N(7));
  EXPECT_EQ(t->get("DAY"), Value::D(wp::date::from_ymd(2024, 2, 29)));
  EXPECT_EQ(t->get("FLAG"), Value::L(true));
  EXPECT_EQ(t->get("MEMO"), Value::C(long_text));
  t->go_to(2);
  EXPECT_EQ(t->get("CNT"), Value::N(0)) << "overflow is stored as asterisks and reads as 0";
  // The type of the value must match the field: a number is refused in a character field and not
  // converted. An unknown field name throws as well, for reading.
  EXPECT_THROW(t->put("NAME", Value::N(1)), FileError);
  EXPECT_THROW(t->get("NOSUCH"), FileError);
}

TEST_F(TableTest, LogicalsReadTrueOnlyForTAndY) {
  wp::db::create_table(p("l.dbf"), {{"F", 'L', 1, 0}});
  {
    auto t = Table::open(p("l.dbf"));
    for (int i = 0; i < 6; ++i) t->append_blank();
  }
  std::string bytes = slurp(p("l.dbf"));
  const char flags[] = {'T', 't', 'Y', 'F', '?', ' '};
  // The header is 32 + 32 + 1 = 65 bytes and each record 2, a deletion flag and the logical. The
  // value of record i, counted from 0, is at 65 + 2 * i + 1: 66 for the first, 76 for the last.
  // The bytes are changed while the table is closed and read by a new opening.
  for (int i = 0; i < 6; ++i) bytes[65 + 2 * i + 1] = flags[i];
  spit(p("l.dbf"), bytes);
  auto t = Table::open(p("l.dbf"));
  for (int i = 0; i < 6; ++i) {
    t->go_to(static_cast<uint32_t>(i + 1));
    EXPECT_EQ(t->get("F").log, i < 3) << flags[i];
  }
}

TEST_F(TableTest, MovementHidesDeletedRecords) {
  std::string path = make_people(6);
  auto t = Table::open(path);
  t->set_hide_deleted(true);
  // Leaves 2 and 5 as the live records, so movement has to pass over deleted ones at the start, in
  // the middle and at the end of the file.
  for (uint32_t r : {1u, 3u, 4u, 6u}) {
    t->go_to(r);
    t->mark_deleted();
  }
  t->go_top();
  EXPECT_EQ(t->recno(), 2u);
  t->skip();
  EXPECT_EQ(t->recno(), 5u);
  t->skip();
  EXPECT_TRUE(t->eof());
  // End of file is the position one past the last record, 6 + 1, counted over deleted records too.
  EXPECT_EQ(t->recno(), 7u);
  EXPECT_EQ(t->get("NAME"), Value::C(std::string(12, ' '))) << "fields at end of file read blank";
  t->skip(-1);
  EXPECT_EQ(t->recno(), 5u);
  // There is no live record before 2, so the move stops on the first live one and sets bof. It
  // does not land on the deleted record 1.
  t->skip(-5);
  EXPECT_TRUE(t->bof());
  EXPECT_EQ(t->recno(), 2u);
  t->go_bottom();
  EXPECT_EQ(t->recno(), 5u);
  t->go_to(4);  // a deleted record can still be gone to by number
  EXPECT_EQ(t->recno(), 4u);
  EXPECT_TRUE(t->deleted());
  t->go_to(99);
  EXPECT_TRUE(t->eof());
  t->set_hide_deleted(false);
  t->go_top();
  EXPECT_EQ(t->recno(), 1u);
  t->set_hide_deleted(true);
  // Now every record is deleted. With deleted records hidden the table counts as empty, at both
  // ends at once, although reccount has not changed. A single recall brings a record back into
  // view.
  for (uint32_t r : {2u, 5u}) {
    t->go_to(r);
    t->mark_deleted();
  }
  t->go_top();
  EXPECT_TRUE(t->eof());
  EXPECT_TRUE(t->bof());
  t->go_to(2);
  t->recall();
  t->go_bottom();
  EXPECT_EQ(t->recno(), 2u);
}

TEST_F(TableTest, EmptyTableIsAtBothEnds) {
  std::string path = make_people(0);
  auto t = Table::open(path);
  EXPECT_TRUE(t->eof());
  EXPECT_TRUE(t->bof());
  // The position past the end is reccount + 1, which is 1 for no records. There is no record to
  // write to there, so put throws instead of adding one.
  EXPECT_EQ(t->recno(), 1u);
  t->skip();
  EXPECT_EQ(t->recno(), 1u);
  EXPECT_THROW(t->put("NAME", Value::C("x")), FileError);
}

TEST_F(TableTest, NamesAreMatchedIgnoringCase) {
  // Creating the table with an upper-case extension gives the memo file one too. Opening by a
  // lower-case name must then report the names as they are on disk, for both files.
  wp::db::create_table(p("GUESTS.DBF"), {{fld::G_LNAME, 'C', 5, 0}, {fld::G_MEMO, 'M', 10, 0}});
  ASSERT_TRUE(fsys::exists(p("GUESTS.DBT")));
  auto t = Table::open(p("guests.dbf"));
  EXPECT_EQ(t->path(), p("GUESTS.DBF"));
  EXPECT_EQ(t->memo_path(), p("GUESTS.DBT"));
  EXPECT_EQ(t->field_index("g_lname"), 0);
}

// Damaged files, each refused with code 13 (2 when missing), naming the file.
TEST_F(TableTest, DamagedFilesAreRefusedNamingTheFile) {
  std::string path = make_people(3);
  const std::string good = slurp(path);
  const std::string good_dbt = slurp(p("people.dbt"));
  // Sizes of the people table: five fields give a header of 193 bytes, and a record takes 40. The
  // offsets in the cases below are worked out from them.
  const size_t hs = 32 + 5 * 32 + 1, rs = 1 + 12 + 8 + 8 + 1 + 10;
  struct Case {
    const char* what;
    std::function<void(std::string& dbf, std::string& dbt)> damage;
    bool on_read;      // the error comes when the record is read
    bool names_memo;   // the memo file is named
    int code;
  };
  auto set_le16 = [](std::string& s, size_t at, unsigned v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
  };
  // Offsets used: bytes 4 to 7 hold the record count, 8 and 9 the header size, 10 and 11 the
  // record size; in a descriptor the type is at 11 and the width at 16. NOTES is the last field,
  // so the pointer of record 3 is the last 10 bytes of the records. Cutting the memo file to 512 +
  // 3 bytes leaves "not" of "note 3" without its end mark.
  const Case cases[] = {
      {"truncated in the header", [](std::string& d, std::string&) { d.resize(40); }, false, false, 13},
      {"truncated in the records", [&](std::string& d, std::string&) { d.resize(hs + rs + 5); }, false, false, 13},
      {"empty file", [](std::string& d, std::string&) { d.clear(); }, false, false, 13},
      {"header size too small", [&](std::string& d, std::string&) { set_le16(d, 8, 65); }, false, false, 13},
      {"header size past the end", [&](std::string& d, std::string&) { set_le16(d, 8, 60000); }, false, false, 13},
      {"record size disagrees", [&](std::string& d, std::string&) { set_le16(d, 10, rs + 1); }, false, false, 13},
      {"record count too large", [](std::string& d, std::string&) { d[4] = 4; }, false, false, 13},
      {"huge record count", [](std::string& d, std::string&) { d[7] = '\x7F'; }, false, false, 13},
      {"unknown field type", [](std::string& d, std::string&) { d[32 + 32 + 11] = 'F'; }, false, false, 13},
      {"bad version byte", [](std::string& d, std::string&) { d[0] = 0x30; }, false, false, 13},
      {"descriptor end missing", [&](std::string& d, std::string&) { d[hs - 1] = 'X'; }, false, false, 13},
      {"zero width", [](std::string& d, std::string&) { d[32 + 16] = 0; }, false, false, 13},
      {"memo file header damaged", [](std::string&, std::string& m) { m.resize(2); }, false, true, 13},
      {"memo block past the end",
       [&](std::string& d, std::string&) { d.replace(hs + 3 * rs - 10, 10, "       999"); }, true, true, 13},
      {"memo text without end mark", [](std::string&, std::string& m) { m.resize(512 + 3); }, true, true, 13},
      {"memo pointer not a number",
       [&](std::string& d, std::string&) { d.replace(hs + 3 * rs - 10, 10, "   12ab   "); }, true, false, 13},
  };
  for (const auto& c : cases) {
    // Each case starts from sound copies of both files, so damage does not add up from one case to
    // the next. Both are written back, as a case may have spoilt either one.
    std::string d = good, m = good_dbt;
    c.damage(d, m);
    spit(path, d);
    spit(p("people.dbt"), m);
    try {
      auto t = Table::open(path);
      ASSERT_TRUE(c.on_read) << c.what << ": opened";
      // Record 3 is the one with a memo. Damage to its block or pointer passes the opening and
      // shows when NOTES is read.
      t->go_to(3);
      t->get("NOTES");
      ADD_FAILURE() << c.what << ": no error";
    } catch (const FileError& e) {
      EXPECT_EQ(e.dos_code(), c.code) << c.what;
      EXPECT_EQ(e.file(), c.names_memo ? p("people.dbt") : path) << c.what;
    }
  }
  spit(path, good);
  // The version byte of the table still says that a memo file belongs to it, so the opening must
  // fail and name the memo file, not the table.
  fsys::remove(p("people.dbt"));
  try {
    Table::open(path);
    ADD_FAILURE() << "missing memo file opened";
  } catch (const FileError& e) {
    EXPECT_EQ(e.dos_code(), 2);
    EXPECT_EQ(e.file(), p("people.dbt"));
  }
  try {
    Table::open(p("nosuch.dbf"));
    ADD_FAILURE();
  } catch (const FileError& e) {
    EXPECT_EQ(e.dos_code(), 2);
    EXPECT_EQ(e.file(), p("nosuch.dbf"));
  }
}

// A death during an append leaves more bytes than the count says: the file
// reads as the count says, and the next append writes over the leftover.
TEST_F(TableTest, LeftoverOfAnInterruptedAppendIsTolerated) {
  std::string path = make_people(2);
  std::string bytes = slurp(path);
  bytes.pop_back();  // the 1Ah
  // Half of a 40-byte record with no end mark, as if the writing stopped midway while the count in
  // the header still said 2.
  bytes += std::string(20, 'Z');
  spit(path, bytes);
  {
    auto t = Table::open(path);
    EXPECT_EQ(t->reccount(), 2u);
    t->append_blank();
    t->put("NAME", Value::C("third"));
  }
  std::string after = slurp(path);
  size_t hs = 32 + 5 * 32 + 1, rs = 40;
  // The third record begins where the leftover began and is longer than it, so nothing of the 20
  // bytes remains and the size is exact: 193 + 3 * 40 + 1.
  EXPECT_EQ(after.size(), hs + 3 * rs + 1);
  EXPECT_EQ(after.back(), '\x1A');
  EXPECT_EQ(snapshot(path).size(), 3u);
}

// A full disk met anywhere in adding a record (the record itself, its memo)
// leaves the table with the records it had.  An add writes no index file.
TEST_F(TableTest, AppendThatMeetsAFullDiskIsTakenBack) {
  {
    std::string path = make_people(3);
    auto t = Table::open(path);
    t->index_on("UPPER(NAME)", "people");
    const std::string idx0 = slurp(p("people.idx"));
    // The fault hook is given the file name and returns the error number the write shall fail
    // with, or 0 to let it through. Here index files alone fail, so the append must succeed and
    // seek must find the new key through the open index while the file on disk stays unchanged.
    // The failure comes at close_indexes, which is where the index is written.
    wp::fs::set_write_fault([](const std::string& file) {
      return file.find(".idx") != std::string::npos ? ENOSPC : 0;
    });
    t->append_record({{"NAME", Value::C("NEW")}, {"NOTES", Value::C("memo text")}});
    EXPECT_TRUE(t->seek("NEW"));
    EXPECT_EQ(slurp(p("people.idx")), idx0);
    EXPECT_THROW(t->close_indexes(), FileError);
    EXPECT_EQ(slurp(p("people.idx")), idx0) << "the old index file stays whole";
    wp::fs::set_write_fault(nullptr);
    t->close();
    t = Table::open(path);
    t->set_index({"people"});
    EXPECT_TRUE(t->seek("NEW"));
    t->close();
    fsys::remove(path);
    fsys::remove(p("people.dbt"));
    fsys::remove(p("people.idx"));
  }
  for (const char* failing : {".dbt", ".dbf"}) {
    SCOPED_TRACE(failing);
    std::string path = make_people(3);
    std::string before_dbf = slurp(path);
    {
      auto t = Table::open(path);
      t->index_on("UPPER(NAME)", "people");
      t->go_to(2);
      std::string ext = failing;
      wp::fs::set_write_fault([ext](const std::string& file) {
        // Compares the end of the name, so that each round breaks exactly one of the two files.
        // The length is checked first, because a name shorter than the extension would make the
        // subtraction wrap around.
        return file.size() >= ext.size() && file.compare(file.size() - ext.size(), ext.size(), ext) == 0 ? ENOSPC
                                                                                                       : 0;
      });
      try {
        t->append_record({{"NAME", Value::C("NEW")}, {"NOTES", Value::C("memo text")}});
        FAIL() << "no error";
      } catch (const FileError& e) {
        EXPECT_EQ(e.dos_code(), 39);
      }
      wp::fs::set_write_fault(nullptr);
      // The open table must have forgotten the record as well: the count, the walk through the
      // index and seek are checked before closing, since each could still hold the new record
      // after the file was put right.
      EXPECT_EQ(t->reccount(), 3u);
      int seen = 0;
      for (t->go_top(); !t->eof(); t->skip(1)) {
        ++seen;
        EXPECT_NE(t->get("NAME").str.substr(0, 3), "NEW");
      }
      EXPECT_EQ(seen, 3);
      EXPECT_FALSE(t->seek("NEW"));
    }
    // The first four bytes are the version and the date of the last change, which an attempted
    // write may alter. Everything from the record count onward has to be the same.
    EXPECT_EQ(slurp(path).substr(4), before_dbf.substr(4)) << "records and end mark as before";
    auto t = Table::open(path);
    EXPECT_EQ(t->reccount(), 3u);
    t->set_index({"people"});  // the index file agrees with the table again
    t->go_bottom();
    EXPECT_EQ(t->get("NAME").str.substr(0, 2), "P3");
    t->close();
    fsys::remove(path);
    fsys::remove(p("people.dbt"));
    fsys::remove(p("people.idx"));
  }
}

// A pack or copy that runs out of room removes its partial new files at
// once and leaves the table as it was.
TEST_F(TableTest, PackOrCopyOnAFullDiskLeavesNoPartialFiles) {
  std::string path = make_people(40);
  std::string before = slurp(path);
  auto t = Table::open(path);
  t->go_to(5);
  t->mark_deleted();
  t->flush();
  // Read again after the mark is flushed to disk. The deletion flag of record 5 has changed the
  // file, so the bytes from before it would not match.
  before = slurp(path);
  wp::fs::set_write_fault([](const std::string& file) { return file.find(".new.") != std::string::npos ? ENOSPC : 0; });
  EXPECT_THROW(t->pack(), FileError);
  EXPECT_THROW(t->copy_to("other"), FileError);
  wp::fs::set_write_fault(nullptr);
  for (const char* left : {"people.new.dbf", "people.new.dbt", "people.swp", "other.new.dbf", "other.new.dbt",
                           "other.dbf"})
    EXPECT_FALSE(fsys::exists(p(left))) << left;
  EXPECT_EQ(t->reccount(), 40u);
  EXPECT_EQ(slurp(path), before);
  // The same opening must still be usable after both failures: once there is room, the pack drops
  // record 5 and leaves 39.
  t->pack();
  EXPECT_EQ(t->reccount(), 39u);
}

// The start-up sweep: temporaries of writes that died are removed, an
// interrupted replacement is finished, and nothing is touched while the
// table is open elsewhere.
TEST_F(TableTest, StaleTemporariesAreSweptAtStart) {
  std::string path = make_people(2);
  std::string table = slurp(path);
  spit(p("WEDDATE.MEM.tmp"), "partial");
  spit(p("guests.bkf.tmp"), "partial");
  {
    auto open = Table::open(path);  // held: another copy at work
    EXPECT_EQ(wp::db::clean_stale_files(dir), 0);
    EXPECT_TRUE(fsys::exists(p("guests.bkf.tmp")));
  }
  // Planted after the table is closed, because opening it would already sweep its own leftovers.
  // The sweep then counts these two and the two .tmp files, 4 in all, and a second sweep finds
  // nothing.
  spit(p("people.new.dbf"), std::string(5000, 'x'));
  spit(p("people.new.dbt"), std::string(512, 'y'));
  EXPECT_EQ(wp::db::clean_stale_files(dir), 4);
  for (const char* gone : {"people.new.dbf", "people.new.dbt", "WEDDATE.MEM.tmp", "guests.bkf.tmp"})
    EXPECT_FALSE(fsys::exists(p(gone))) << gone;
  EXPECT_EQ(slurp(path), table);
  EXPECT_TRUE(fsys::exists(p("people.dbt")));
  EXPECT_EQ(wp::db::clean_stale_files(dir), 0);
}

// A symbolic link planted under a temporary's name is replaced, never
// written through: the file it points at stays as it was.
TEST_F(TableTest, PlantedLinksAtTemporaryNamesAreNotFollowed) {
  std::string outside = p("outside.txt");
  std::string path = make_people(3);
  spit(p("settings.mem"), "old");
  auto table = Table::open(path);  // opened first: opening sweeps the table's own leftovers
  struct Case {
    const char* link;
    std::function<void()> write;
  };
  const Case cases[] = {
      {"settings.mem.tmp", [&] { wp::fs::write_atomic(p("settings.mem"), "new settings"); }},
      {"people.bkf.tmp", [&] { wp::fs::copy_atomic(path, p("people.bkf")); }},
      {"people.new.dbf", [&] { table->pack(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    // Refilled for each case, so that a write through the link in one round cannot go unnoticed in
    // the next. After the write the name may be gone, renamed into place; is_symlink is false for
    // that and remove accepts a missing file.
    spit(outside, "precious");
    fsys::create_symlink(outside, p(c.link));
    c.write();
    EXPECT_EQ(slurp(outside), "precious");
    EXPECT_FALSE(fsys::is_symlink(p(c.link)));
    fsys::remove(p(c.link));
  }
  EXPECT_EQ(slurp(p("settings.mem")), "new settings");
  // The pack came after this copy was made, but with no deleted records it has to write the same
  // bytes again, so the two files still match.
  EXPECT_EQ(slurp(p("people.bkf")), slurp(path));
  EXPECT_EQ(table->reccount(), 3u);
  table->close();
  EXPECT_EQ(Table::open(path)->reccount(), 3u);
}

// The count of records marked deleted follows every mark, recall, pack and
// opening; the last record appended in this opening can be taken back.
TEST_F(TableTest, DeletedCountAndTakingBackTheLastAppend) {
  std::string path = make_people(5);
  {
    auto t = Table::open(path);
    EXPECT_EQ(t->deleted_count(), 0u);
    t->go_to(5);
    EXPECT_FALSE(t->take_back_last()) << "not appended in this opening";
    t->go_to(2);
    t->mark_deleted();
    // Marking a record twice must count once. The count is 2 after record 4 is marked, 1 after it
    // is recalled, and 2 again with the new record 6 marked.
    t->mark_deleted();
    t->go_to(4);
    t->mark_deleted();
    EXPECT_EQ(t->deleted_count(), 2u);
    t->recall();
    EXPECT_EQ(t->deleted_count(), 1u);
    t->append_record({{"NAME", Value::C("NEW")}});
    t->mark_deleted();
    EXPECT_EQ(t->deleted_count(), 2u);
    t->go_to(3);
    EXPECT_FALSE(t->take_back_last()) << "not the last record";
    t->go_to(6);
    // Works when the current record is both the last one and appended in this opening. Record 6
    // was marked deleted, so the count goes from 2 to 1 along with reccount going from 6 to 5, and
    // the position moves to end of file.
    EXPECT_TRUE(t->take_back_last());
    EXPECT_EQ(t->reccount(), 5u);
    EXPECT_EQ(t->deleted_count(), 1u);
    EXPECT_TRUE(t->eof());
  }
  auto t = Table::open(path);
  EXPECT_EQ(t->reccount(), 5u);
  EXPECT_EQ(t->deleted_count(), 1u);
  EXPECT_EQ(slurp(path).back(), '\x1A');
  // Six blocks of 32 (header and five descriptors) and the closing byte make 193, plus 5 records
  // of 40 and the end mark: 394 bytes. The file must really have been shortened, not just its
  // count lowered.
  EXPECT_EQ(slurp(path).size(), 32u * 6 + 1 + 5u * (1 + 12 + 8 + 8 + 1 + 10) + 1);
  t->pack();
  EXPECT_EQ(t->deleted_count(), 0u);
  EXPECT_EQ(t->reccount(), 4u);
  t->close();
  // An opening counts at the first question: marks, recalls and a record
  // taken back before it are counted as they are in the file then.
  {
    auto u = Table::open(path);
    u->go_to(1);
    u->mark_deleted();
    u->append_record({{"NAME", Value::C("GONE")}});
    u->mark_deleted();
    EXPECT_TRUE(u->take_back_last());
    u->go_to(1);
    u->recall();
    u->go_to(2);
    u->mark_deleted();
    // The first question in this opening. Record 1 was marked and recalled, the appended one was
    // marked and taken back, so record 2 alone counts. After it the count is kept up to date, and
    // marking record 3 makes it 2.
    EXPECT_EQ(u->deleted_count(), 1u);
    u->go_to(3);
    u->mark_deleted();
    EXPECT_EQ(u->deleted_count(), 2u);
  }
  EXPECT_EQ(Table::open(path)->deleted_count(), 2u);
}

// Peak resident memory of this process (kB), and its reset.
long peak_rss_kb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  // VmHWM is the line of /proc/self/status with the highest resident size so far. The label is 6
  // characters long; stol skips the blanks after it and stops at the unit.
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}
// Writing 5 to clear_refs sets the recorded peak back to the present size. Without that, an
// earlier and larger peak of the process would hide what the copy uses.
bool reset_peak_rss() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

// The backup copy streams: copying a large file does not take its size in
// memory; a copy that meets a full disk leaves the old copy and no
// temporary.
TEST_F(TableTest, CopyStreamsAndAFailedCopyLeavesTheOldOne) {
  constexpr size_t kBig = 48u << 20;
  {
    std::ofstream big(p("big.dbf"), std::ios::binary);
    std::string chunk(1 << 20, 'g');
    for (size_t i = 0; i < kBig / chunk.size(); ++i) big << chunk;
  }
  if (!reset_peak_rss() || peak_rss_kb() < 0) GTEST_SKIP() << "no peak memory figures here";
  long before = peak_rss_kb();
  wp::fs::copy_atomic(p("big.dbf"), p("big.bkf"));
  long grown = peak_rss_kb() - before;
  // A copy that held the file in memory would add about 48 MiB to the peak. The limit of 4 MiB
  // leaves room for a buffer and for chance growth of the process.
  EXPECT_LT(grown, 4 * 1024) << "kB of peak memory for a 48 MiB copy";
  EXPECT_EQ(fsys::file_size(p("big.bkf")), kBig);

  spit(p("small.dbf"), "new contents");
  spit(p("small.bkf"), "old copy");
  // Matches the temporary small.bkf.tmp as well as the final name, but not the source, so the
  // failure falls on the writing side of the copy.
  wp::fs::set_write_fault([](const std::string& f) { return f.find(".bkf") != std::string::npos ? ENOSPC : 0; });
  EXPECT_THROW(wp::fs::copy_atomic(p("small.dbf"), p("small.bkf")), FileError);
  wp::fs::set_write_fault(nullptr);
  EXPECT_EQ(slurp(p("small.bkf")), "old copy");
  EXPECT_FALSE(fsys::exists(p("small.bkf.tmp")));
}

TEST_F(TableTest, SecondOpenIsASharingViolationAndHarmsNothing) {
  std::string path = make_people(2);
  std::string before = slurp(path);
  auto t = Table::open(path);
  // The same process is refused too, not just another one. A lock that belongs to the process as a
  // whole would let this second opening through, so both cases are tried.
  try {
    Table::open(path);
    ADD_FAILURE() << "opened twice";
  } catch (const FileError& e) {
    EXPECT_EQ(e.dos_code(), 32);
    EXPECT_EQ(e.file(), path);
  }
  pid_t pid = fork();
  if (pid == 0) {
    int code = 1;
    try {
      Table::open(path);
    } catch (const FileError& e) {
      code = e.dos_code() == 32 ? 0 : 2;
    } catch (...) {
      code = 3;
    }
    // Leaves without running destructors or the test framework's own exit work, which belong to
    // the parent. Code 0 means refused with 32, 1 means opened, 2 another file error and 3 another
    // exception.
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child saw no sharing violation";
  t.reset();
  EXPECT_EQ(slurp(path), before);
}

TEST_F(TableTest, PackRemovesDeletedAndCompactsTheMemoFile) {
  std::string path = make_people(30);
  {
    auto t = Table::open(path);
    for (uint32_t r = 1; r <= 30; ++r) {
      t->go_to(r);
      if (r % 3 == 0) t->put("NOTES", Value::C("rewritten " + std::to_string(r)));  // orphans the old block
      if (r % 2 == 1) t->mark_deleted();
    }
  }
  uint64_t dbt_before = *wp::fs::size_of(p("people.dbt"));
  std::vector<std::string> live;
  for (auto& line : snapshot(path))
    if (line[0] == ' ') live.push_back(line);
  {
    auto t = Table::open(path);
    t->pack();
    EXPECT_EQ(t->reccount(), 15u);
    t->go_to(3);
    // The odd records go, so the third one left is the old record 6, and its pointer must lead to
    // its text in the new memo file.
    EXPECT_EQ(t->get("NOTES"), Value::C("rewritten 6"));
  }
  EXPECT_EQ(snapshot(path), live);
  // Memos are on the multiples of 3, and of these 6, 12, 18, 24 and 30 survive. Each text fits one
  // block, so five blocks and the header remain; the first versions of the notes are gone.
  EXPECT_EQ(*wp::fs::size_of(p("people.dbt")), 512u * (1 + 5));
  EXPECT_LT(*wp::fs::size_of(p("people.dbt")), dbt_before);
  for (auto& e : fsys::directory_iterator(dir))
    EXPECT_TRUE(e.path().extension() == ".dbf" || e.path().extension() == ".dbt") << e.path();
}

TEST_F(TableTest, CopyToWritesLiveRecordsInIndexOrder) {
  std::string path = make_people(5);
  {
    auto t = Table::open(path);
    t->go_to(2);
    t->mark_deleted();
    // Negating the amount turns the order round: P5 has the lowest key, -6.25. The copy must
    // follow that order and leave out record 2, although hiding of deleted records is not switched
    // on.
    t->index_on("AMOUNT * -1", p("byamt"));
    t->copy_to("copy");
    EXPECT_EQ(t->recno(), 5u) << "top of the descending order";
  }
  auto lines = snapshot(p("copy.dbf"));
  ASSERT_EQ(lines.size(), 4u);
  {
    auto t = Table::open(path);
    auto busy = Table::open(p("copy.dbf"));
    try {
      t->copy_to("copy");
      ADD_FAILURE() << "copied over an open table";
    } catch (const FileError& e) {
      EXPECT_EQ(e.dos_code(), 32);
    }
    EXPECT_THROW(t->copy_to(path), FileError) << "onto itself";
  }
  // The source is unchanged by the copies, with record 2 still in it as deleted, so its lines can
  // be picked by number: P5, P4, P3, P1.
  auto src = snapshot(path);
  EXPECT_EQ(lines, (std::vector<std::string>{src[4], src[3], src[2], src[0]}));
  EXPECT_TRUE(fsys::exists(p("copy.dbt")));
}

TEST_F(TableTest, WorkAreasSelectByNumberAndAlias) {
  make_people(3);
  wp::db::create_table(p("other.dbf"), {{"NAME", 'C', 3, 0}});
  wp::db::WorkAreas wa(dir);
  // Set before any table is opened; it has to carry over to the ones opened later, which is
  // checked on PEOPLE below.
  wa.set_hide_deleted(true);
  wa.select(1);
  wa.use("PEOPLE", "PEOPLE");
  wa.select(2);
  wa.use("other.dbf", "");
  EXPECT_EQ(wa.alias(2), "OTHER");
  wa.current().append_blank();
  wa.replace("NAME", Value::C("abc"));
  // The prefix addresses another area without selecting it: area 2 stays current, and the plain
  // NAME on the next lines still means its field. Case and blanks around the arrow make no
  // difference.
  wa.replace("PEOPLE->NAME", Value::C("changed"));
  EXPECT_EQ(wa.field("people -> name"), Value::C("changed     "));
  EXPECT_EQ(wa.field("NAME"), Value::C("abc"));
  EXPECT_EQ(wa.lookup("PEOPLE", "AMOUNT"), Value::N(1.25));
  // An unknown alias gives an empty result in lookup, while select throws for it.
  EXPECT_FALSE(wa.lookup("NOBODY", "NAME").has_value());
  wa.select("people");
  EXPECT_EQ(wa.selected(), 1);
  EXPECT_TRUE(wa.current().hide_deleted());
  EXPECT_EQ(wa.area_of("OTHER"), 2);
  EXPECT_THROW(wa.select("NOBODY"), FileError);
  EXPECT_THROW(wa.select(251), FileError);
  wa.select(3);
  EXPECT_THROW(wa.use("other", "PEOPLE"), FileError) << "alias in use";
  EXPECT_THROW(wa.current(), FileError);
  wa.select(1);
  // The file is still open in this area, so closing it first is needed: a second opening of an
  // open table is a sharing violation, and the alias would count as taken.
  wa.use("people", "PEOPLE");  // reopening in the same area closes first
  EXPECT_EQ(wa.area_of("PEOPLE"), 1);
  wa.close_all();
  EXPECT_EQ(wa.table(1), nullptr);
  EXPECT_EQ(wa.table(2), nullptr);
  EXPECT_EQ(snapshot(p("other.dbf")).size(), 1u);
}

// --- crash safety -------------------------------------------------------------

// Run `op` in a child that dies at its n-th durable step; true when the
// child finished without reaching step n.
bool run_until_crash(int n, const std::function<void()>& op) {
  // The operation runs in a child process, so its death spares the test, and the hook set there
  // does not exist in the parent. _exit skips destructors and flushing, so the disk stays as it
  // was at that step. With 8 steps, n from 1 to 8 ends with 42 and n = 9 returns true, which is
  // why callers take n - 1 as the number of steps. An exception in the operation ends with 3 and
  // fails the test.
  pid_t pid = fork();
  if (pid == 0) {
    int count = 0;
    wp::fs::set_crash_hook([&](const char*) {
      if (++count == n) _exit(42);
    });
    try {
      op();
    } catch (...) {
      _exit(3);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << "child died by signal";
  int code = WEXITSTATUS(status);
  EXPECT_TRUE(code == 0 || code == 42) << "child failed with " << code;
  return code == 0;
}

TEST_F(TableTest, PackInterruptedAnywhereLeavesOldOrNewTable) {
  std::string path = make_people(12);
  {
    auto t = Table::open(path);
    t->index_on("NAME", p("names"));
    for (uint32_t r : {2u, 5u, 9u}) {
      t->go_to(r);
      t->mark_deleted();
    }
  }
  const std::string dbf0 = slurp(path), dbt0 = slurp(p("people.dbt")), idx0 = slurp(p("names.idx"));
  const auto old_lines = snapshot(path);
  std::vector<std::string> new_lines;
  for (auto& l : old_lines)
    if (l[0] == ' ') new_lines.push_back(l);
  int points = 0;
  for (int n = 1; n < 100; ++n) {
    // Each round starts again from the same three files, since the round before may have left the
    // old or the new table and any state of the index.
    spit(path, dbf0);
    spit(p("people.dbt"), dbt0);
    spit(p("names.idx"), idx0);
    bool finished = run_until_crash(n, [&] {
      auto t = Table::open(path);
      t->set_index({p("names")});
      t->pack();
    });
    auto lines = snapshot(path);  // recovery runs here
    EXPECT_TRUE(lines == old_lines || lines == new_lines) << "death at step " << n;
    // The index is either right for the table or refused, never wrong.
    auto t = Table::open(path);
    try {
      t->set_index({p("names")});
      // An index that is accepted after the crash must go with a table of the size just read. A
      // refusal with 13 is allowed, because an index can be built again from the table.
      EXPECT_EQ(t->reccount(), lines.size());
    } catch (const FileError& e) {
      EXPECT_EQ(e.dos_code(), 13) << n;
    }
    // Closed before the directory is looked at, and before the next round writes the files back.
    t.reset();
    for (auto& e : fsys::directory_iterator(dir)) {
      auto ext = e.path().extension();
      EXPECT_TRUE(ext == ".dbf" || ext == ".dbt" || ext == ".idx") << "stray " << e.path() << " at " << n;
    }
    if (finished) {
      points = n - 1;
      break;
    }
  }
  EXPECT_GE(points, 8) << "pack has its durable steps";
}

TEST_F(TableTest, CopyInterruptedAnywhereLeavesNoTargetOrAWholeOne) {
  std::string path = make_people(8);
  // A single field where the source has five, so the field count tells afterwards whether the old
  // target or the new copy is in place. The old one must still be empty, and the new one must hold
  // every line.
  wp::db::create_table(p("target.dbf"), {{"X", 'C', 1, 0}});
  const std::string target0 = slurp(p("target.dbf"));
  const auto new_lines = snapshot(path);
  for (int n = 1; n < 100; ++n) {
    spit(p("target.dbf"), target0);
    // The old target has no memo file, but a finished copy leaves one; it is removed so that the
    // next round starts from the same state.
    fsys::remove(p("target.dbt"));
    bool finished = run_until_crash(n, [&] { Table::open(path)->copy_to(p("target.dbf")); });
    auto t = Table::open(p("target.dbf"));
    if (t->fields().size() == 1) {
      EXPECT_EQ(t->reccount(), 0u) << n;
    } else {
      t.reset();
      EXPECT_EQ(snapshot(p("target.dbf")), new_lines) << n;
    }
    if (finished) break;
  }
}

TEST_F(TableTest, EditsInterruptedAnywhereLeaveAReadableTable) {
  std::string path = make_people(3);
  const std::string dbf0 = slurp(path), dbt0 = slurp(p("people.dbt"));
  for (int n = 1; n < 50; ++n) {
    spit(path, dbf0);
    spit(p("people.dbt"), dbt0);
    bool finished = run_until_crash(n, [&] {
      auto t = Table::open(path);
      t->append_blank();
      t->put("NAME", Value::C("new"));
      t->put("NOTES", Value::C(std::string(700, 'n')));
      t->go_to(3);
      t->put("NOTES", Value::C("changed"));
      t->mark_deleted();
    });
    auto lines = snapshot(path);
    // The three old records must survive any death. The fourth is there or not, depending on
    // whether the append got as far as the count; what its fields hold is checked for the run that
    // reaches the end.
    ASSERT_GE(lines.size(), 3u) << n;
    EXPECT_LE(lines.size(), 4u) << n;
    if (finished) {
      EXPECT_EQ(lines[3].substr(0, 5), " |new");
      EXPECT_EQ(lines[2][0], '*');
      break;
    }
  }
}


// A table gains fields after its own: every record keeps its number, its
// values, its deletion mark and its memo, the new fields read blank, the
// old files are its backup, and an attached index is right for it.
TEST_F(TableTest, AddedFieldsKeepEveryRecordAtItsNumber) {
  std::string path = make_people(12);
  {
    auto t = Table::open(path);
    for (uint32_t r : {2u, 5u, 9u}) {
      t->go_to(r);
      t->mark_deleted();
    }
  }
  const std::string dbf0 = slurp(path), dbt0 = slurp(p("people.dbt"));
  const auto old_lines = snapshot(path);
  {
    auto t = Table::open(path);
    t->index_on("NAME", p("names"));
    t->add_fields({{"EMAIL", 'C', 20, 0}, {"SENT", 'D', 8, 0}, {"DONE", 'L', 1, 0}});
    ASSERT_EQ(t->fields().size(), 8u);
    EXPECT_EQ(t->fields()[5].name, "EMAIL");
    // Adding fields keeps deleted records in place, unlike a pack, so P9 is still found at number
    // 9 although it is marked. The index attached before the change has to answer for the new
    // file.
    EXPECT_TRUE(t->seek("P9"));
    EXPECT_EQ(t->recno(), 9u);
    // Names are compared without regard to case, so EMAIL already exists and a second field of
    // that name is refused.
    EXPECT_THROW(t->add_fields({{"email", 'C', 3, 0}}), FileError);
  }
  auto lines = snapshot(path);
  ASSERT_EQ(lines.size(), old_lines.size());
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], old_lines[i] + "|" + std::string(20, ' ') + "|" + std::string(8, ' ') + "|F") << "record " << i + 1;
  // The backups are the old files byte for byte, table as .bkf and memo as .bkt.
  EXPECT_EQ(slurp(p("people.bkf")), dbf0);
  EXPECT_EQ(slurp(p("people.bkt")), dbt0);
  auto t = Table::open(path);
  t->put("EMAIL", Value::C("x@example.org"));
  t->set_index({p("names")});
  EXPECT_EQ(t->reccount(), 12u);
}

TEST_F(TableTest, AddingFieldsInterruptedAnywhereLeavesOldOrNewTable) {
  std::string path = make_people(9);
  {
    auto t = Table::open(path);
    t->go_to(4);
    t->mark_deleted();
  }
  const std::string dbf0 = slurp(path), dbt0 = slurp(p("people.dbt"));
  const auto old_lines = snapshot(path);
  std::vector<std::string> new_lines;
  // The expected new table is each old line with six blanks for EXTRA at its end. The mark on
  // record 4 stays in the line, so losing a deletion would show as well.
  for (const auto& l : old_lines) new_lines.push_back(l + "|" + std::string(6, ' '));
  int points = 0;
  for (int n = 1; n < 100; ++n) {
    spit(path, dbf0);
    spit(p("people.dbt"), dbt0);
    bool finished = run_until_crash(n, [&] { Table::open(path)->add_fields({{"EXTRA", 'C', 6, 0}}); });
    auto lines = snapshot(path);  // recovery runs here
    EXPECT_TRUE(lines == old_lines || lines == new_lines) << "death at step " << n;
    // A backup copy cut short is a temporary the start sweeps away.
    wp::db::clean_stale_files(dir);
    for (auto& e : fsys::directory_iterator(dir)) {
      auto ext = e.path().extension();
      // The backups are wanted results here and may also remain from an earlier round, so their
      // extensions are accepted; a leftover temporary is not.
      EXPECT_TRUE(ext == ".dbf" || ext == ".dbt" || ext == ".bkf" || ext == ".bkt")
          << "stray " << e.path() << " at " << n;
    }
    if (finished) {
      EXPECT_EQ(lines, new_lines);
      points = n - 1;
      break;
    }
  }
  EXPECT_GE(points, 5) << "adding fields has its durable steps";
}

}  // namespace

// Settings files: exact bytes against the dBASE III memory-variable layout
// (built by hand here, and read back with a decoder of this test's own),
// round trips, files as other xBase programs write them, and damage.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/fields.h"
#include "db/memfile.h"
#include "platform/date.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace fld = app::fld;

namespace {

using wp::FileError;
using wp::Value;
using wp::mem::Var;
using Bytes = std::string;

// ------------------------------------------------ the layout, by hand

// 32-byte variable header: name (11, NUL padded), type, 4 reserved,
// length, decimals, 14 reserved.
Bytes header(const char* name, uint8_t type, uint8_t len, uint8_t dec) {
  // The string starts as 32 NULs, so copying just the characters of the name leaves it padded and
  // terminated, and the reserved bytes stay zero. This holds for names of up to 10 characters; an
  // eleventh would take the place of the closing NUL.
  Bytes h(32, '\0');
  std::memcpy(&h[0], name, std::strlen(name));
  h[11] = static_cast<char>(type);
  h[16] = static_cast<char>(len);
  h[17] = static_cast<char>(dec);
  return h;
}

// Takes ints so that values above 7Fh can be listed without narrowing errors, and keeps zero
// bytes, which a plain string literal would end at.
Bytes raw(std::initializer_list<int> bytes) {
  Bytes b;
  for (int x : bytes) b.push_back(static_cast<char>(x));
  return b;
}

// The doubles spelled out as IEEE-754 little-endian bytes.
const Bytes kJd2461296 = raw({0x00, 0x00, 0x00, 0x00, 0x38, 0xC7, 0x42, 0x41});  // 09/12/2026
// 6.5 is 1.625 * 2^2: exponent 1023 + 2 = 401h and fraction .625 = A0..., so the top bytes are 40
// 1A, stored last.
const Bytes k6_5 = raw({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x40});
const Bytes k5 = raw({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x40});
const Bytes k2 = raw({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40});
// -0.25 is -1.0 * 2^-2: exponent 1021 = 3FDh, and the sign bit turns 3F D0 into BF D0.
const Bytes kMinusQuarter = raw({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0, 0xBF});
const Bytes kZero(8, '\0');

// ------------------------------------------ an independent decoder

struct Decoded {
  // The length and decimals are kept as the raw header bytes, since for text they are the two
  // halves of one count. The data of a text variable includes its closing NUL.
  std::string name;
  char type;  // plain letter
  unsigned len, dec;
  Bytes data;
};

// Walks the file as the layout describes it; fails the test on anything a
// dBASE reader would trip over in what this program writes.
std::vector<Decoded> independent_decode(const Bytes& f) {
  // The checks are EXPECT, not ASSERT, because ASSERT needs a function returning void. So each one
  // that guards a read is followed by a test of its own that leaves the loop.
  std::vector<Decoded> out;
  size_t pos = 0;
  while (true) {
    EXPECT_LT(pos, f.size()) << "no 1Ah at the end";
    if (pos >= f.size()) break;
    // pos stands at the start of a header on every pass, so a 1Ah inside a variable's data is
    // stepped over and not taken for the end mark.
    if (static_cast<uint8_t>(f[pos]) == 0x1A) {
      EXPECT_EQ(pos + 1, f.size()) << "bytes after the 1Ah";
      break;
    }
    EXPECT_LE(pos + 32, f.size());
    if (pos + 32 > f.size()) break;
    Decoded d;
    const char* h = f.data() + pos;
    // strnlen stops at 11, so a name field without a NUL gives 11 and fails the next check without
    // running on into the type byte.
    size_t nlen = strnlen(h, 11);
    EXPECT_LT(nlen, 11u) << "name not NUL-terminated";
    d.name.assign(h, nlen);
    for (size_t i = nlen; i < 11; ++i) EXPECT_EQ(h[i], '\0') << d.name << " name padding";
    uint8_t t = static_cast<uint8_t>(h[11]);
    EXPECT_TRUE(t & 0x80) << d.name << " type without its high bit";
    // Dropping the high bit gives the letter: C4h becomes 44h, 'D'.
    d.type = static_cast<char>(t & 0x7F);
    for (int i = 12; i < 16; ++i) EXPECT_EQ(h[i], '\0') << d.name << " reserved byte " << i;
    for (int i = 18; i < 32; ++i) EXPECT_EQ(h[i], '\0') << d.name << " reserved byte " << i;
    d.len = static_cast<uint8_t>(h[16]);
    d.dec = static_cast<uint8_t>(h[17]);
    pos += 32;
    // The length byte gives the data size for text alone, as a 16-bit count: 45 + 256 * 1 = 301.
    // Numbers and dates take 8 bytes whatever width the header states.
    size_t size = d.type == 'C' ? d.len + 256 * d.dec : d.type == 'L' ? 1 : 8;
    EXPECT_LE(pos + size, f.size()) << d.name << " data past the end";
    if (pos + size > f.size()) break;
    d.data = f.substr(pos, size);
    pos += size;
    out.push_back(d);
  }
  return out;
}

double as_double(const Bytes& b) {
  uint64_t bits = 0;
  // Builds the value from the last byte down, so the result doesn't depend on the host's byte
  // order. The cast to unsigned keeps bytes from 80h up from being sign-extended over the bits
  // already set.
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<uint8_t>(b[static_cast<size_t>(i)]);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

// ------------------------------------------------------- fixture

class MemFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array. Each test gets
    // its own directory, which lets several of them use the same file names.
    char tmpl[] = "/tmp/wp_memfile_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // The hook is set through a free function and would outlive the test, so it is cleared here
    // too, in case a test ends before doing it.
    wp::fs::set_crash_hook(nullptr);
    std::filesystem::remove_all(dir_);
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  void put(const std::string& p, const Bytes& b) const {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // when the next line reads it. Opening it also empties an existing file.
    std::ofstream(p, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
  }
  Bytes get(const std::string& p) const {
    std::ifstream in(p, std::ios::binary);
    // Reads unformatted characters, so NULs and line ends come through. A missing file gives an
    // empty string.
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_;
};

// The same day as kJd2461296: the program's date value on one side, its stored form on the other.
const int32_t kWedding = wp::date::from_ymd(2026, 9, 12);

// One variable of each type, as the program's settings hold them.
std::vector<Var> each_type() {
  return {
      {"WEDDING_DA", Value::D(kWedding)}, {"ENVELOPE_L", Value::N(6.5)}, {"PRINTER_TY", Value::N(2)},
      {fld::G_LNAME, Value::C("Smith")},  {"INT_KEY", Value::L(true)},
  };
}

Bytes each_type_bytes() {
  // The width grows with the decimals: 2 gives 10 and 0, while 6.5 gives 12 and 1, that is 10 plus
  // the point plus one digit. "Smith" counts 6 bytes because its NUL is part of the data.
  return header("WEDDING_DA", 0xC4, 8, 0) + kJd2461296 + header("ENVELOPE_L", 0xCE, 12, 1) + k6_5 +
         header("PRINTER_TY", 0xCE, 10, 0) + k2 + header(fld::G_LNAME, 0xC3, 6, 0) + "Smith" + raw({0}) +
         header("INT_KEY", 0xCC, 1, 0) + raw({1}) + raw({0x1A});
}

// ----------------------------------------------------------- tests

TEST_F(MemFile, GoldenBytesOfOneVariableOfEachType) {
  EXPECT_EQ(wp::mem::encode(each_type()), each_type_bytes());
  EXPECT_EQ(wp::mem::encode({}), raw({0x1A}));
  // The empty date is julian day 0; a logical false is byte 0; a nil
  // (declared, unassigned) variable is saved as false.
  EXPECT_EQ(wp::mem::encode({{"D", Value::D(0)}, {"F", Value::L(false)}, {"U", Value{}}}),
            header("D", 0xC4, 8, 0) + kZero + header("F", 0xCC, 1, 0) + raw({0}) +
                header("U", 0xCC, 1, 0) + raw({0}) + raw({0x1A}));
}

TEST_F(MemFile, WrittenFileReadsWithAnIndependentDecoder) {
  // 300 characters and the NUL make 301 bytes, more than the length byte can hold, so the high
  // byte has to be used.
  std::string long_text(300, 'x');
  long_text[299] = '\xFE';  // code page 437 byte, kept as is
  std::vector<Var> vars = {
      {"wedding_da", Value::D(kWedding)},  // names are stored upper case
      {"ENVELOPE_W", Value::N(5)},
      {"NEG", Value::N(-0.25)},
      {"EMPTY_C", Value::C("")},
      {"LONG_TEXT", Value::C(long_text)},
      {"ABORT", Value::L(false)},
  };
  std::string p = path("ESIZE.MEM");
  wp::mem::write(p, vars);
  auto d = independent_decode(get(p));
  // ASSERT, because the lines below index all six entries.
  ASSERT_EQ(d.size(), 6u);
  EXPECT_EQ(d[0].name, "WEDDING_DA");
  EXPECT_EQ(d[0].type, 'D');
  EXPECT_EQ(d[0].data, kJd2461296);
  EXPECT_EQ(as_double(d[0].data), 2461296.0);
  EXPECT_EQ(d[1].type, 'N');
  EXPECT_EQ(d[1].data, k5);
  EXPECT_EQ(d[1].len, 10u);
  EXPECT_EQ(d[1].dec, 0u);
  EXPECT_EQ(d[2].data, kMinusQuarter);
  EXPECT_EQ(d[2].dec, 2u);
  // Two decimals: 10 + 1 for the point + 2 = 13.
  EXPECT_EQ(d[2].len, 13u);
  EXPECT_EQ(d[3].type, 'C');
  // Empty text still takes one byte, its NUL.
  EXPECT_EQ(d[3].data, raw({0}));
  // 301 bytes with the NUL: low byte in the length, high byte in decimals.
  EXPECT_EQ(d[4].len, 301u % 256);
  EXPECT_EQ(d[4].dec, 1u);
  EXPECT_EQ(d[4].data, long_text + raw({0}));
  EXPECT_EQ(d[5].type, 'L');
  EXPECT_EQ(d[5].data, raw({0}));
  EXPECT_FALSE(std::filesystem::exists(p + ".tmp"));
}

TEST_F(MemFile, RoundTrips) {
  std::vector<Var> vars = each_type();
  vars.push_back({"ENVELOPE_W", Value::N(5)});
  vars.push_back({"BIG", Value::N(123456789.125)});
  vars.push_back({"THIRD", Value::N(1.0 / 3)});  // no short decimal form: the double stays exact
  vars.push_back({"NOTHING", Value::D(0)});
  vars.push_back({"FIRST_DAY", Value::D(wp::date::from_ymd(1, 1, 1))});
  vars.push_back({"LAST_DAY", Value::D(wp::date::from_ymd(9999, 12, 31))});
  vars.push_back({"BLANKS", Value::C("   ")});
  // The longest text that fits: 65534 characters and the NUL are 65535 = 255 + 256 * 255, the most
  // the two bytes can count.
  vars.push_back({"HUGE", Value::C(std::string(65534, 'z'))});
  std::string p = path("PSETUP.MEM");
  wp::mem::write(p, vars);
  std::vector<Var> back = wp::mem::read(p);
  ASSERT_EQ(back.size(), vars.size());
  for (size_t i = 0; i < vars.size(); ++i) {
    // An exact comparison works because the names in this list are upper case already; write would
    // change others.
    EXPECT_EQ(back[i].name, vars[i].name);
    EXPECT_TRUE(back[i].value == vars[i].value) << vars[i].name;
  }
  // Overwriting replaces the whole file.
  wp::mem::write(p, {{"PRINTER_PO", Value::N(3)}});
  back = wp::mem::read(p);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].value.num, 3);
}

// A file as another xBase program leaves it: memory addresses in the
// reserved bytes, garbage after a name's NUL, a plain type letter, a logical
// stored as 'T', the text length without its NUL, and no 1Ah at the end.
TEST_F(MemFile, ForeignFileLoadsUnchanged) {
  Bytes h1 = header("WEDDING_DA", 0xC4, 8, 0);
  h1[12] = '\x34'; h1[13] = '\x12'; h1[14] = '\x00'; h1[15] = '\x5F';
  h1[20] = '\x7F';
  // The width 20 must not be taken as a data size: 8 bytes follow, as for any number.
  Bytes h2 = header("ENVELOPE_L", 'N', 20, 2);  // plain letter, other width
  h2[31] = '\x01';
  // The four data bytes are a, b, NUL and j. The text ends at the NUL, yet all four must be
  // consumed, or the next header would be read one byte too early.
  Bytes h3 = header("G", 0xC3, 4, 0);
  h3[2] = 'Q';  // after the name's NUL
  h3[10] = 'Z';
  Bytes h4 = header("ok", 0xCC, 1, 0);  // lower-case name
  // The file stops right after the last variable's data. That is accepted without an end mark,
  // though a file of no bytes at all is refused in the damage test.
  Bytes f = h1 + kJd2461296 + h2 + k6_5 + h3 + "ab" + raw({0, 'j'}) + h4 + "T";
  std::string p = path("WEDDATE.MEM");
  put(p, f);
  auto vars = wp::mem::read(p);
  ASSERT_EQ(vars.size(), 4u);
  EXPECT_EQ(vars[0].name, "WEDDING_DA");
  EXPECT_TRUE(vars[0].value == Value::D(kWedding));
  EXPECT_TRUE(vars[1].value == Value::N(6.5));
  EXPECT_EQ(vars[2].name, "G");
  EXPECT_TRUE(vars[2].value == Value::C("ab"));
  EXPECT_EQ(vars[3].name, "OK");
  EXPECT_TRUE(vars[3].value == Value::L(true));

  // DOS padding after the 1Ah is not data.
  put(p, each_type_bytes() + Bytes(100, '\x1A'));
  EXPECT_EQ(wp::mem::read(p).size(), 5u);
  // A file with no variables is just the end mark.
  put(p, raw({0x1A}));
  EXPECT_TRUE(wp::mem::read(p).empty());
}

TEST_F(MemFile, DamagedFilesAreRefusedWholeNamingTheFile) {
  const Bytes good = each_type_bytes();
  Bytes bad_type = good;
  bad_type[11] = static_cast<char>('M' | 0x80);
  Bytes unknown_letter = good;
  unknown_letter[11] = 'X';
  // The header has a 10-letter name, and the K then fills the eleventh byte, where its NUL was.
  Bytes unterminated = header("ABCDEFGHIJ", 0xCE, 10, 0) + k2 + raw({0x1A});
  unterminated[10] = 'K';
  // 7F F8 at the top makes a NaN. In the next two, 3F F8 is 1.5 and BF F0 is -1.
  Bytes nan = header("N", 0xCE, 10, 0) + raw({0, 0, 0, 0, 0, 0, 0xF8, 0x7F}) + raw({0x1A});
  Bytes half_day = header("D", 0xC4, 8, 0) + raw({0, 0, 0, 0, 0, 0, 0xF8, 0x3F}) + raw({0x1A});
  Bytes negative_day = header("D", 0xC4, 8, 0) + raw({0, 0, 0, 0, 0, 0, 0xF0, 0xBF}) + raw({0x1A});
  Bytes control_name = header("A\tB", 0xCC, 1, 0) + raw({1, 0x1A});

  // The cuts follow from the first variable taking 32 + 8 = 40 bytes: 50 ends inside the second
  // header, 37 leaves five of the date's eight bytes. The long text claims 6 + 256 * 3 = 774
  // bytes; a reader that ignored the high byte would find a valid file there.
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty file", ""},
      {"header cut short", good.substr(0, 20)},
      {"header cut short after a variable", good.substr(0, 40 + 10)},
      {"date data cut short", good.substr(0, 32 + 5)},
      {"logical data missing", good.substr(0, good.size() - 2)},
      {"text runs past the end", header("T", 0xC3, 200, 0) + "short" + raw({0, 0x1A})},
      {"long text length runs past the end", header("T", 0xC3, 6, 3) + "Smith" + raw({0, 0x1A})},
      {"type M", bad_type},
      {"type X without high bit", unknown_letter},
      {"name not terminated", unterminated},
      {"empty name", header("", 0xCC, 1, 0) + raw({1, 0x1A})},
      {"control character in name", control_name},
      {"number not finite", nan},
      {"date not a whole day", half_day},
      {"date negative", negative_day},
      {"logical byte 7", header("L", 0xCC, 1, 0) + raw({7, 0x1A})},
      {"garbage after the last variable", good.substr(0, good.size() - 1) + "junk"},
  };
  for (const auto& c : cases) {
    std::string p = path("ESIZE.MEM");
    put(p, c.bytes);
    try {
      auto vars = wp::mem::read(p);
      // Records the failure and goes on, so one run reports every case that was wrongly accepted.
      ADD_FAILURE() << c.what << ": read " << vars.size() << " variables";
    } catch (const FileError& e) {
      // Damage is reported as a file the caller may replace with defaults but not retry, since
      // reading the same bytes again gives the same result.
      EXPECT_EQ(e.dos_code(), wp::dos::InvalidData) << c.what;
      EXPECT_EQ(e.file(), p) << c.what;
      EXPECT_TRUE(e.can_default()) << c.what;
      EXPECT_FALSE(e.can_retry()) << c.what;
    }
  }
}

TEST_F(MemFile, MissingFileIsFileNotFound) {
  try {
    wp::mem::read(path("NONE.MEM"));
    FAIL();
  } catch (const FileError& e) {
    EXPECT_EQ(e.dos_code(), wp::dos::FileNotFound);
    EXPECT_EQ(e.file(), path("NONE.MEM"));
  }
}

TEST_F(MemFile, UnwritableValuesLeaveTheOldFile) {
  std::string p = path("ESIZE.MEM");
  wp::mem::write(p, each_type());
  const Bytes before = get(p);
  // The first list starts with a good variable, so a bad one later must stop the whole write. Text
  // with an inner NUL would read back cut short, hence the explicit length 3 to build it. 65535
  // characters plus the NUL are 65536, one more than two bytes can count. The last value is
  // infinity.
  const std::vector<Var> bad[] = {
      {{"ENVELOPE_L", Value::N(6.5)}, {"", Value::N(1)}},
      {{"A B", Value::N(1)}},
      {{"T", Value::C(std::string("a\0b", 3))}},
      {{"T", Value::C(std::string(65535, 'x'))}},
      {{"N", Value::N(1.0 / 0.0)}},
  };
  for (const auto& vars : bad) {
    EXPECT_THROW(wp::mem::write(p, vars), FileError);
    EXPECT_EQ(get(p), before);
  }
}

TEST_F(MemFile, DeathDuringWriteLeavesTheOldFileWhole) {
  std::string p = path("PSETUP.MEM");
  wp::mem::write(p, each_type());
  const Bytes before = get(p);
  // A type of its own, unrelated to FileError, so the test sees that the simulated death comes out
  // of write as thrown.
  struct Died {};
  for (const char* tag : {"write_atomic:written", "write_atomic:synced"}) {
    std::string at = tag;
    // The tag is captured as a std::string, so the hook compares text and not pointers, and throws
    // at the chosen step alone.
    wp::fs::set_crash_hook([at](const char* t) {
      if (at == t) throw Died{};
    });
    EXPECT_THROW(wp::mem::write(p, {{"PRINTER_PO", Value::N(4)}}), Died);
    wp::fs::set_crash_hook(nullptr);
    EXPECT_EQ(get(p), before) << tag;
    // Besides being byte for byte the same, the old file must still load with its five variables.
    EXPECT_EQ(wp::mem::read(p).size(), 5u);
  }
}

TEST(MemNames, PatternsIgnoreCase) {
  // A star stands for any run of characters, even none, and a question mark for exactly one. The
  // pattern must cover the whole name, so "wedding_d" misses WEDDING_DA. An underscore is an
  // ordinary character, so "envelope_*" misses ENVELOPE. In ABBBC the second star has to take up
  // the extra Bs.
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"WEDDING_DA", "wed*", true},
      {"ENVELOPE_L", "envelope_*", true},
      {"ENVELOPE_W", "ENVELOPE_*", true},
      {"ENVELOPE", "envelope_*", false},
      {"PRINTER_TY", "printer_*", true},
      {"PRINTER_PO", "printer_*", true},
      {"PLPT1", "printer_*", false},
      {"MAX_LEN", "envelope_*", false},
      {"WEDDING_DA", "WEDDING_DA", true},
      {"WEDDING_DA", "wedding_d", false},
      {"WEDDING_DA", "wedding_d?", true},
      {"WEDDING_D", "wedding_d?", false},
      {"ABC", "*", true},
      {"", "*", true},
      {"", "?", false},
      {"ABC", "a*c", true},
      {"ABBBC", "a*b*c", true},
      {"ABCD", "a*c", false},
      {"XAYBZ", "*a*b*", true},
      {"PRINTER_TY", "*_T?", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wp::mem::name_matches(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

}  // namespace

// dBASE III table file (.dbf) layout, as bytes.
//
//   offset  size  field
//   0       1     version: 03h (no memo field) or 83h (with a .dbt memo file)
//   1       3     date of last update: year - 1900, month, day (binary)
//   4       4     number of records, little-endian
//   8       2     header size in bytes (32 + 32 * fields + 1, sometimes + 1 more)
//   10      2     record size in bytes (1 for the deletion flag + field widths)
//   12      17    reserved, zero
//   29      1     code page mark (language driver): 01h code page 437
//   30      2     reserved, zero
//   32      32*n  field descriptors:
//                   0  11  name, upper case, NUL-padded
//                   11  1  type C N D L M
//                   12  4  reserved (some writers store the field offset)
//                   16  1  width
//                   17  1  decimal places (N)
//                   18 14  reserved, zero
//   32+32n  1     0Dh, end of the descriptors
//   header size   records: flag ' ' (live) or '*' (deleted), then the fields
//                 as text: C blank-padded, N right-aligned, D YYYYMMDD or
//                 blanks, L T/F (? or blank read as false), M the .dbt block
//                 number right-aligned in 10 characters, blanks when none
//   end     1     1Ah
//
// All multi-byte numbers are little-endian and are read and written byte by
// byte.  The helpers here work on bytes only; table.cpp does the file I/O.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/table.h"
#include "db/value.h"

namespace wp::db::dbf {

constexpr uint8_t kVersionPlain = 0x03;
constexpr uint8_t kVersionMemo = 0x83;
constexpr uint8_t kHeaderEnd = 0x0D;
constexpr uint8_t kFileEnd = 0x1A;
// Code page mark of the texts, read by other dBASE readers to decode them.
constexpr size_t kCodePageOffset = 29;
constexpr uint8_t kCodePage437 = 0x01;
constexpr char kLive = ' ';
constexpr char kDeleted = '*';
constexpr size_t kPrefixSize = 32;
constexpr size_t kDescriptorSize = 32;
constexpr int kMaxFields = 255;
constexpr int kMemoWidth = 10;
constexpr int kDateWidth = 8;
constexpr int kMaxNumWidth = 20;
constexpr int kMaxCharWidth = 254;

inline uint16_t get_le16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t get_le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void put_le16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void put_le32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

struct Field {
  FieldDef def;
  size_t offset = 0;  // within the record; the deletion flag is at 0
};

struct Header {
  uint8_t version = kVersionPlain;
  int year = 0, month = 0, day = 0;  // last update
  uint32_t count = 0;
  uint32_t header_size = 0;
  uint32_t record_size = 0;
  std::vector<Field> fields;
  bool has_memo() const;
};

// Check a field list for create_table; throws FileError naming `file`.
std::vector<FieldDef> normalize_fields(const std::vector<FieldDef>& fields, const std::string& file);

// Header bytes (through the 0Dh) for these fields.
std::string encode_header(const std::vector<FieldDef>& fields, uint32_t count, int year, int month,
                          int day);

// Parse and check a header.  `bytes` holds at least the file's first
// min(file_length, some KB) bytes; `file_length` is the whole file's length.
// A header that does not fit the file throws FileError (DOS 13) naming `file`.
// The header must be complete within `bytes`; when it is longer,
// needed_prefix tells how many bytes to supply.
Header parse_header(std::string_view bytes, uint64_t file_length, const std::string& file);
// Bytes needed to parse the header (from the header-size field), at least 32.
size_t needed_prefix(std::string_view first32);

// The text of a field as stored (width bytes), from a value.  Memo fields
// take their block number in `v` (0 for none).  Throws FileError (data type
// mismatch) naming `file` when v's type does not suit the field.
void encode_field(const FieldDef& f, const Value& v, char* out, const std::string& file);
// A value from the stored text (not for memo fields).
Value decode_field(const FieldDef& f, const char* raw);
// A stored date or number that is neither blank nor a value of its type
// (20270230, 2027013x, letters in a number): it decodes as an empty date
// or 0, but it is damage.  False for the other types.
bool damaged_value(const FieldDef& f, const char* raw);
// The block number in a memo field: 0 for blanks, -1 for anything that is
// not a decimal number.
long long memo_block(const char* raw);
// A record of blank fields (the deletion flag live).
std::string blank_record(const Header& h);

}  // namespace wp::db::dbf

// Index file layout (all numbers little-endian):
//
//   offset  size  field
//   0       8     magic "WPINDEX" 1Ah
//   8       2     format version, 1
//   10      1     key type: C (text), N (number), D (date), L (logical)
//   11      1     zero
//   12      4     number of records in the table the index was built from
//   16      4     number of entries (equal to the record count: deleted
//                 records stay in the index until the table is packed)
//   20      2     key length: the longest key in bytes
//   22      2     length k of the key expression text
//   24      k     key expression text as the program gave it
//   24+k          entries, sorted by key bytes, then by record number:
//                   2  key length n (at most the key length above)
//                   n  key bytes (see encode_key in index.h)
//                   4  record number, 1-based
//   end-4   4     CRC-32 (IEEE, as zip uses it) of every byte before it
//
// The file is always written whole through a temporary file and a rename,
// so a reader sees the old or the new one; the checksum catches any other
// damage, and the record count and numbers catch an index of another table.
#include "db/index.h"

#include "db/index_set.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "db/dbf.h"
#include "platform/date.h"
#include "platform/errors.h"

namespace wp::db::idx {
namespace {

constexpr char kMagic[8] = {'W', 'P', 'I', 'N', 'D', 'E', 'X', 0x1A};
constexpr uint16_t kFormatVersion = 1;
constexpr size_t kFixedSize = 24;
constexpr size_t kCrcSize = 4;

FileError damaged(const std::string& file, const std::string& what) {
  return FileError("Damaged or foreign index file (" + what + ")", file, dos::InvalidData, false);
}

// Eight tables for slicing-by-8: table k gives the CRC of a byte followed
// by k zero bytes, so eight bytes are folded in per step.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;
const CrcTables& crc_tables() {
  static const CrcTables t = [] {
    CrcTables a{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      a[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (size_t k = 1; k < 8; ++k) a[k][i] = (a[k - 1][i] >> 8) ^ a[0][a[k - 1][i] & 0xFF];
    return a;
  }();
  return t;
}

void append_le16(std::string& s, uint16_t v) {
  unsigned char b[2];
  dbf::put_le16(b, v);
  s.append(reinterpret_cast<char*>(b), 2);
}
void append_le32(std::string& s, uint32_t v) {
  unsigned char b[4];
  dbf::put_le32(b, v);
  s.append(reinterpret_cast<char*>(b), 4);
}

}  // namespace

uint32_t crc32(std::string_view bytes, uint32_t crc) {
  const auto& t = crc_tables();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  crc = ~crc;
  for (; n >= 8; n -= 8, p += 8) {
    uint32_t lo = crc ^ (static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][p[4]] ^
          t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  }
  for (; n > 0; --n, ++p) crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

char key_type(const Value& v) {
  switch (v.type) {
    case Value::Type::Num: return 'N';
    case Value::Type::Date: return 'D';
    case Value::Type::Logical: return 'L';
    default: return 'C';
  }
}

static std::string encode_number(double d) {
  if (d == 0) d = 0;  // -0 and 0 are one key
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  bits = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[static_cast<size_t>(i)] = static_cast<char>((bits >> (56 - 8 * i)) & 0xFF);
  return out;
}

std::string encode_key(const Value& v) {
  switch (v.type) {
    case Value::Type::Char: return v.str;
    case Value::Type::Num: return encode_number(v.num);
    case Value::Type::Date: return date::dtos(v.date);
    case Value::Type::Logical: return v.log ? "T" : "F";
    default: return "";
  }
}

std::string encode_key(Value&& v) {
  if (v.type == Value::Type::Char) return std::move(v.str);
  return encode_key(static_cast<const Value&>(v));
}

std::string seek_key(char type, std::string_view text) {
  if (type == 'N') {
    std::string t(text);
    return encode_number(std::strtod(t.c_str(), nullptr));
  }
  return std::string(text);
}

static const std::string& key_of(const EntryList&, const Entry& e) { return e.key; }
static const std::string& key_of(const EntrySet& set, const Slot& e) { return set.key(e.recno); }

// The file's bytes handed to `out` in pieces of about a megabyte; the
// checksum is carried from piece to piece.
template <class Entries>
static void encode_entries(const std::string& key_text, char type, uint32_t table_count, const Entries& entries,
                           size_t count, size_t longest, const std::function<void(std::string_view)>& out) {
  constexpr size_t kPiece = 1 << 20;
  std::string buf;
  buf.reserve(kPiece + 0x10000 + 8);
  uint32_t crc = 0;
  auto hand_on = [&] {
    crc = crc32(buf, crc);
    out(buf);
    buf.clear();
  };
  buf.append(kMagic, sizeof kMagic);
  append_le16(buf, kFormatVersion);
  buf.push_back(type);
  buf.push_back('\0');
  append_le32(buf, table_count);
  append_le32(buf, static_cast<uint32_t>(count));
  append_le16(buf, static_cast<uint16_t>(std::min<size_t>(longest, 0xFFFF)));
  append_le16(buf, static_cast<uint16_t>(std::min<size_t>(key_text.size(), 0xFFFF)));
  buf.append(key_text, 0, 0xFFFF);
  for (const auto& e : entries) {
    const std::string& key = key_of(entries, e);
    size_t n = std::min<size_t>(key.size(), 0xFFFF);
    append_le16(buf, static_cast<uint16_t>(n));
    buf.append(key, 0, n);
    append_le32(buf, e.recno);
    if (buf.size() >= kPiece) hand_on();
  }
  crc = crc32(buf, crc);
  append_le32(buf, crc);
  out(buf);
}

std::string encode(const std::string& key_text, char type, uint32_t table_count, const EntryList& entries) {
  size_t longest = 0, total = kFixedSize + key_text.size() + kCrcSize;
  for (const auto& e : entries) {
    longest = std::max(longest, e.key.size());
    total += 6 + e.key.size();
  }
  std::string bytes;
  bytes.reserve(total);
  encode_entries(key_text, type, table_count, entries, entries.size(), longest,
                 [&bytes](std::string_view piece) { bytes.append(piece); });
  return bytes;
}

void encode_to(const std::string& key_text, char type, uint32_t table_count, const EntrySet& entries, size_t longest,
               const std::function<void(std::string_view)>& out) {
  encode_entries(key_text, type, table_count, entries, entries.size(), longest, out);
}

std::string encode(const std::string& key_text, char type, uint32_t table_count, const EntrySet& entries) {
  size_t longest = 0;
  for (const auto& e : entries) longest = std::max(longest, entries.key(e.recno).size());
  std::string bytes;
  encode_to(key_text, type, table_count, entries, longest, [&bytes](std::string_view piece) { bytes.append(piece); });
  return bytes;
}

void decode_each(std::string_view bytes, const std::string& file, const std::function<void(const Contents&)>& head,
                 const std::function<void(std::string_view key, uint32_t recno)>& each) {
  if (bytes.size() < kFixedSize + kCrcSize) throw damaged(file, "too short");
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (std::memcmp(p, kMagic, sizeof kMagic) != 0) throw damaged(file, "not an index file");
  if (dbf::get_le16(p + 8) != kFormatVersion) throw damaged(file, "format version");
  size_t body = bytes.size() - kCrcSize;
  if (crc32(bytes.substr(0, body)) != dbf::get_le32(p + body)) throw damaged(file, "checksum");
  Contents c;
  c.key_type = static_cast<char>(p[10]);
  if (c.key_type != 'C' && c.key_type != 'N' && c.key_type != 'D' && c.key_type != 'L')
    throw damaged(file, "key type");
  c.table_count = dbf::get_le32(p + 12);
  uint32_t n = dbf::get_le32(p + 16);
  size_t key_len = dbf::get_le16(p + 20);
  size_t text_len = dbf::get_le16(p + 22);
  if (n != c.table_count) throw damaged(file, "entry count");
  if (kFixedSize + text_len > body) throw damaged(file, "key text");
  c.key_text.assign(bytes.data() + kFixedSize, text_len);
  // Each entry takes at least 6 bytes: refuse counts the file cannot hold
  // before allocating anything.
  size_t pos = kFixedSize + text_len;
  if (static_cast<uint64_t>(n) * 6 > body - pos) throw damaged(file, "entries");
  head(c);
  std::vector<bool> seen(static_cast<size_t>(n) + 1, false);
  std::string_view last;
  uint32_t last_recno = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (pos + 2 > body) throw damaged(file, "entries");
    size_t klen = dbf::get_le16(p + pos);
    pos += 2;
    if (klen > key_len || pos + klen + 4 > body) throw damaged(file, "entry length");
    std::string_view key(bytes.data() + pos, klen);
    pos += klen;
    uint32_t recno = dbf::get_le32(p + pos);
    pos += 4;
    if (recno == 0 || recno > n || seen[recno]) throw damaged(file, "record number");
    seen[recno] = true;
    if (i > 0) {
      int order = last.compare(key);
      if (order > 0 || (order == 0 && last_recno >= recno)) throw damaged(file, "order");
    }
    last = key;
    last_recno = recno;
    each(key, recno);
  }
  if (pos != body) throw damaged(file, "trailing bytes");
}

Contents decode(std::string_view bytes, const std::string& file) {
  Contents c;
  decode_each(
      bytes, file,
      [&c](const Contents& head) {
        c = head;
        c.entries.reserve(head.table_count);
      },
      [&c](std::string_view key, uint32_t recno) { c.entries.push_back(Entry{std::string(key), recno}); });
  return c;
}

}  // namespace wp::db::idx

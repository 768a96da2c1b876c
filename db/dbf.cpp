/*
 * Translates between dBASE III table bytes and the fields and values in memory, without touching
 * the file itself. For reading, needed_prefix tells how much to load, parse_header checks it and
 * works out the field offsets, and decode_field or memo_block then take a pointer to one field's
 * text. For creating, normalize_fields must come before encode_header, which checks nothing. The
 * file names passed in serve only the error messages.
 */
#include "db/dbf.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/date.h"
#include "platform/errors.h"

namespace wp::db::dbf {
namespace {

FileError bad(const std::string& file, const std::string& what) {
  return FileError("Not a valid dBASE III table (" + what + ")", file, dos::InvalidData, false);
}

bool valid_type(char t) { return t == 'C' || t == 'N' || t == 'D' || t == 'L' || t == 'M'; }

// Width rules of dBASE III per type; empty when fine.
std::string width_problem(const FieldDef& f) {
  switch (f.type) {
    case 'C':
      if (f.width < 1 || f.width > kMaxCharWidth) return "character width";
      if (f.decimals != 0) return "decimals on a character field";
      return "";
    case 'N':
      if (f.width < 1 || f.width > kMaxNumWidth) return "numeric width";
      // Decimals need room for the point and one digit before it, so width 5 allows up to 3 and
      // widths 1 and 2 allow none.
      if (f.decimals < 0 || (f.decimals > 0 && f.decimals > f.width - 2)) return "numeric decimals";
      return "";
    case 'D': return f.width == kDateWidth ? "" : "date width";
    case 'L': return f.width == 1 ? "" : "logical width";
    case 'M': return f.width == kMemoWidth ? "" : "memo width";
    default: return "unknown field type";
  }
}

}  // namespace

bool Header::has_memo() const {
  for (const auto& f : fields)
    if (f.def.type == 'M') return true;
  return false;
}

std::vector<FieldDef> normalize_fields(const std::vector<FieldDef>& fields, const std::string& file) {
  if (fields.empty() || fields.size() > static_cast<size_t>(kMaxFields))
    throw FileError("Invalid table structure (field count)", file, dos::InvalidFunction, false);
  std::vector<FieldDef> out;
  for (FieldDef f : fields) {
    f.name = upper_ascii(f.name);
    f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
    // The widths of these types are fixed, so whatever the caller gave is replaced; only C and N
    // widths can fail the check below.
    if (f.type == 'D') f.width = kDateWidth;
    if (f.type == 'L') f.width = 1;
    if (f.type == 'M') f.width = kMemoWidth;
    if (f.type != 'N') f.decimals = 0;
    bool name_ok = !f.name.empty() && f.name.size() <= 10;
    for (char c : f.name)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) name_ok = false;
    if (!name_ok) throw FileError("Invalid field name \"" + f.name + "\"", file, dos::InvalidFunction, false);
    if (!valid_type(f.type) || !width_problem(f).empty())
      throw FileError("Invalid field definition " + f.name, file, dos::InvalidFunction, false);
    // Names are compared after upper-casing, so "Name" and "NAME" clash.
    for (const auto& g : out)
      if (g.name == f.name) throw FileError("Duplicate field name " + f.name, file, dos::InvalidFunction, false);
    out.push_back(f);
  }
  // Counting starts at 1 for the deletion flag; the limit below is what the header's two-byte
  // record size can hold.
  size_t rs = 1;
  for (const auto& f : out) rs += static_cast<size_t>(f.width);
  if (rs > 0xFFFF) throw FileError("Invalid table structure (record too long)", file, dos::InvalidFunction, false);
  return out;
}

std::string encode_header(const std::vector<FieldDef>& fields, uint32_t count, int year, int month,
                          int day) {
  bool memo = false;
  size_t rs = 1;
  for (const auto& f : fields) {
    memo = memo || f.type == 'M';
    rs += static_cast<size_t>(f.width);
  }
  // Two fields give 32 + 64 + 1 = 97 bytes, the last one the terminator.
  size_t hs = kPrefixSize + kDescriptorSize * fields.size() + 1;
  std::string out(hs, '\0');
  auto* p = reinterpret_cast<unsigned char*>(out.data());
  p[0] = memo ? kVersionMemo : kVersionPlain;
  // One byte covers 1900 to 2155; 2027 is stored as 127, and parse_header adds the 1900 back.
  p[1] = static_cast<unsigned char>(std::clamp(year - 1900, 0, 255));
  p[2] = static_cast<unsigned char>(month);
  p[3] = static_cast<unsigned char>(day);
  put_le32(p + 4, count);
  put_le16(p + 8, static_cast<uint16_t>(hs));
  put_le16(p + 10, static_cast<uint16_t>(rs));
  p[kCodePageOffset] = kCodePage437;
  for (size_t i = 0; i < fields.size(); ++i) {
    unsigned char* d = p + kPrefixSize + kDescriptorSize * i;
    // At most 10 bytes are copied into the zeroed buffer, so the 11th stays NUL and ends the name
    // for parse_header.
    std::memcpy(d, fields[i].name.data(), std::min<size_t>(fields[i].name.size(), 10));
    d[11] = static_cast<unsigned char>(fields[i].type);
    d[16] = static_cast<unsigned char>(fields[i].width);
    d[17] = static_cast<unsigned char>(fields[i].decimals);
  }
  p[hs - 1] = kHeaderEnd;
  return out;
}

// Meant for two steps: read 32 bytes, ask here, then load that many. A smaller size in the header
// is raised to 32 and left for parse_header to reject.
size_t needed_prefix(std::string_view first32) {
  if (first32.size() < kPrefixSize) return kPrefixSize;
  return std::max<size_t>(kPrefixSize, get_le16(reinterpret_cast<const unsigned char*>(first32.data()) + 8));
}

Header parse_header(std::string_view bytes, uint64_t file_length, const std::string& file) {
  if (file_length < kPrefixSize + 1 || bytes.size() < kPrefixSize) throw bad(file, "file too short");
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  Header h;
  h.version = p[0];
  if (h.version != kVersionPlain && h.version != kVersionMemo) throw bad(file, "version byte");
  h.year = 1900 + p[1];
  h.month = p[2];
  h.day = p[3];
  h.count = get_le32(p + 4);
  h.header_size = get_le16(p + 8);
  h.record_size = get_le16(p + 10);
  if (h.header_size < kPrefixSize + kDescriptorSize + 1) throw bad(file, "header size");
  if (h.header_size > file_length) throw bad(file, "header longer than the file");
  if (bytes.size() < h.header_size) throw bad(file, "header incomplete");
  // Descriptors run until the 0Dh terminator, which must lie inside the header.
  size_t pos = kPrefixSize;
  size_t offset = 1;
  while (true) {
    if (pos >= h.header_size) throw bad(file, "no end of field descriptors");
    if (p[pos] == kHeaderEnd) break;
    // The extra 1 keeps room for the terminator, so a header that would end right behind a
    // descriptor is refused.
    if (pos + kDescriptorSize + 1 > h.header_size) throw bad(file, "header size does not fit the fields");
    const unsigned char* d = p + pos;
    Field f;
    size_t n = 0;
    while (n < 11 && d[n] != 0) ++n;
    if (n == 0 || n > 10) throw bad(file, "field name");
    f.def.name = upper_ascii(std::string_view(reinterpret_cast<const char*>(d), n));
    f.def.type = static_cast<char>(std::toupper(d[11]));
    f.def.width = d[16];
    f.def.decimals = f.def.type == 'N' ? d[17] : 0;
    if (!valid_type(f.def.type)) throw bad(file, "unknown field type in " + f.def.name);
    std::string w = width_problem(f.def);
    if (!w.empty()) throw bad(file, w + " of " + f.def.name);
    f.offset = offset;
    offset += static_cast<size_t>(f.def.width);
    h.fields.push_back(std::move(f));
    if (h.fields.size() > static_cast<size_t>(kMaxFields)) throw bad(file, "too many fields");
    pos += kDescriptorSize;
  }
  if (h.fields.empty()) throw bad(file, "no fields");
  // The running offset has become the record size: widths 20, 8 and 8 give offsets 1, 21 and 29
  // and end at 37.
  if (offset != h.record_size) throw bad(file, "record size differs from the field widths");
  if (h.has_memo() && h.version != kVersionMemo) throw bad(file, "memo field in a table without memo file");
  // Widened to 64 bits first, as a large count times the record size can pass 32 bits. Bytes
  // beyond the last record, such as the end mark, are allowed.
  uint64_t need = static_cast<uint64_t>(h.header_size) + static_cast<uint64_t>(h.count) * h.record_size;
  if (need > file_length) throw bad(file, "record count does not fit the file length");
  return h;
}

// Writes exactly f.width bytes with no terminator, so out may point straight into a record. The
// type is checked before the first byte is written, so a mismatch leaves the record as it was.
void encode_field(const FieldDef& f, const Value& v, char* out, const std::string& file) {
  const size_t w = static_cast<size_t>(f.width);
  auto mismatch = [&]() {
    return FileError("Data type mismatch in field " + f.name, file, dos::InvalidFunction, false);
  };
  switch (f.type) {
    case 'C': {
      if (!v.is_char()) throw mismatch();
      // Cut or padded with blanks to the width.
      const size_t k = std::min(v.str.size(), w);
      std::memcpy(out, v.str.data(), k);
      std::memset(out + k, ' ', w - k);
      return;
    }
    case 'N': {
      if (!v.is_num()) throw mismatch();
      // Infinity and NaN have no decimal text and are stored as asterisks, which damaged_value
      // later reports and decode_field reads as 0.
      std::string s = std::isfinite(v.num) ? str_num(v.num, f.width, f.decimals) : std::string(w, '*');
      std::memcpy(out, s.data(), w);
      return;
    }
    case 'D': {
      if (!v.is_date()) throw mismatch();
      std::string s = date::dtos(v.date);
      std::memcpy(out, pad_right(s, w).data(), w);
      return;
    }
    case 'L':
      if (!v.is_logical()) throw mismatch();
      out[0] = v.log ? 'T' : 'F';
      return;
    case 'M': {
      if (!v.is_num()) throw mismatch();
      auto block = static_cast<long long>(v.num);
      // Block 37 becomes eight blanks and "37"; zero or less becomes all blanks, which memo_block
      // reads back as 0.
      std::string s = block <= 0 ? std::string(w, ' ') : std::to_string(block);
      if (s.size() < w) s.insert(0, w - s.size(), ' ');
      std::memcpy(out, s.data(), w);
      return;
    }
    default: throw mismatch();
  }
}

bool damaged_value(const FieldDef& f, const char* raw) {
  std::string text;
  for (char c : std::string_view(raw, static_cast<size_t>(f.width)))
    if (c != ' ' && c != '\0') text.push_back(c);
  if (text.empty()) return false;
  if (f.type == 'D') return text != "00000000" && date::stod(std::string_view(raw, 8)) == 0;
  if (f.type == 'N') {
    char* end = nullptr;
    double d = std::strtod(text.c_str(), &end);
    // strtod must use up the whole text: it stops at the A of "12A4", so that is damage, though
    // decode_field takes the 12 from it.
    return end != text.c_str() + text.size() || !std::isfinite(d);
  }
  return false;
}

Value decode_field(const FieldDef& f, const char* raw) {
  const size_t w = static_cast<size_t>(f.width);
  switch (f.type) {
    case 'C': return Value::C(std::string(raw, w));
    case 'N': {
      char buf[kMaxNumWidth + 1];
      size_t n = 0;
      for (size_t i = 0; i < w && n < kMaxNumWidth; ++i)
        if (raw[i] != ' ') buf[n++] = raw[i];
      buf[n] = 0;
      char* end = nullptr;
      double d = n ? std::strtod(buf, &end) : 0.0;
      if (!std::isfinite(d)) d = 0;
      return Value::N(d);
    }
    case 'D': return Value::D(date::stod(std::string_view(raw, w)));
    case 'L': {
      char c = raw[0];
      return Value::L(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    default: return Value::C(std::string(raw, w));
  }
}

// Digits may stand anywhere in the field but in one run: "37" with blanks on either side gives 37,
// while "3 7" gives -1. Ten digits can exceed 32 bits, so check the range before passing the
// result to MemoFile::read.
long long memo_block(const char* raw) {
  long long n = 0;
  bool digits = false, done = false;
  for (int i = 0; i < kMemoWidth; ++i) {
    char c = raw[i];
    if (c == ' ' || c == '\0') {
      if (digits) done = true;
      continue;
    }
    if (c < '0' || c > '9' || done) return -1;
    digits = true;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The live flag is itself a blank, so one fill serves for the flag and the fields; memo_block and
// a numeric decode_field read such fields as 0.
std::string blank_record(const Header& h) { return std::string(h.record_size, ' '); }

}  // namespace wp::db::dbf

// Settings files (.MEM) in the dBASE III memory-variable layout.
//
// The file is a sequence of variables, each a 32-byte header followed by
// its data, and ends with one byte 1Ah:
//
//   offset  size  header field
//    0      11    name, ASCII upper case, NUL-terminated and NUL-padded
//                 (so at most 10 characters)
//   11       1    type: 'C', 'N', 'D' or 'L' with the high bit set
//                 (C3h, CEh, C4h, CCh)
//   12       4    reserved (dBASE leaves a memory address here; written 0)
//   16       1    length
//   17       1    decimals
//   18      14    reserved (written 0)
//
//   type  data                                   length / decimals bytes
//   C     the text (code page 437) and a NUL     text length + 1, low byte
//                                                in length, high byte in
//                                                decimals (texts of 255
//                                                bytes and more)
//   N     IEEE-754 double, 8 bytes, little       display width / decimals:
//         endian                                 10 + (decimals ? decimals
//                                                + 1 : 0), and the decimals
//                                                the value needs to show
//                                                unchanged (0 to 9): 6.5 is
//                                                12 / 1, 5 is 10 / 0
//   D     IEEE-754 double, 8 bytes, little       8 / 0
//         endian, holding the julian day
//         number; 0 is the empty date
//   L     1 byte: 1 true, 0 false                1 / 0
//
// The size of N, D and L data follows from the type; the length byte
// counts only for C.  Reading accepts the plain type letters as well,
// ignores the reserved bytes and whatever follows a name's NUL, takes a
// logical byte of T/t/Y/y as true and F/f/N/n as false (as some writers
// store it), and accepts a file that ends right after a complete variable
// without the 1Ah.  Anything else that does not fit (a header or data cut
// short, an unknown type byte, a name without its NUL or empty, a number
// that is not finite, a date that is no calendar day, an empty file) makes
// the whole file damaged: nothing of it is returned.
#include "db/memfile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/date.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace wp::mem {

namespace {

constexpr size_t kHeaderSize = 32;
constexpr size_t kNameField = 11;
constexpr size_t kMaxName = 10;
constexpr uint8_t kEndOfFile = 0x1A;
constexpr uint8_t kHighBit = 0x80;
constexpr size_t kTypeOffset = 11;
constexpr size_t kLengthOffset = 16;
constexpr size_t kDecimalsOffset = 17;
constexpr size_t kMaxText = 0xFFFF - 1;  // the NUL must fit the 16-bit length too

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

void put_double(std::string& out, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

double get_double(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(p[i]) << (8 * i);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Decimals needed to show n unchanged, at most 9.
int decimals_of(double n) {
  if (std::fabs(n) >= 1e15) return 0;
  char buf[64];
  for (int d = 0; d < 9; ++d) {
    std::snprintf(buf, sizeof buf, "%.*f", d, n);
    if (std::strtod(buf, nullptr) == n) return d;
  }
  return 9;
}

std::string encode_name(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '\0' || static_cast<uint8_t>(c) <= ' ')
      throw std::invalid_argument("variable name \"" + name + "\" is not a name");
    if (out.size() < kMaxName) out.push_back(ascii_upper(c));  // 10 significant characters
  }
  if (out.empty()) throw std::invalid_argument("empty variable name");
  return out;
}

void put_header(std::string& out, const std::string& name, char type, size_t length,
                size_t decimals) {
  size_t at = out.size();
  out.append(kHeaderSize, '\0');
  std::memcpy(&out[at], name.data(), name.size());
  out[at + kTypeOffset] = static_cast<char>(static_cast<uint8_t>(type) | kHighBit);
  out[at + kLengthOffset] = static_cast<char>(length);
  out[at + kDecimalsOffset] = static_cast<char>(decimals);
}

}  // namespace

bool name_matches(std::string_view name, std::string_view pattern) {
  // Iterative wildcard match with one backtrack point for the last "*".
  size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || ascii_upper(pattern[p]) == ascii_upper(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string encode(const std::vector<Var>& vars) {
  std::string out;
  for (const Var& v : vars) {
    std::string name = encode_name(v.name);
    const Value& val = v.value;
    switch (val.type) {
      case Value::Type::Char: {
        if (val.str.size() > kMaxText)
          throw std::invalid_argument("text of " + name + " is too long for a settings file");
        if (val.str.find('\0') != std::string::npos)
          throw std::invalid_argument("text of " + name + " holds a NUL");
        size_t len = val.str.size() + 1;
        put_header(out, name, 'C', len & 0xFF, len >> 8);
        out += val.str;
        out.push_back('\0');
        break;
      }
      case Value::Type::Num: {
        if (!std::isfinite(val.num))
          throw std::invalid_argument("number " + name + " is not finite");
        int dec = decimals_of(val.num);
        put_header(out, name, 'N', 10 + (dec ? dec + 1 : 0), static_cast<size_t>(dec));
        put_double(out, val.num);
        break;
      }
      case Value::Type::Date:
        put_header(out, name, 'D', 8, 0);
        put_double(out, val.date > 0 ? static_cast<double>(val.date) : 0.0);
        break;
      case Value::Type::Logical:
      case Value::Type::Nil:  // declared without a value: holds false
        put_header(out, name, 'L', 1, 0);
        out.push_back(val.log && val.is_logical() ? 1 : 0);
        break;
    }
  }
  out.push_back(static_cast<char>(kEndOfFile));
  return out;
}

std::vector<Var> decode(std::string_view bytes, const std::string& name_for_errors) {
  auto damaged = [&](size_t index, const std::string& what) {
    return FileError("Damaged settings file (variable " + std::to_string(index + 1) + ": " + what +
                         ")",
                     name_for_errors, dos::InvalidData, /*can_retry=*/false, /*can_default=*/true);
  };
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  if (size == 0)
    throw FileError("Damaged settings file (empty)", name_for_errors, dos::InvalidData, false, true);

  std::vector<Var> vars;
  size_t pos = 0;
  while (pos < size && b[pos] != kEndOfFile) {
    size_t index = vars.size();
    if (size - pos < kHeaderSize) throw damaged(index, "header cut short");
    const uint8_t* h = b + pos;

    size_t name_len = 0;
    while (name_len < kNameField && h[name_len] != 0) ++name_len;
    if (name_len == kNameField) throw damaged(index, "name not terminated");
    if (name_len == 0) throw damaged(index, "empty name");
    Var var;
    for (size_t i = 0; i < name_len; ++i) {
      if (h[i] <= ' ' || h[i] >= 0x7F) throw damaged(index, "name holds a control character");
      var.name.push_back(ascii_upper(static_cast<char>(h[i])));
    }

    uint8_t type = h[kTypeOffset] & static_cast<uint8_t>(~kHighBit);
    size_t length = h[kLengthOffset];
    size_t decimals = h[kDecimalsOffset];
    pos += kHeaderSize;
    size_t left = size - pos;
    const uint8_t* d = b + pos;
    char type_text[8];
    std::snprintf(type_text, sizeof type_text, "%02Xh", h[kTypeOffset]);

    switch (type) {
      case 'C': {
        size_t len = length | (decimals << 8);
        if (len > left) throw damaged(index, var.name + ": text runs past the end of the file");
        const char* text = reinterpret_cast<const char*>(d);
        const void* nul = std::memchr(text, 0, len);
        size_t text_len = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : len;
        var.value = Value::C(std::string(text, text_len));
        pos += len;
        break;
      }
      case 'N': {
        if (left < 8) throw damaged(index, var.name + ": number cut short");
        double n = get_double(d);
        if (!std::isfinite(n)) throw damaged(index, var.name + ": number is not finite");
        var.value = Value::N(n);
        pos += 8;
        break;
      }
      case 'D': {
        if (left < 8) throw damaged(index, var.name + ": date cut short");
        double jd = get_double(d);
        bool ok = jd == 0 || (jd == std::floor(jd) && jd >= date::from_ymd(1, 1, 1) &&
                              jd <= date::from_ymd(9999, 12, 31));
        if (!ok) throw damaged(index, var.name + ": date is no calendar day");
        var.value = Value::D(static_cast<int32_t>(jd));
        pos += 8;
        break;
      }
      case 'L': {
        if (left < 1) throw damaged(index, var.name + ": logical cut short");
        switch (d[0]) {
          case 1: case 'T': case 't': case 'Y': case 'y': var.value = Value::L(true); break;
          case 0: case 'F': case 'f': case 'N': case 'n': var.value = Value::L(false); break;
          default: throw damaged(index, var.name + ": logical byte is neither true nor false");
        }
        pos += 1;
        break;
      }
      default:
        throw damaged(index, var.name + ": unknown type byte " + type_text);
    }
    vars.push_back(std::move(var));
  }
  return vars;
}

std::vector<Var> read(const std::string& path) { return decode(fs::read_all(path), path); }

void write(const std::string& path, const std::vector<Var>& vars) {
  std::string bytes;
  try {
    bytes = encode(vars);
  } catch (const std::invalid_argument& e) {
    throw FileError(std::string("Cannot write settings file (") + e.what() + ")", path,
                    dos::InvalidData, false, false);
  }
  fs::write_atomic(path, bytes);
}

}  // namespace wp::mem

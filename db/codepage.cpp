/*
 * Converts foreign text to code page 437 by way of iconv and UTF-32, then folds the characters to
 * what that code page can show. A language-driver byte gives a charset name, Converter::make opens
 * an iconv descriptor for it, and to_cp437 does the work. The descriptor holds conversion state,
 * so calls on one Converter must not overlap. typed_lines converts only text that utf8_kind finds
 * to be UTF-8.
 */
#include "db/codepage.h"

#include <iconv.h>

#include <cerrno>

#include "platform/cp437.h"

namespace wp::db::codepage {
namespace {

struct Mark {
  uint8_t mark;
  const char* charset;  // nullptr: code page 437
};

// The published table of dBASE language-driver bytes.
constexpr Mark kMarks[] = {
    {0x01, nullptr},     {0x02, "CP850"},   {0x03, "CP1252"},  {0x04, "MACINTOSH"},
    {0x08, "CP865"},     {0x09, nullptr},   {0x0A, "CP850"},   {0x0B, nullptr},
    {0x0D, nullptr},     {0x0E, "CP850"},   {0x0F, nullptr},   {0x10, "CP850"},
    {0x11, nullptr},     {0x12, "CP850"},   {0x13, "CP932"},   {0x14, "CP850"},
    {0x15, nullptr},     {0x16, "CP850"},   {0x17, "CP865"},   {0x18, nullptr},
    {0x19, nullptr},     {0x1A, "CP850"},   {0x1B, nullptr},   {0x1C, "CP863"},
    {0x1D, "CP850"},     {0x1F, "CP852"},   {0x22, "CP852"},   {0x23, "CP852"},
    {0x24, "CP860"},     {0x25, "CP850"},   {0x26, "CP866"},   {0x37, "CP850"},
    {0x40, "CP852"},     {0x4D, "GBK"},     {0x4E, "CP949"},   {0x4F, "BIG5"},
    {0x50, "CP874"},     {0x57, "CP1252"},  {0x58, "CP1252"},  {0x59, "CP1252"},
    {0x64, "CP852"},     {0x65, "CP866"},   {0x66, "CP865"},   {0x67, "CP861"},
    {0x6A, "CP737"},     {0x6B, "CP857"},   {0x78, "BIG5"},    {0x79, "CP949"},
    {0x7A, "GBK"},       {0x7B, "CP932"},   {0x7C, "CP874"},   {0x7D, "CP1255"},
    {0x7E, "CP1256"},    {0x96, "MAC-CYRILLIC"}, {0x97, "MAC-CENTRALEUROPE"}, {0x98, "MACGREEK"},
    {0xC8, "CP1250"},    {0xC9, "CP1251"},  {0xCA, "CP1254"},  {0xCB, "CP1253"},
};

}  // namespace

std::optional<std::string> charset_of(uint8_t mark) {
  for (const auto& m : kMarks)
    if (m.mark == mark) return m.charset ? std::optional<std::string>(m.charset) : std::nullopt;
  // An unlisted byte such as 0x05 gives the same empty result as a listed code page 437 mark such
  // as 0x01, so callers cannot tell the two apart.
  return std::nullopt;
}

// next_utf8 moves i past the sequence it accepts, which is the loop's only step for bytes above
// 127. One bad byte decides the result even after valid sequences: C3 A9 gives 1, but C3 A9 82
// gives -1.
int utf8_kind(std::string_view s) {
  int kind = 0;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // An over-long two-byte lead (C0, C1) is no UTF-8 either.
    if (c == 0xC0 || c == 0xC1 || !wp::cp437::next_utf8(s, i)) return -1;
    kind = 1;
  }
  return kind;
}

std::unique_ptr<Converter> Converter::make(const std::string& charset) {
  // The target names its byte order, so iconv writes no byte order mark and to_cp437 can assemble
  // the characters the same way on any host.
  iconv_t cd = ::iconv_open("UTF-32LE", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  std::unique_ptr<Converter> c(new Converter);
  c->charset_ = charset;
  c->cd_ = cd;
  return c;
}

Converter::~Converter() {
  if (cd_) ::iconv_close(static_cast<iconv_t>(cd_));
}

std::string Converter::to_cp437(std::string_view text) const {
  iconv_t cd = static_cast<iconv_t>(cd_);
  ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  out.reserve(text.size());
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char buf[1024];
  // The characters are gathered and composed before they are folded, so
  // that a letter written as a base and a combining mark becomes the
  // code page's letter where it has one.
  std::u32string pending;
  auto flush = [&] {
    for (char32_t u : cp437::composed(pending)) {
      if (u < 0x20 || u == 0x7F) {
        out += static_cast<char>(u);
        continue;
      }
      if (cp437::is_mark(u)) continue;
      std::string t = cp437::nearest_text(u);
      out += t.empty() ? "?" : t;
    }
    pending.clear();
  };
  auto take = [&](const char* p, size_t n) {
    for (size_t i = 0; i + 4 <= n; i += 4) {
      auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(p[i + k])); };
      pending += b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
    }
  };
  while (in_left > 0) {
    char* o = buf;
    size_t o_left = sizeof buf;
    size_t rc = ::iconv(cd, &in, &in_left, &o, &o_left);
    take(buf, sizeof buf - o_left);
    if (rc != static_cast<size_t>(-1)) continue;
    // The buffer holds 256 characters; when it fills, iconv has already moved in and in_left, so
    // the next round goes on from there.
    if (errno == E2BIG) continue;
    if (errno == EINVAL) break;  // cut short at the end
    // Not valid in the character set: the byte as it stands.
    flush();
    // The byte skips the folding, so the characters before it had to be flushed first to keep the
    // order.
    out += *in;
    ++in;
    --in_left;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  flush();
  return out;
}

std::vector<std::string> typed_lines(std::string_view bytes) {
  std::string text(bytes);
  if (utf8_kind(bytes) == 1) {
    if (auto utf8 = Converter::make("UTF-8")) text = utf8->to_cp437(bytes);
  }
  std::vector<std::string> lines;
  size_t start = 0;
  // Empty lines are kept: "a\n\nb\n" gives "a", "" and "b", and empty input gives no line.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    for (char& c : line)
      if (c == '\t' || c == '\r' || c == '\f') c = ' ';
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace wp::db::codepage

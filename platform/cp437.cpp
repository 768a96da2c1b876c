/*
 * Converts between the bytes of code page 437, Unicode code points and UTF-8, and changes case
 * within the code page. One table gives the code point of each byte, and the reverse map is built
 * from it on first use. Exact conversion reports a character the page lacks; the nearest_
 * functions instead decompose it and look for a plain letter or sign. Text in a plain std::string
 * may be in either encoding here, so a caller must know which one it holds.
 */
#include "platform/cp437.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <unordered_map>

namespace wp::cp437 {
namespace {

// Indexed by the byte. The reverse map is made from these entries, so a change here alters both
// directions.
constexpr std::array<char32_t, 256> kTable = {
    // 0x00..0x1f: the PC screen glyphs of the control codes
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20..0x7e: ASCII
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    // 0x80..0xff
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Built once, on the first call, and not freed, so it stays usable while static objects are
// destroyed at exit. The two entries added after the loop work one way: a Greek beta becomes 0xE1,
// which to_unicode turns into U+00DF and not back into the beta.
const std::unordered_map<char32_t, uint8_t>& reverse() {
  static const auto* map = [] {
    auto* m = new std::unordered_map<char32_t, uint8_t>;
    // Typed text only ever needs 32..255; the control-code glyphs are left
    // out so that typing e.g. a bullet does not become a control code.
    for (int c = 255; c >= 32; --c) (*m)[kTable[c]] = static_cast<uint8_t>(c);
    (*m)[0x03B2] = 0xE1;  // Greek beta is drawn as the sharp s glyph
    (*m)[0x2211] = 0xE4;  // n-ary sum as Sigma
    return m;
  }();
  return *map;
}

// Case pairs among the accented letters of the code page.
constexpr std::array<std::pair<uint8_t, uint8_t>, 7> kCasePairs = {{
    {0x87, 0x80},  // c cedilla
    {0x81, 0x9A},  // u umlaut
    {0x82, 0x90},  // e acute
    {0x84, 0x8E},  // a umlaut
    {0x86, 0x8F},  // a ring
    {0x91, 0x92},  // ae
    {0x94, 0x99},  // o umlaut
}};

}  // namespace

char32_t to_unicode(uint8_t c) { return kTable[c]; }

// Below 0x80 the code point is its own byte, without a look in the map. Control codes and DEL have
// no byte here, although the glyph U+2302 does give 0x7F.
std::optional<uint8_t> from_unicode(char32_t u) {
  if (u < 0x80) {
    if (u < 0x20 || u == 0x7f) return std::nullopt;
    return static_cast<uint8_t>(u);
  }
  const auto& m = reverse();
  auto it = m.find(u);
  if (it == m.end()) return std::nullopt;
  return it->second;
}

namespace {

// Typographic punctuation has no decomposition of its own.
struct Plain {
  char32_t u;
  // Plain ASCII, and it may be longer than one character, as for the ellipsis or the OE ligature.
  const char* text;
};
constexpr Plain kPunctuation[] = {
    {0x2018, "'"},  {0x2019, "'"},  {0x201A, "'"},  {0x201B, "'"},  {0x2032, "'"},  {0x02BC, "'"},
    {0x201C, "\""}, {0x201D, "\""}, {0x201E, "\""}, {0x201F, "\""}, {0x2033, "\""}, {0x2010, "-"},
    {0x2011, "-"},  {0x2012, "-"},  {0x2013, "-"},  {0x2014, "-"},  {0x2015, "-"},  {0x2212, "-"},
    {0x2026, "..."}, {0x2039, "<"}, {0x203A, ">"},  {0x2002, " "},  {0x2003, " "},  {0x2009, " "},
    {0x202F, " "},
};
// Letters with a stroke or of their own, which Unicode does not decompose.
constexpr Plain kLetters[] = {
    {0x00D0, "D"}, {0x00F0, "d"}, {0x0110, "D"}, {0x0111, "d"}, {0x0126, "H"}, {0x0127, "h"},
    {0x0131, "i"}, {0x0141, "L"}, {0x0142, "l"}, {0x00D8, "O"}, {0x00F8, "o"}, {0x0166, "T"},
    {0x0167, "t"}, {0x0152, "OE"}, {0x0153, "oe"}, {0x0180, "b"}, {0x0197, "I"}, {0x0268, "i"},
};

const char* plain_of(const Plain* table, size_t n, char32_t u) {
  for (size_t i = 0; i < n; ++i)
    if (table[i].u == u) return table[i].text;
  return nullptr;
}

// One letter with its marks: the letter composed with as many of the marks
// as give a letter of the code page (the marks nearest the letter first:
// ầ is â, not à), else the letter alone.
std::string nearest_cluster(char32_t base, const std::u32string& marks) {
  // Four marks at most are tried, which bounds the search to 15 sets; marks beyond the fourth are
  // dropped.
  const size_t n = std::min<size_t>(marks.size(), 4);
  // Larger sets come first. Within one size the mask counts up, so with two marks the order is
  // both, the nearest one, then the other.
  for (size_t want = n; want > 0; --want)
    for (unsigned mask = 1; mask < (1u << n); ++mask) {
      if (static_cast<size_t>(__builtin_popcount(mask)) != want) continue;
      std::u32string try_it(1, base);
      for (size_t i = 0; i < n; ++i)
        if (mask & (1u << i)) try_it += marks[i];
      // A single code point means that the letter took all the marks tried; a longer result has a
      // mark left over and is passed by.
      std::u32string c = composed(try_it);
      if (c.size() == 1)
        if (auto b = from_unicode(c[0])) return std::string(1, static_cast<char>(*b));
    }
  // No set of marks gave a letter of the page: z with a caron becomes a bare z. An empty result
  // tells nearest_text that there is no plain form.
  if (auto b = from_unicode(base)) return std::string(1, static_cast<char>(*b));
  if (const char* p = plain_of(kLetters, std::size(kLetters), base)) return p;
  return "";
}

}  // namespace

// The range is tested before the cast to the signed type that utf8proc takes. Spacing and
// enclosing marks count as well as the nonspacing ones.
bool is_mark(char32_t u) {
  if (u > 0x10FFFF) return false;
  auto c = utf8proc_category(static_cast<utf8proc_int32_t>(u));
  return c == UTF8PROC_CATEGORY_MN || c == UTF8PROC_CATEGORY_MC || c == UTF8PROC_CATEGORY_ME;
}

// Puts letters and their combining marks together where Unicode has one code point for them: e and
// U+0301 become U+00E9. Text that cannot be composed comes back unchanged, so the caller gets no
// sign of a failure.
std::u32string composed(std::u32string_view text) {
  // Below U+0300 (where the combining marks begin) every text is composed
  // already.
  if (std::all_of(text.begin(), text.end(), [](char32_t u) { return u < 0x300; })) return std::u32string(text);
  std::string utf8;
  for (char32_t u : text) {
    // Surrogates and values past U+10FFFF have no UTF-8 form to hand to utf8proc.
    if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return std::u32string(text);
    append_utf8(utf8, u);
  }
  utf8proc_uint8_t* out = nullptr;
  // utf8proc allocates the result, which has to be released with free().
  utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                                    static_cast<utf8proc_ssize_t>(utf8.size()), &out,
                                    static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_STABLE));
  if (n < 0 || !out) return std::u32string(text);
  std::string_view done(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
  std::u32string result;
  for (size_t i = 0; i < done.size();) {
    auto u = next_utf8(done, i);
    if (!u) break;
    result += *u;
  }
  // The view named done points into this buffer, so it is released after the last code point is
  // read.
  std::free(out);
  return result;
}

// One malformed sequence refuses the whole text; nothing is composed from the part before it.
std::optional<std::u32string> composed_utf8(std::string_view utf8) {
  std::u32string points;
  for (size_t i = 0; i < utf8.size();) {
    auto u = next_utf8(utf8, i);
    if (!u) return std::nullopt;
    points += *u;
  }
  return composed(points);
}

// The result is in code page bytes, not UTF-8, and may be several characters: the trade mark sign
// gives TM. Empty means that there is no plain form. The exact byte is tried first, then the
// punctuation table, and decomposition last.
std::string nearest_text(char32_t u) {
  if (auto b = from_unicode(u)) return std::string(1, static_cast<char>(*b));
  if (const char* p = plain_of(kPunctuation, std::size(kPunctuation), u)) return p;
  if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF) || u < 0x20) return "";
  // The canonical and compatibility decomposition, then each letter with
  // its marks folded.
  utf8proc_int32_t buf[32];
  int boundclass = 0;
  utf8proc_ssize_t n = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(u), buf, 32,
                                               static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT),
                                               &boundclass);
  // A negative count is an error, and a count above 32 means that the buffer was too small and its
  // contents cannot be used.
  if (n <= 0 || n > 32) return "";
  std::string out;
  // Each round takes one base character and the marks that follow it.
  for (utf8proc_ssize_t i = 0; i < n;) {
    char32_t base = static_cast<char32_t>(buf[i++]);
    std::u32string marks;
    while (i < n && is_mark(static_cast<char32_t>(buf[i]))) marks += static_cast<char32_t>(buf[i++]);
    if (is_mark(base)) continue;  // a mark with no letter before it
    std::string part;
    // A character that decomposes to itself has no parts to fold, so the table of letters decides:
    // U+0142 gives l.
    if (n == 1 && marks.empty() && base == u) {
      // No decomposition: only the letters of their own have a plain form.
      const char* p = plain_of(kLetters, std::size(kLetters), base);
      return p ? p : "";
    }
    // The parts of a decomposition may be punctuation themselves: a triple prime comes apart into
    // three primes, each of which gives an apostrophe.
    if (const char* p = plain_of(kPunctuation, std::size(kPunctuation), base)) part = p;
    else part = nearest_cluster(base, marks);
    // One part without a plain form refuses the whole, so no half result is returned. The sign for
    // one third is refused because of the fraction slash between its digits.
    if (part.empty()) return "";
    out += part;
  }
  return out;
}

// Answers just for a character that has to be changed to fit one byte. One the page already has
// gives nothing, and so does one whose plain form is longer, such as the ellipsis. Punctuation
// counts too: U+2019 gives an apostrophe.
std::optional<uint8_t> nearest_letter(char32_t u) {
  if (from_unicode(u)) return std::nullopt;
  std::string t = nearest_text(u);
  if (t.size() != 1) return std::nullopt;
  return static_cast<uint8_t>(t[0]);
}

// The exact byte must be asked for first, as nearest_letter refuses a character that has one.
std::optional<uint8_t> from_unicode_or_nearest(char32_t u) {
  if (auto b = from_unicode(u)) return b;
  return nearest_letter(u);
}

// Does not test for surrogates or values past U+10FFFF; that is left to the caller, as composed()
// does. U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
void append_utf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else if (u < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (u >> 18)));
    out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

// Every byte goes through the table, control codes included, so a line feed becomes the glyph
// U+25D9. A caller that wants to keep line ends has to split the text first.
std::string to_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) append_utf8(out, kTable[c]);
  return out;
}

// Moves i past the sequence on success and leaves it in place on failure, so a caller must stop or
// step on by itself. C3 A9 gives 3 << 6 | 0x29 = 0xE9 and moves i by 2.
std::optional<char32_t> next_utf8(std::string_view s, size_t& i) {
  if (i >= s.size()) return std::nullopt;
  unsigned char c = static_cast<unsigned char>(s[i]);
  char32_t u;
  size_t extra;
  if (c < 0x80) { u = c; extra = 0; }
  else if ((c & 0xE0) == 0xC0) { u = c & 0x1F; extra = 1; }
  else if ((c & 0xF0) == 0xE0) { u = c & 0x0F; extra = 2; }
  else if ((c & 0xF8) == 0xF0) { u = c & 0x07; extra = 3; }
  else return std::nullopt;
  // The last continuation byte must lie within the text; a sequence cut off at the end is refused
  // before anything past it is read.
  if (i + extra >= s.size() && extra > 0) return std::nullopt;
  for (size_t k = 1; k <= extra; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return std::nullopt;
    u = (u << 6) | (cc & 0x3F);
  }
  // The shortest form only, and only scalar values.
  static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  // C0 80 would decode to 0, which is below the least value for two bytes, and is refused.
  if (u < kLeast[extra] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return std::nullopt;
  i += 1 + extra;
  return u;
}

// All or nothing: a malformed sequence or a character the page lacks refuses the whole text, with
// no nearest letter put in its place.
std::optional<std::string> from_utf8(std::string_view s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    auto u = next_utf8(s, i);
    if (!u) return std::nullopt;
    // Kept as they are, since from_unicode refuses codes below 0x20; other control codes make the
    // text fail.
    if (*u == '\n' || *u == '\r' || *u == '\t') { out.push_back(static_cast<char>(*u)); continue; }
    auto b = from_unicode(*u);
    if (!b) return std::nullopt;
    out.push_back(static_cast<char>(*b));
  }
  return out;
}

namespace {

// Both case maps as 256-byte tables, made once from the rules: ASCII
// letters, the accented pairs of the code page, and n tilde.
struct CaseTables {
  std::array<uint8_t, 256> up{}, low{};
  CaseTables() {
    // Each byte starts as its own partner, so signs, digits and letters without a pair, such as a
    // with a grave accent, pass through unchanged.
    for (int i = 0; i < 256; ++i) up[i] = low[i] = static_cast<uint8_t>(i);
    for (int c = 'a'; c <= 'z'; ++c) {
      up[c] = static_cast<uint8_t>(c - 32);
      low[c - 32] = static_cast<uint8_t>(c);
    }
    for (auto [lo, u] : kCasePairs) {
      up[lo] = u;
      low[u] = lo;
    }
    up[0xA4] = 0xA5;  // n tilde
    low[0xA5] = 0xA4;
  }
};
// Made on the first call, so static initialisers elsewhere can use it whatever the order they run
// in.
const CaseTables& case_tables() {
  static const CaseTables t;
  return t;
}

}  // namespace

uint8_t upper(uint8_t c) { return case_tables().up[c]; }

uint8_t lower(uint8_t c) { return case_tables().low[c]; }

void upper_in_place(std::string& s) {
  const auto& up = case_tables().up;
  // The cast to unsigned matters: where char is signed, a byte from 0x80 up would index before the
  // table.
  for (auto& c : s) c = static_cast<char>(up[static_cast<uint8_t>(c)]);
}

void lower_in_place(std::string& s) {
  const auto& low = case_tables().low;
  for (auto& c : s) c = static_cast<char>(low[static_cast<uint8_t>(c)]);
}

std::string upper(std::string_view s) {
  std::string out(s);
  upper_in_place(out);
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  lower_in_place(out);
  return out;
}

// Takes a code page byte, not a code point. The gap from 0x9B to 0x9F holds currency signs; the
// Greek letters from 0xE0 up, and the sharp s at 0xE1, do not count as letters here.
bool is_alpha(uint8_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return (c >= 0x80 && c <= 0x9A) || (c >= 0xA0 && c <= 0xA5);
}

}  // namespace wp::cp437

/*
 * Converts a report definition between its struct and a fixed-size byte image, in both directions.
 * Texts sit in one area and the rest of the image refers to them by number, so writing goes
 * through a Pool that hands out the numbers, while reading resolves each number through
 * expression(). The writer refuses a definition that does not fit with std::invalid_argument; the
 * reader reports bad bytes as wp::FileError through damaged(). Reading checks the total size
 * first, because the fixed offsets used after that rely on it.
 */
#include "print/frm.h"

#include <stdexcept>

#include "db/dbf.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace app {
namespace {

// The regions adjoin: 55 lengths from 4 end at 114, 55 offsets end at 224, the text area ends at
// 224 + 1440 = 1664, and 25 blocks of 12 end at 1964. Changing one size moves everything behind
// it.
constexpr size_t kExprCount = 55;
constexpr size_t kLenAt = 4;
constexpr size_t kOffAt = 114;
constexpr size_t kPoolAt = 224;
constexpr size_t kPoolSize = 1440;
constexpr size_t kColumnsAt = 1664;
constexpr size_t kColumnSize = 12;
constexpr size_t kParamsAt = 1964;
// Lies outside the valid numbers 0 to 54, so it cannot be mistaken for an expression.
constexpr uint16_t kNone = 0xFFFF;
constexpr uint16_t kSignature = 2;

// Little-endian words, as in the table files.
void put16(std::string& b, size_t at, uint16_t v) {
  wp::db::dbf::put_le16(reinterpret_cast<unsigned char*>(b.data() + at), v);
}
uint16_t get16(std::string_view b, size_t at) {
  return wp::db::dbf::get_le16(reinterpret_cast<const unsigned char*>(b.data() + at));
}

// Fills the length table, the offset table and the text area of an image it does not own. The
// string must outlive the Pool and already have its full size.
class Pool {
 public:
  explicit Pool(std::string& bytes) : b_(bytes) {}
  // Number of a new expression holding `text`; kNone for an empty text.
  uint16_t add(const std::string& text) {
    if (text.empty()) return kNone;
    // expression() stops at the first NUL, so a text holding one would come back shortened.
    if (text.find('\0') != std::string::npos) throw std::invalid_argument("expression holds a NUL");
    // A 56th entry would put its length at 4 + 110 = 114, over the first offset. frm_bytes needs
    // at most 24 * 2 + 5 = 53 entries.
    if (count_ >= kExprCount) throw std::invalid_argument("more than 55 expressions");
    if (used_ + text.size() + 1 > kPoolSize) throw std::invalid_argument("expression area full");
    uint16_t n = static_cast<uint16_t>(count_++);
    put16(b_, kLenAt + 2 * n, static_cast<uint16_t>(text.size() + 1));
    put16(b_, kOffAt + 2 * n, static_cast<uint16_t>(used_));
    // Replaces as many bytes as it inserts, so the image keeps its size. The terminating NUL is
    // the zero fill behind the text: after a first text of 4 characters the stored length is 5 and
    // the next text starts at 5.
    b_.replace(kPoolAt + used_, text.size(), text);
    used_ += text.size() + 1;
    put16(b_, 2, static_cast<uint16_t>(used_));
    return n;
  }

 private:
  std::string& b_;
  size_t count_ = 0;
  size_t used_ = 0;
};

[[noreturn]] void damaged(const std::string& file, const std::string& what) {
  throw wp::FileError("damaged report form (" + what + ")", file, wp::dos::InvalidData, false, false);
}

std::string expression(std::string_view b, uint16_t n, const std::string& file) {
  if (n == kNone) return "";
  if (n >= kExprCount) damaged(file, "expression number " + std::to_string(n));
  size_t len = get16(b, kLenAt + 2 * n);
  size_t off = get16(b, kOffAt + 2 * n);
  if (len == 0) return "";
  // Two 16-bit values widened to size_t cannot wrap when added. Offset 1435 with length 5 just
  // fits; offset 1436 is refused.
  if (off + len > kPoolSize) damaged(file, "expression " + std::to_string(n) + " outside its area");
  std::string_view text = b.substr(kPoolAt + off, len - 1);
  // A text ends at its NUL even when the length says more.
  size_t nul = text.find('\0');
  return std::string(nul == std::string_view::npos ? text : text.substr(0, nul));
}

// A NUL or blank flag counts as no; a character outside both lists is treated as damage.
bool yes(char c, const std::string& file, const char* what) {
  if (c == 'Y' || c == 'y' || c == 'T' || c == 't') return true;
  if (c == 'N' || c == 'n' || c == 'F' || c == 'f' || c == '\0' || c == ' ') return false;
  damaged(file, what);
}

}  // namespace

std::string frm_bytes(const Frm& frm) {
  if (frm.columns.size() > kFrmColumns) throw std::invalid_argument("more than 24 columns");
  std::string b(kFrmSize, '\0');
  put16(b, 0, kSignature);
  put16(b, kFrmSize - 2, kSignature);
  Pool pool(b);
  for (size_t i = 0; i < frm.columns.size(); ++i) {
    const FrmColumn& c = frm.columns[i];
    // Block 0 stays zero, so the first column goes to 1664 + 12 = 1676.
    size_t at = kColumnsAt + kColumnSize * (i + 1);
    put16(b, at, static_cast<uint16_t>(c.width));
    b[at + 5] = c.totals ? 'Y' : 'N';
    put16(b, at + 6, static_cast<uint16_t>(c.decimals));
    if (c.contents.empty()) throw std::invalid_argument("column without contents");
    put16(b, at + 8, pool.add(c.contents));
    put16(b, at + 10, pool.add(c.heading));
  }
  put16(b, kParamsAt, pool.add(frm.title));
  put16(b, kParamsAt + 2, pool.add(frm.group));
  put16(b, kParamsAt + 4, pool.add(frm.subgroup));
  put16(b, kParamsAt + 6, pool.add(frm.group_heading));
  put16(b, kParamsAt + 8, pool.add(frm.subgroup_heading));
  put16(b, kParamsAt + 10, static_cast<uint16_t>(frm.page_width));
  put16(b, kParamsAt + 12, static_cast<uint16_t>(frm.lines_per_page));
  put16(b, kParamsAt + 14, static_cast<uint16_t>(frm.left_margin));
  put16(b, kParamsAt + 16, static_cast<uint16_t>(frm.right_margin));
  put16(b, kParamsAt + 18, static_cast<uint16_t>(frm.columns.size()));
  b[kParamsAt + 20] = frm.double_space ? 'Y' : 'N';
  b[kParamsAt + 21] = frm.summary_only ? 'Y' : 'N';
  b[kParamsAt + 22] = frm.eject_after_group ? 'Y' : 'N';
  b[kParamsAt + 23] = static_cast<char>(frm.options);
  return b;
}

Frm parse_frm(std::string_view b, const std::string& file) {
  if (b.size() != kFrmSize)
    damaged(file, std::to_string(b.size()) + " bytes instead of " + std::to_string(kFrmSize));
  if (get16(b, 0) != kSignature || get16(b, kFrmSize - 2) != kSignature) damaged(file, "signature");
  // Only a bound: texts are located through the two tables, not through this count.
  if (get16(b, 2) > kPoolSize) damaged(file, "expression area size");
  Frm f;
  f.title = expression(b, get16(b, kParamsAt), file);
  f.group = expression(b, get16(b, kParamsAt + 2), file);
  f.subgroup = expression(b, get16(b, kParamsAt + 4), file);
  f.group_heading = expression(b, get16(b, kParamsAt + 6), file);
  f.subgroup_heading = expression(b, get16(b, kParamsAt + 8), file);
  f.page_width = get16(b, kParamsAt + 10);
  f.lines_per_page = get16(b, kParamsAt + 12);
  f.left_margin = get16(b, kParamsAt + 14);
  f.right_margin = get16(b, kParamsAt + 16);
  size_t count = get16(b, kParamsAt + 18);
  // Must precede the loop: block 24 ends at 1952 + 12 = 1964, where the page parameters begin.
  if (count > kFrmColumns) damaged(file, std::to_string(count) + " columns");
  if (f.page_width < 1 || f.page_width > 255) damaged(file, "page width");
  // At least one character must remain between the margins: a page width of 80 accepts margins
  // that add up to 79, not 80.
  if (f.left_margin + f.right_margin >= f.page_width) damaged(file, "margins");
  if (f.lines_per_page > 255) damaged(file, "lines per page");
  f.double_space = yes(b[kParamsAt + 20], file, "double spacing flag");
  f.summary_only = yes(b[kParamsAt + 21], file, "summary flag");
  f.eject_after_group = yes(b[kParamsAt + 22], file, "eject flag");
  f.options = static_cast<uint8_t>(b[kParamsAt + 23]);
  for (size_t i = 1; i <= count; ++i) {
    size_t at = kColumnsAt + kColumnSize * i;
    FrmColumn c;
    c.width = get16(b, at);
    if (c.width < 1 || c.width > 255) damaged(file, "width of column " + std::to_string(i));
    c.totals = yes(b[at + 5], file, "totals flag");
    c.decimals = get16(b, at + 6);
    if (c.decimals > 15) damaged(file, "decimals of column " + std::to_string(i));
    c.contents = expression(b, get16(b, at + 8), file);
    // A missing number, a zero length and a text that starts with NUL all arrive here as an empty
    // string.
    if (c.contents.empty()) damaged(file, "column " + std::to_string(i) + " without contents");
    c.heading = expression(b, get16(b, at + 10), file);
    f.columns.push_back(std::move(c));
  }
  return f;
}

Frm read_frm(const std::string& path) { return parse_frm(wp::fs::read_all(path), path); }

}  // namespace app

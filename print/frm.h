// dBASE III report-form files (.FRM, 1990 bytes): the column list, the
// page title, the group and sub-group expressions with their headings, and
// the page layout.  Read by the report runner; written by the generator of
// the shipped definitions (tools/mkforms.cpp).
//
// Wire format (offsets 0-based, words little-endian):
//   0     word   2
//   2     word   bytes used in the expression area
//   4     55 w   length of expression n (NUL included) at 4 + 2n
//   114   55 w   offset of expression n in the area at 114 + 2n
//   224   1440   expression area, NUL-terminated texts
//   1664  25x12  column blocks, block i (1..24) at 1664 + 12 i: width w,
//                3 unused, totals 'Y'/'N', decimals w, contents w, heading w
//   1964  w      page title (";" splits lines), 0xFFFF none
//   1966  w      group, 1968 sub-group, 1970 group heading, 1972 sub-group
//                heading (expression numbers, 0xFFFF none)
//   1974  w      page width, 1976 lines per page, 1978 left margin,
//                1980 right margin, 1982 number of columns
//   1984  'Y'/'N' double spacing, 1985 summary only, 1986 eject after group
//   1987  option bits, 1988 word 2
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace app {

constexpr size_t kFrmSize = 1990;
constexpr size_t kFrmColumns = 24;

// Option bits of offset 1987.
constexpr uint8_t kFrmEjectBefore = 1;
constexpr uint8_t kFrmEjectAfter = 2;
constexpr uint8_t kFrmPlainPage = 4;

struct FrmColumn {
  int width = 10;
  int decimals = 0;
  bool totals = false;
  std::string contents;  // expression
  std::string heading;   // ";" splits heading lines; "" none
  bool operator==(const FrmColumn&) const = default;
};

struct Frm {
  std::string title;  // ";" splits lines; "" none
  std::string group, subgroup;                  // expressions; "" none
  std::string group_heading, subgroup_heading;  // texts; "" none
  int page_width = 80;
  int lines_per_page = 58;
  int left_margin = 8;
  int right_margin = 0;
  bool double_space = false;
  bool summary_only = false;
  bool eject_after_group = false;
  uint8_t options = 0;
  std::vector<FrmColumn> columns;
  bool operator==(const Frm&) const = default;
};

// The 1990 bytes of a definition.  Throws std::invalid_argument when it
// does not fit the format (more than 24 columns, 55 expressions or 1440
// bytes of expression text).
std::string frm_bytes(const Frm& frm);
// Decode a definition.  A file of another size, a wrong signature, or
// lengths, offsets and numbers that point outside the file throw
// wp::FileError naming `file` with DOS code 13.
Frm parse_frm(std::string_view bytes, const std::string& file);
// Read and decode a file (FileError: missing 2, damaged 13, ...).
Frm read_frm(const std::string& path);

}  // namespace app

#include <algorithm>
#include <cmath>

#include "data/fields.h"
#include "labels/labels.h"

namespace app {
namespace {

// Formal name, street, and city, state and ZIP on one line ("Boston, MA
// 02101"; without a city "MA 02101").  The fields are those of the guest
// list, the wedding party and the custom list alike.
const std::vector<std::string> kAddressLines = {
    fld::G_FNAME,
    fld::G_STREET,
    "IIF(EMPTY(G_CITY), '', TRIM(G_CITY) + ','), G_STATE, G_ZIP",
};

std::vector<LabelSheet> make_sheets() {
  LabelForm one;
  one.remarks = "Names and addresses, 3 1/2 x 15/16 in. labels, one across";
  one.height = 5;
  one.width = 35;
  one.margin = 0;
  one.lines_between = 1;
  one.spaces_between = 0;
  one.across = 1;
  one.lines = kAddressLines;
  LabelForm three;
  three.remarks = "Names and addresses, 2 5/8 x 1 in. labels, three across";
  three.height = 5;
  three.width = 26;
  three.margin = 0;
  three.lines_between = 1;
  three.spaces_between = 1;
  three.across = 3;
  three.lines = kAddressLines;
  return {
      // Labels 1 in apart (15/16 in and the gap), ten to a page.
      {"labels1.lbl", "1.- ONE LABEL ACROSS   ", "  LABELS 3 1/2 BY 15/16 INCHES, ONE ACROSS THE SHEET  ",
       one, "3.- TEST LABEL, ONE ACROSS  ", 10},
      // Thirty to a sheet: ten rows of 1 in on a letter sheet.
      {"labels3.lbl", "2.- THREE LABELS ACROSS", "   LABELS 2 5/8 BY 1 INCH, THREE ACROSS THE SHEET    ",
       three, "4.- TEST LABEL, THREE ACROSS", 10},
  };
}

}  // namespace

int sheet_rows(const LabelForm& form, double stock_length) {
  const int pitch = std::max(1, form.height + form.lines_between);
  return std::max(1, static_cast<int>(std::floor(stock_length * 6 / pitch + 1e-9)));
}

SheetExtent sheet_extent(const LabelForm& form, int rows) {
  const int across = std::max(1, form.across);
  SheetExtent e;
  e.columns = form.margin + across * form.width + (across - 1) * form.spaces_between;
  e.lines = rows * (form.height + form.lines_between) - form.lines_between;
  return e;
}

const std::vector<LabelSheet>& label_sheets() {
  static const std::vector<LabelSheet> sheets = make_sheets();
  return sheets;
}

}  // namespace app

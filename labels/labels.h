// Mailing labels and invitation envelopes: the LABELS and INVITATIONS
// menus, the custom mailing list and the label sheets that ship with the
// program.
#pragma once
#include <string>
#include <vector>

#include "labels/output.h"
#include "print/label_form.h"
#include "print/paper.h"
#include "print/ports.h"

namespace app {
class App;

// A label sheet: its definition file (beside the data files), its prompt
// and message in the sheet menu, and the definition the file is made from.
struct LabelSheet {
  std::string file;
  std::string prompt;
  std::string message;
  LabelForm form;
  std::string test_prompt;  // the sheet menu's prompt for the test row on this sheet
  // Inches of labels down one sheet of the stock: the form's rows that it
  // holds make a sheet, and every sheet is a page of the job.
  double stock_length = 10;
};
// The shipped sheets: names and addresses one across and three across.
const std::vector<LabelSheet>& label_sheets();

// The names of the labels of the last run that could not hold their text.
constexpr const char* kCutLabelsFile = "LABELCUT.TXT";

// Rows of the form's labels on a sheet of stock_length inches at 6 lines
// to the inch (at least one).
int sheet_rows(const LabelForm& form, double stock_length);
// What a full sheet takes on the page at 10 characters and 6 lines to the
// inch: its widest line (the margin and every label across with the gaps)
// and its lines down to the last row's last line.
struct SheetExtent {
  int columns = 0, lines = 0;
};
SheetExtent sheet_extent(const LabelForm& form, int rows);

// How far the whole label sheet is moved on the printer, right and down,
// in tenths of an inch, to line the labels up with real stock; kept in the
// settings file LSETUP.MEM (LABEL_LEFT, LABEL_TOP) beside the label sheets.
struct SheetOffset {
  int left = 0, top = 0;
};
constexpr const char* kSheetOffsetFile = "LSETUP.MEM";
constexpr int kMaxSheetOffset = 30;
// The saved offset; none without the file.  A damaged file shows the
// error alert and gives none.
SheetOffset read_sheet_offset(App& app);
void save_sheet_offset(App& app, SheetOffset offset);
// The columns and lines of the paper from the offset to its right and
// bottom edges, as the spooler's text filter counts them (whole columns of
// 7.2 points, whole lines of 12 points, the offset in whole points).
int page_columns(const Paper& paper, SheetOffset offset);
int page_lines(const Paper& paper, SheetOffset offset);
// A sheet fits the paper with the offset when its widest line fits the
// columns and its lines end before the page does (a page the filter finds
// full it ejects itself, and the sheet's form feed would then eject an
// empty one).
bool sheet_fits(const SheetExtent& sheet, const Paper& paper, SheetOffset offset);
// The largest left offset (with the top one as given) and the largest top
// offset (with the left one as given) with which every sheet fits; -1 when
// none does.
int largest_left_offset(const std::vector<SheetExtent>& sheets, const Paper& paper, int top);
int largest_top_offset(const std::vector<SheetExtent>& sheets, const Paper& paper, int left);
// The offset screen of the sheet menu: the two offsets within 0 to
// kMaxSheetOffset and within the paper for every shipped sheet (an offset
// that takes a sheet past the paper's edge is refused with the largest
// that fits), saved; Esc keeps the old ones.
void SHEET_OFFSET(App& app);
// A sheet's text moved by blanks (a tenth of an inch each at 10 characters
// to the inch) and blank lines (the nearest whole number of lines at 6 to
// the inch) at the top of every page: for a printer that takes the text as
// it is.
std::string shift_sheet(const std::string& text, SheetOffset offset);
// The same move made on a sheet's lines as they are written to `out`.
class ShiftedSheet : public LabelOutput {
 public:
  ShiftedSheet(LabelOutput& out, SheetOffset offset);
  void line(std::string_view text) override;
  void printer_codes(std::string_view bytes) override { out_.printer_codes(bytes); }
  void settle() override { out_.settle(); }
  void sheet_end() override;

 private:
  void top_lines();
  LabelOutput& out_;
  int lines_;
  std::string blanks_;
  bool page_start_ = true;
};
// The same move for a spooler queue that lays text out: its page margins,
// exact to the point, at 10 characters and 6 lines to the inch, with the
// page running to the paper's bottom edge, so that only the sheets' form
// feeds end its pages.
JobOptions offset_options(SheetOffset offset);

// The entries of the LABELS menu, numbered as the menu shows them.
enum class LabelEntry {
  AllGuests = 1,
  RsvpGuests = 2,    // guests with an RSVP
  WeddingParty = 3,
  CustomList = 4,    // add, edit, print
};
// The entries of the INVITATIONS menu.
enum class InviteEntry {
  EnvelopeSize = 1,
  FormalNames = 2,    // outside envelopes
  InformalNames = 3,  // inside envelopes
};

void LABELS(App& app, LabelEntry entry);
void INVITES(App& app, InviteEntry entry);

}  // namespace app

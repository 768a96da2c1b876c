// The LABELS and INVITATIONS entries of the main menu.

#include <algorithm>

#include "core/app.h"
#include "core/procs.h"
#include "data/fields.h"
#include "data/openers.h"
#include "db/expr.h"
#include "guests/guests.h"
#include "labels/custom.h"
#include "labels/envelopes.h"
#include "labels/labels.h"
#include "labels/output.h"
#include "labels/screens.h"
#include "platform/files.h"
#include "platform/text.h"
#include "print/label_runner.h"
#include "print/report_out.h"
#include "print/printer.h"
#include "sys/alert.h"
#include "wparty/wparty.h"

namespace app {
namespace {

struct SheetChoice {
  const LabelSheet* sheet = nullptr;  // nothing after Esc
  bool test = false;                  // only the first label, to line the sheet up
};

// The sheet menu: which label definition, for all the labels or for one
// test label; the offset screen comes back to the menu.
SheetChoice choose_sheet(App& app) {
  MenuScreen m{"MAILING LABEL SHEETS", 28, 51, 30, {}, "", 0, 0};
  const auto& sheets = label_sheets();
  const int n = static_cast<int>(sheets.size());
  for (int i = 0; i < n; ++i)
    m.prompts.push_back({9 + i, 28, sheets[static_cast<size_t>(i)].prompt, sheets[static_cast<size_t>(i)].message});
  for (int i = 0; i < n; ++i)
    m.prompts.push_back({9 + n + i, 28, sheets[static_cast<size_t>(i)].test_prompt,
                         "  PRINTS THE FIRST LABEL ONLY, TO LINE UP THE SHEET  "});
  m.prompts.push_back({9 + 2 * n, 28, std::to_string(2 * n + 1) + ".- SHEET OFFSET              ",
                       "  MOVES THE LABELS ON THE PAGE TO MEET THE SHEET    "});
  for (;;) {
    int choice = menu_screen(app, m);
    app.cls();
    if (choice < 1) return {};
    if (choice <= n) return {&sheets[static_cast<size_t>(choice - 1)], false};
    if (choice <= 2 * n) return {&sheets[static_cast<size_t>(choice - n - 1)], true};
    SHEET_OFFSET(app);
  }
}

// Read a sheet's definition; a missing or damaged file shows the error
// alert (Retry reads it again, Default gives up).
std::optional<LabelForm> load_sheet(App& app, const LabelSheet& sheet) {
  std::optional<LabelForm> form;
  wp::guarded(app.sys, [&] {
    try {
      form = read_label_form(app.path(sheet.file));
    } catch (const wp::FileError& e) {
      throw wp::FileError(e.description(), e.file(), e.dos_code(), true, true);
    }
  });
  return form;
}

// The labels that cannot hold all their text, said before the job goes:
// their count on the screen, their names in LABELCUT.TXT beside the data;
// Y prints them as they are, any other key stops.  True to go on.
bool cuts_accepted(App& app, const std::vector<std::string>& names) {
  if (names.empty()) return true;
  std::string list;
  for (const auto& n : names) list += wp::trim_right(n) + "\n";
  std::string where;
  try {
    wp::fs::write_atomic(app.path(kCutLabelsFile), text_file_bytes(list));
    where = "THEIR NAMES ARE IN THE FILE " + std::string(kCutLabelsFile) + ".";
  } catch (const wp::FileError&) {
    where = "THE FILE " + std::string(kCutLabelsFile) + " OF THEIR NAMES COULD NOT BE WRITTEN.";
  }
  const size_t n = names.size();
  const int key = message_box(
      app, {std::to_string(n) + (n == 1 ? " LABEL IS" : " LABELS ARE") + " CUT: THE TEXT DOES NOT FIT ON THE LABEL.",
            where, "PRESS Y TO PRINT ALL THE LABELS, ANY OTHER KEY TO STOP."});
  app.cls();
  return key == 'Y' || key == 'y';
}

// Labels of the open table `id` (in the order of its index) through a
// sheet the user chooses; `filter` picks the records ("" all of them).
// Records without a formal name are left out.
void print_labels(App& app, TableId id, const std::string& filter, const std::string& title) {
  const SheetChoice chosen = choose_sheet(app);
  const LabelSheet* sheet = chosen.sheet;
  if (!sheet) return;
  std::optional<LabelForm> form = load_sheet(app, *sheet);
  if (!form) return;
  auto& t = table_of(app, id);
  LabelRun run;
  run.filter = filter;
  run.want = [](const wp::db::Table& r) { return !wp::text_empty(r.get(fld::G_FNAME).str); };
  run.variables = [&app](std::string_view name) -> std::optional<wp::Value> {
    for (const auto& v : app.g.named_vars())
      if (v.name == name) return v.value;
    return std::nullopt;
  };
  // A definition naming what the table lacks is the file's fault: the
  // alert names the file.
  auto bad_sheet = [&](const wp::expr::ExprError& e) {
    wp::error_alert(app.sys,
                    wp::FileError(e.what(), app.path(sheet->file), wp::dos::InvalidData, false, true));
  };
  try {
    if (count_labels(t, run) == 0) {
      message_box(app, {"THERE ARE NO NAMES TO PRINT LABELS FOR.", "PRESS ANY KEY TO CONTINUE."});
      return;
    }
    LabelMaker check(*form, run.variables);
    t.go_top();
    check.label(t);
  } catch (const wp::expr::ExprError& e) {
    bad_sheet(e);
    return;
  }
  // The test prints the first row of the sheet: the labels across show
  // where each column falls.
  if (chosen.test) run.limit = std::max(1, form->across);
  const int rows = sheet_rows(*form, sheet->stock_length);
  run.layout.rows_per_sheet = rows;
  // Labels that cannot hold their text are counted before anything is
  // sent, their names listed in a file, and the user says whether to go on.
  try {
    if (!cuts_accepted(app, cut_labels(t, *form, run))) return;
  } catch (const wp::expr::ExprError& e) {
    bad_sheet(e);
    return;
  }
  LabelJob job;
  job.title = chosen.test ? title + ", test row" : title;
  job.file = "LABELS.TXT";
  // On paper the whole sheet is moved by the offset: a spooler queue that
  // lays out text does it with its page margins, exactly; any other
  // printer gets the text moved.
  const SheetOffset offset = read_sheet_offset(app);
  const Paper paper = environment_paper();
  job.write = [&](LabelDestination dest, LabelOutput& out) {
    // The lines not yet on the screen are shown before the question.
    run.proceed = [&app, &out] { return ABRTMON(app, [&out] { out.settle(); }); };
    const bool to_printer = dest == kToPrinter;
    const bool laser = to_printer && static_cast<int>(app.g.PRINTER_TY) == Globals::HPLASER;
    if (to_printer && !sheet_fits(sheet_extent(*form, rows), paper, offset)) {
      // An offset saved for other paper, or a definition changed since.
      message_box(app, {"THE SHEET OFFSET (" + std::to_string(offset.left) + " RIGHT, " +
                            std::to_string(offset.top) + " DOWN) TAKES THE LABELS PAST THE EDGE OF THE",
                        "PAPER (" + std::string(paper.name == "letter" ? "LETTER" : "A4") +
                            "). SET A SMALLER OFFSET ON THE SHEET OFFSET SCREEN.",
                        "NOTHING WAS PRINTED. PRESS ANY KEY TO CONTINUE."});
      return false;
    }
    // No line of the job is wider than the page (a spooler's text filter
    // would wrap it into the next label).
    run.layout.page_width = to_printer ? page_columns(paper, offset) : 0;
    // Asked now: the destination menu's printer options may have changed
    // the port.
    const bool by_margins = to_printer && spooler_text_port(app);
    if (by_margins) job.options = offset_options(offset);
    std::optional<ShiftedSheet> shifted;
    if (to_printer && !by_margins) shifted.emplace(out, offset);
    LabelOutput& sheet_out = shifted ? static_cast<LabelOutput&>(*shifted) : out;
    try {
      if (laser) out.printer_codes(laser_sheet_start());
      LabelCount r = write_labels(t, *form, run, sheet_out);
      if (r.stopped) return false;
      if (laser) out.printer_codes(laser_sheet_end());
      return true;
    } catch (const wp::expr::ExprError& e) {
      bad_sheet(e);
      return false;
    }
  };
  send_labels(app, job);
}

void custom_list(App& app) {
  const MenuScreen m{
      "CUSTOM MAILING LIST",
      29,
      51,
      31,
      {{9, 27, "1.- ADD NAMES TO THE LIST    ", "ADD NAMES AND ADDRESSES TO THE CUSTOM MAILING LIST"},
       {10, 27, "2.- EDIT THE LIST            ", "  EDIT OR DELETE NAMES ON THE CUSTOM MAILING LIST  "},
       {11, 27, "3.- PRINT LABELS FOR THE LIST", " PRINT MAILING LABELS FOR THE CUSTOM MAILING LIST "}},
      "",
      0,
      0};
  for (;;) {
    int choice = menu_screen(app, m);
    app.cls();
    switch (choice) {
      case 1:
        CUSTOM_CHE(app, "A");
        break;
      case 2:
        CUSTOM_CHE(app, "E");
        break;
      case 3:
        CUSTOM_CHE(app, "O");
        print_labels(app, CUSTOM, "", "Custom list labels");
        break;
      default:
        return;
    }
    app.cls();
  }
}

}  // namespace

void LABELS(App& app, LabelEntry entry) {
  LabelScreens frame(app);
  switch (entry) {
    case LabelEntry::AllGuests:
      GUESTS_CHE(app, "O");
      print_labels(app, GUESTS, "", "Guest labels");
      break;
    case LabelEntry::RsvpGuests:
      GUESTS_CHE(app, "O");
      print_labels(app, GUESTS, fld::G_ACCEPT, "RSVP guest labels");
      break;
    case LabelEntry::WeddingParty:
      WPARTY_CHE(app, "O");
      print_labels(app, WPARTY, "", "Wedding party labels");
      break;
    case LabelEntry::CustomList:
      custom_list(app);
      break;
  }
}

void INVITES(App& app, InviteEntry entry) {
  LabelScreens frame(app);
  switch (entry) {
    case InviteEntry::EnvelopeSize:
      ENV_SIZE(app);
      break;
    case InviteEntry::FormalNames:
      ENVELOPES(app, EnvelopeKind::Outside);
      break;
    case InviteEntry::InformalNames:
      ENVELOPES(app, EnvelopeKind::Inside);
      break;
  }
}

}  // namespace app

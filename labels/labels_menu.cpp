// The LABELS and INVITATIONS entries of the main menu.
#include "core/app.h"
#include "core/procs.h"
#include "data/openers.h"
#include "db/expr.h"
#include "guests/guests.h"
#include "labels/custom.h"
#include "labels/envelopes.h"
#include "labels/labels.h"
#include "labels/output.h"
#include "labels/screens.h"
#include "print/label_runner.h"
#include "print/printer.h"
#include "sys/alert.h"
#include "wparty/wparty.h"

namespace app {
namespace {

// The sheet menu: which label definition; nothing after Esc.
const LabelSheet* choose_sheet(App& app) {
  MenuScreen m{"MAILING LABEL SHEETS", 28, 51, 30, {}, "", 0, 0};
  const auto& sheets = label_sheets();
  for (size_t i = 0; i < sheets.size(); ++i)
    m.prompts.push_back({9 + static_cast<int>(i), 28, sheets[i].prompt, sheets[i].message});
  int choice = menu_screen(app, m);
  app.cls();
  if (choice < 1) return nullptr;
  return &sheets[static_cast<size_t>(choice - 1)];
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

// Labels of the open table `id` (in the order of its index) through a
// sheet the user chooses; `filter` picks the records ("" all of them).
// Records without a formal name are left out.
void print_labels(App& app, TableId id, const std::string& filter, const std::string& title) {
  const LabelSheet* sheet = choose_sheet(app);
  if (!sheet) return;
  std::optional<LabelForm> form = load_sheet(app, *sheet);
  if (!form) return;
  auto& t = table_of(app, id);
  LabelRun run;
  run.filter = filter;
  run.want = [](const wp::db::Table& r) { return !wp::text_empty(r.get("G_FNAME").str); };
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
  LabelJob job;
  job.title = title;
  job.file = "LABELS.TXT";
  int cut = 0;
  std::string first_cut;
  job.write = [&](LabelDestination dest, LabelOutput& out) {
    // The lines not yet on the screen are shown before the question.
    run.proceed = [&app, &out] { return ABRTMON(app, [&out] { out.settle(); }); };
    const bool laser = dest == kToPrinter && static_cast<int>(app.g.PRINTER_TY) == Globals::HPLASER;
    try {
      if (laser) out.printer_codes(laser_sheet_start());
      LabelCount r = write_labels(t, *form, run, out);
      if (r.stopped) return false;
      if (laser) out.printer_codes(laser_sheet_end());
      cut = r.cut;
      first_cut = r.first_cut;
      return true;
    } catch (const wp::expr::ExprError& e) {
      bad_sheet(e);
      return false;
    }
  };
  if (!send_labels(app, job) || cut == 0) return;
  // What did not fit is said, with the first name to mend.
  app.cls();
  message_box(app, {INT_TO_ST(cut) + (cut == 1 ? " LABEL WAS" : " LABELS WERE") +
                        " CUT: THE TEXT DID NOT FIT ON THE LABEL. THE FIRST IS FOR", first_cut,
                    "PRESS ANY KEY TO CONTINUE."});
  app.cls();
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
        print_labels(app, CUSTOM, "", "CUSTOM LIST LABELS");
        break;
      default:
        return;
    }
    app.cls();
  }
}

}  // namespace

void LABELS(App& app, int n) {
  LabelScreens frame(app);
  switch (n) {
    case 1:
      GUESTS_CHE(app, "O");
      print_labels(app, GUESTS, "", "GUEST LABELS");
      break;
    case 2:
      GUESTS_CHE(app, "O");
      print_labels(app, GUESTS, "G_ACCEPT", "RSVP GUEST LABELS");
      break;
    case 3:
      WPARTY_CHE(app, "O");
      print_labels(app, WPARTY, "", "WEDDING PARTY LABELS");
      break;
    case 4:
      custom_list(app);
      break;
    default:
      break;
  }
}

void INVITES(App& app, int n) {
  LabelScreens frame(app);
  switch (n) {
    case 1:
      ENV_SIZE(app);
      break;
    case 2:
      ENVELOPES(app, EnvelopeKind::Outside);
      break;
    case 3:
      ENVELOPES(app, EnvelopeKind::Inside);
      break;
    default:
      break;
  }
}

}  // namespace app

#include "labels/output.h"

#include "core/app.h"
#include "labels/screens.h"
#include "platform/files.h"
#include "print/printer.h"
#include "sys/alert.h"
#include "term/keys.h"

namespace app {
namespace {

// The destination menu, as the reports show it.
LabelDestination choose_destination(App& app) {
  MenuScreen m{"REPORT DESTINATION",
               29,
               51,
               31,
               {{8, 30, "1.- REPORT TO PRINTER", "    DIRECTS THE REPORT TO THE PRINTER      "},
                {9, 30, "2.- REPORT TO SCREEN ", "   DIRECTS THE REPORT TO THE SCREEN ONLY   "},
                {10, 30, "3.- REPORT TO FILE   ", "       DIRECTS THE REPORT TO A FILE        "},
                {11, 30, "4.- PRINTER OPTIONS  ", "    ALLOWS YOU TO SELECT A PRINTER PORT    "}},
               "USE THE ESCAPE KEY TO PAUSE/ABORT THE REPORT",
               15,
               18};
  int choice = menu_screen(app, m);
  if (choice == 4) {
    app.cls();
    SET_PRINT(app);
    choice = 1;
  }
  if (app.con().last_key() == wp::key::Esc) return kToNothing;
  return static_cast<LabelDestination>(choice);
}

// Lines from the top of the screen; at the foot the screen scrolls up.
void show_scrolling(App& app, const std::string& text, int& row) {
  auto& scr = app.scr();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\f') line.pop_back();
    if (row > wp::kRows - 1) {
      scr.scroll(0, 0, wp::kRows - 1, wp::kCols - 1, 1, scr.colors().standard());
      row = wp::kRows - 1;
    }
    scr.say(row, 0, line);
    ++row;
  }
}

}  // namespace

// joins the report destination menu when it lands
bool send_labels(App& app, const LabelJob& job) {
  LabelDestination dest = choose_destination(app);
  app.cls();
  if (dest == kToNothing) return false;
  if (dest == kToPrinter) CHECK_PRN(app);
  std::optional<std::string> text = job.build(dest);
  if (!text) return false;
  switch (dest) {
    case kToPrinter: {
      // job.media is for a spooler destination; the channel here takes
      // the text alone.
      std::string error;
      if (print_job(app, job.title, *text, error)) return true;
      message_box(app, {"THE PRINTER DID NOT TAKE THE " + job.title + ":", wp::upper_ascii(error),
                        "PRESS ANY KEY TO CONTINUE."});
      return false;
    }
    case kToScreen: {
      app.cls();
      int row = 0;
      show_scrolling(app, *text, row);
      show_scrolling(app, "Press any key to continue...", row);
      app.scr().show_cursor(false);
      app.con().wait_key();
      app.scr().show_cursor(true);
      return true;
    }
    case kToFile: {
      try {
        wp::fs::write_atomic(app.path(job.file), *text);
        return true;
      } catch (const wp::FileError& e) {
        message_box(app, {"THE FILE " + job.file + " COULD NOT BE WRITTEN:", wp::upper_ascii(e.description()),
                          "PRESS ANY KEY TO CONTINUE."});
        return false;
      }
    }
    case kToNothing:
      break;
  }
  return false;
}

}  // namespace app

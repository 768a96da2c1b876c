// Where labels and envelopes go: the destination menu of the reports
// (printer, screen, or a text file beside the data) and its output.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "print/label_runner.h"
#include "print/ports.h"

namespace app {
class App;

// Destinations as the destination menu answers them.
enum LabelDestination { kToNothing = 0, kToPrinter = 1, kToScreen = 2, kToFile = 3 };

// Where a label run writes on the chosen destination: the sheet's lines as
// they are made, and what only a printer takes.
class LabelOutput : public LabelLineSink {
 public:
  // Bytes for the printer only, as they are (a laser printer's set-up
  // before the sheet and its reset after); nothing elsewhere.
  virtual void printer_codes(std::string_view bytes) = 0;
  // Show on the screen every line written so far (before the abort
  // question is drawn over it).
  virtual void settle() {}
};

struct LabelJob {
  std::string title;  // the printer job's name
  std::string file;   // output file of the file destination ("LABELS.TXT")
  // Options for a spooler queue: the media size and orientation of an
  // envelope, page margins of a job that places its own text.  `build`
  // may set them, as they can depend on the port the destination menu
  // left selected.
  JobOptions options;
  // The output for a destination, lines ended by "\n", a page ended by
  // "\f"; nothing when the user stopped the run (ABRTMON).  Called after
  // the destination is chosen, so that the run can be stopped while it
  // goes.
  std::function<std::optional<std::string>(LabelDestination)> build;
  // Instead of `build`, when set: the output written into `out` as it is
  // made, so that nothing but a row of the sheet is held at a time; false
  // when the user stopped the run (nothing is then delivered).
  std::function<bool(LabelDestination, LabelOutput& out)> write;
};

// Text with every bare line feed made CR LF, as a printer takes its lines.
std::string printer_line_ends(std::string_view text);

// Ask the destination and send the job there.  Printer: the printer check
// warns (its answer does not stop the job), then the job goes to the
// printer channel with CR LF line ends; a job it refuses is reported with
// its reason, a job a spooler queue took is said with the queue's name and
// the job's number.
// Screen: the text scrolls by and "Press any key to continue..." waits.
// File: the file is replaced whole, in UTF-8, and its name is said.  False when nothing was delivered.
bool send_labels(App& app, const LabelJob& job);

}  // namespace app

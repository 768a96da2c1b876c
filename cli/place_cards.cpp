// `wedding place-cards [-o FILE] [--paper a4|letter]`: a folded card for
// every seated guest of the current data folder, in name order, for the
// escort-card table; the folder is only read, as for the seating chart.
#include <ostream>

#include "cli/args.h"
#include "cli/chart.h"
#include "cli/chart_data.h"
#include "cli/chart_draw.h"
#include "cli/cmdfiles.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace cli {

namespace {

// Checks run before any work: the command line, the paper and the output name are settled first,
// then the folder is locked and its tables read into one SeatingChart. Drawing turns that chart
// into the file's contents and fills the CardSummary that the closing line reports. A check that
// fails returns at once with its status, so the output is written only when all have passed.
const char* const kUsage =
    "usage: wedding place-cards [-o FILE] [--paper a4|letter]\n"
    "\n"
    "Draws a folded place card for every seated guest of the data folder in\n"
    "the current directory, in name order: the formal name large and the\n"
    "table id, on both faces of the fold, several cards to a sheet with cut\n"
    "marks at their corners.  The tables are only read; while the planner\n"
    "runs on the folder the command is refused.\n"
    "\n"
    "  -o, --output FILE   where to write the cards (default place-cards.pdf), PDF\n"
    "  --paper a4|letter   the sheet size (default: from the locale, as for\n"
    "                      seating-chart)\n"
    "  -h, --help          this text\n";

}  // namespace

int place_cards(const std::vector<std::string>& words, Io& io) {
  int status;
  auto parsed =
      read_command_line(io, {"place-cards", kUsage, {{"--output", "-o", true}, {"--paper", "", true}}}, words, &status);
  if (!parsed) return status;
  const Args& args = *parsed;
  Paper paper = app::environment_paper();
  if (args.has("--paper")) {
    auto named = paper_named(args.get("--paper"));
    if (!named) {
      io.err << "wedding place-cards: unknown paper " << args.get("--paper") << " (a4 or letter)\n";
      return Refused;
    }
    paper = *named;
  }
  // The default stands in only for a missing option, so an empty name here was given as such; it
  // must be refused before output.front() below.
  const std::string output = args.get("--output", "place-cards.pdf");
  if (output.empty()) {
    io.err << "wedding place-cards: empty output file name\n";
    return Refused;
  }
  if (is_data_file_name(output)) {
    io.err << "wedding place-cards: " << data_file_refusal(output) << "\n";
    return Refused;
  }
  // A relative name is taken from the data folder: with io.dir "plans", cards.pdf becomes
  // plans/cards.pdf, while /tmp/cards.pdf stays as it is.
  const std::string path = output.front() == '/' || io.dir.empty() || io.dir == "." ? output : io.dir + "/" + output;

  // Held in a local until the function returns, so it spans the reading and the writing.
  auto lock = lock_folder(io, "place-cards", wp::fs::FolderLock::Mode::Shared);
  if (!lock) return Refused;
  if (!wp::fs::exists(io.dir, "guests.dbf")) {
    io.err << "wedding place-cards: " << folder_name(io.dir) << " is not a wedding data folder (it has no guests.dbf)\n";
    return Refused;
  }
  SeatingChart chart;
  try {
    chart = read_seating(io.dir);
  } catch (const wp::FileError& e) {
    io.err << "wedding place-cards: " << e.file() << ": " << e.description() << "\n";
    // A sharing violation means the file is in use, not damaged, hence the different status.
    return e.dos_code() == wp::dos::SharingViolation ? Refused : BadData;
  }
  // Tested before write_output, so an existing file is not replaced by one without cards.
  if (chart.seated.empty()) {
    io.err << "wedding place-cards: nobody is seated yet (every guest's table is NONE or blank); no cards written\n";
    return BadData;
  }
  CardSummary sum;
  try {
    // The cards are drawn in full before write_output is entered; an exception while drawing
    // leaves the output file untouched.
    write_output(path, draw_place_cards(chart, paper, &sum));
  } catch (const wp::FileError& e) {
    io.err << "wedding place-cards: " << e.file() << ": " << e.description() << "\n";
    return BadData;
  } catch (const std::exception& e) {
    io.err << "wedding place-cards: " << e.what() << "\n";
    return BadData;
  }
  io.out << output << ": " << sum.cards << (sum.cards == 1 ? " card, " : " cards, ") << sum.sheets
         << (sum.sheets == 1 ? " sheet" : " sheets") << " of " << sum.per_sheet << " (" << paper.name << ")\n";
  return Done;
}

}  // namespace cli

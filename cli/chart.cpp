// `wedding seating-chart [-o FILE] [--paper a4|letter]`: the reception
// seating drawn for the venue, from the guest table of the current data
// folder, which it only reads.
#include "cli/chart.h"

#include <ostream>

#include "cli/args.h"
#include "cli/chart_data.h"
#include "cli/chart_draw.h"
#include "cli/cmdfiles.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace cli {

namespace {

const char* const kUsage =
    "usage: wedding seating-chart [-o FILE] [--paper a4|letter] [--title TEXT]\n"
    "                             [--meals]\n"
    "\n"
    "Draws the reception seating of the data folder in the current directory:\n"
    "one round table per table id with its guests around it and a mark per\n"
    "person, the tables in number order (2 before 10, 12 before 12A) on as\n"
    "many pages as they need, then the guests not yet seated, then an index\n"
    "of the guests with their tables on a page of its own.\n"
    "The tables are only read; while the planner runs on the folder the\n"
    "command is refused.\n"
    "\n"
    "  -o, --output FILE   where to write the chart (default seating.pdf);\n"
    "                      a name ending in .svg gives SVG, any other PDF\n"
    "  --paper a4|letter   the sheet size (default: from the locale's\n"
    "                      LC_PAPER or territory: US letter in the US,\n"
    "                      Canada, Mexico and others that use it, else A4)\n"
    "  --title TEXT        the heading's names (default: the first line of\n"
    "                      the return address, RETURN.TXT)\n"
    "  --meals             each guest's name followed by the initials of its\n"
    "                      persons' meals (\"-\" for none)\n"
    "  -h, --help          this text\n";

// The extension of a file name in lower case, without its dot.
std::string extension(const std::string& name) {
  auto slash = name.rfind('/');
  auto dot = name.rfind('.');
  // A dot before the last slash belongs to a folder name: "plans.d/seating" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

}  // namespace

int seating_chart(const std::vector<std::string>& words, Io& io) {
  int status;
  auto parsed = read_command_line(
      io,
      {"seating-chart",
       kUsage,
       {{"--output", "-o", true}, {"--paper", "", true}, {"--title", "", true}, {"--meals", "", false}}},
      words, &status);
  if (!parsed) return status;
  const Args& args = *parsed;
  // The locale's paper is the default; a --paper option replaces it below, and an unknown name is
  // refused rather than falling back to this one.
  Paper paper = paper_for_locale(paper_locale_from_environment());
  if (args.has("--paper")) {
    auto named = paper_named(args.get("--paper"));
    if (!named) {
      io.err << "wedding seating-chart: unknown paper " << args.get("--paper") << " (a4 or letter)\n";
      return Refused;
    }
    paper = *named;
  }
  std::string output = args.get("--output", "seating.pdf");
  // This must come before output.front() below, which needs at least one character.
  if (output.empty()) {
    io.err << "wedding seating-chart: empty output file name\n";
    return Refused;
  }
  // A name that belongs to the wedding's own data is refused here, before anything is written,
  // because the chart would otherwise replace that file.
  if (is_data_file_name(output)) {
    io.err << "wedding seating-chart: " << data_file_refusal(output) << "\n";
    return Refused;
  }
  // A relative name is taken from the data folder: "plans/a.svg" with the folder "/w" becomes
  // "/w/plans/a.svg". Messages about the result still show the name as it was typed.
  std::string path =
      output.front() == '/' || io.dir.empty() || io.dir == "." ? output : io.dir + "/" + output;

  // The options and the output name are settled by now, so a wrong command line never gets as far
  // as the lock. The lock object stays in scope until the function returns, through both the
  // reading and the drawing.
  auto lock = lock_folder(io, "seating-chart", wp::fs::FolderLock::Mode::Shared);
  if (!lock) return Refused;

  if (!wp::fs::exists(io.dir, "guests.dbf")) {
    io.err << "wedding seating-chart: " << folder_name(io.dir)
           << " is not a wedding data folder (it has no guests.dbf)\n";
    return Refused;
  }
  SeatingChart chart;
  std::string note;
  try {
    chart = read_seating(io.dir, &note, args.has("--meals"));
  } catch (const wp::FileError& e) {
    io.err << "wedding seating-chart: " << e.file() << ": " << e.description() << "\n";
    // read_table_file throws SharingViolation when another program holds the table. That is a
    // refusal to be tried again later, not a sign of bad data.
    return e.dos_code() == wp::dos::SharingViolation ? Refused : BadData;
  }
  // A person count that is no number is named, never read as a number.
  for (const auto& d : chart.damaged)
    io.err << "wedding seating-chart: guests.dbf, " << d << ": the stored count is not a number; counted as 0\n";
  // A given title replaces the name read from the return address and also silences the note about
  // that file, since its text is no longer needed. With no name at all, the heading reads
  // "Reception seating".
  if (args.has("--title")) chart.couple = args.get("--title");
  else if (!note.empty())
    io.err << "wedding seating-chart: " << note << "; the heading goes without the couple's names\n";
  ChartSummary sum;
  try {
    // The extension comes back in lower case, so "Plan.SVG" gives SVG too; a name without an
    // extension gives PDF.
    write_chart(chart, paper, extension(output) == "svg" ? ChartFormat::Svg : ChartFormat::Pdf, path, &sum);
  } catch (const wp::FileError& e) {
    io.err << "wedding seating-chart: " << e.file() << ": " << e.description() << "\n";
    // Failures of cairo arrive here: the drawing code turns a bad cairo status into
    // std::runtime_error.
    return BadData;
  } catch (const std::exception& e) {
    io.err << "wedding seating-chart: " << e.what() << "\n";
    return BadData;
  }
  // The number not seated counts guest records, not persons: one record for a family of 4 adds 1.
  io.out << output << ": " << sum.tables << (sum.tables == 1 ? " table, " : " tables, ") << sum.unseated
         << " not seated, " << sum.pages << (sum.pages == 1 ? " page" : " pages") << " (" << paper.name
         << ")\n";
  // Damaged counts do not stop the chart from being written, but the exit status still tells a
  // calling script about them.
  return chart.damaged.empty() ? Done : BadData;
}

}  // namespace cli

// Drawing the seating chart with cairo and pango: a heading with the
// couple's names and the wedding date on every page, one round table per
// table id in a grid (its id and its persons in the middle, one seat mark
// per person on its edge, its guests around it, clockwise from the top),
// as many pages as the tables need, then the guests not yet seated, then
// the index of the seated guests with their tables on pages of its own.
// A name that does not fit its place is set smaller and wrapped, never
// cut.  PDF has one sheet per page; SVG, being one picture, has the sheets
// one under the other, its names as text.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "cli/chart_data.h"
#include "print/paper.h"

namespace cli {

// The paper, shared with the label sheets (print/paper.h).
using app::Paper;
using app::paper_a4;
using app::paper_for_locale;
using app::paper_letter;
using app::paper_locale_from_environment;
using app::paper_named;

enum class ChartFormat { Pdf, Svg };

// What a drawing came to, for messages and tests.
struct ChartSummary {
  int pages = 0;
  int tables = 0;            // round tables drawn
  int unseated = 0;          // entries of the not-seated list
  double smallest_text = 0;  // smallest point size a guest name needed
  int seat_marks = 0;        // marks on the tables' edges, one per person
  int indexed = 0;           // entries of the index of guests
  int index_pages = 0;       // its pages, the last of the chart
};

// The chart as the bytes of a PDF or SVG file.  Throws std::runtime_error
// when cairo fails.
std::string draw_chart(const SeatingChart& chart, const Paper& paper, ChartFormat format,
                       ChartSummary* summary = nullptr);

// The chart written to the output file `path`, by write_output's rules
// (cli/cmdfiles.h).  Throws as draw_chart and write_output do.
void write_chart(const SeatingChart& chart, const Paper& paper, ChartFormat format, const std::string& path,
                 ChartSummary* summary = nullptr);

// What a sheet of place cards came to.
struct CardSummary {
  int cards = 0, sheets = 0, per_sheet = 0;
  double smallest_text = 0;  // smallest point size a name needed
};

// Place cards as the bytes of a PDF file: one folded card per seated
// guest, in name order, several to a sheet with cut marks at the corners
// and the fold dashed; the formal name large and the table id on the
// front face, and again upside down on the back.  Throws
// std::runtime_error when cairo fails.
std::string draw_place_cards(const SeatingChart& chart, const Paper& paper, CardSummary* summary = nullptr);

}  // namespace cli

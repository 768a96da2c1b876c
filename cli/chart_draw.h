// Drawing the seating chart with cairo and pango: a heading with the
// wedding date on every page, one round table per table id in a grid (its
// id and seat count in the middle, its guests around it, clockwise from
// the top), as many pages as the tables need, then the guests not yet
// seated.  A name that does not fit its place is set smaller and wrapped,
// never cut.  PDF has one sheet per page; SVG, being one picture, has the
// sheets one under the other.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "cli/chart_data.h"

namespace cli {

struct Paper {
  std::string name;              // "a4", "letter"
  double width = 0, height = 0;  // points (1/72 inch), portrait
};

Paper paper_a4();
Paper paper_letter();
// "a4" or "letter" (ignoring case); nothing for any other word.
std::optional<Paper> paper_named(std::string_view word);
// The paper of a locale name ("en_US.UTF-8", "fr_CA", "C"): US letter in
// the territories that use it, A4 everywhere else.
Paper paper_for_locale(std::string_view locale);
// The locale that decides the paper: LC_ALL, else LC_PAPER, else LANG.
std::string paper_locale_from_environment();

enum class ChartFormat { Pdf, Svg };

// What a drawing came to, for messages and tests.
struct ChartSummary {
  int pages = 0;
  int tables = 0;            // round tables drawn
  int unseated = 0;          // entries of the not-seated list
  double smallest_text = 0;  // smallest point size a guest name needed
};

// The chart as the bytes of a PDF or SVG file.  Throws std::runtime_error
// when cairo fails.
std::string draw_chart(const SeatingChart& chart, const Paper& paper, ChartFormat format,
                       ChartSummary* summary = nullptr);

}  // namespace cli

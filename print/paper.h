// The paper the program prints on: A4 or US letter, by name or by the
// locale's territory.  The seating chart, the place cards and the label
// sheets all take it from here.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace app {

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
// The paper of the environment's locale.
inline Paper environment_paper() { return paper_for_locale(paper_locale_from_environment()); }

}  // namespace app

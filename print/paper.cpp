/*
 * Picks A4 or US letter from a word or from the territory in a locale name, falling back to A4
 * when a locale does not point to letter.
 */
#include "print/paper.h"

#include <cstdlib>

#include "platform/text.h"

namespace app {

// 210 x 297 mm times 72 / 25.4, to three decimals.
Paper paper_a4() { return {"a4", 595.276, 841.890}; }
Paper paper_letter() { return {"letter", 612.0, 792.0}; }

std::optional<Paper> paper_named(std::string_view word) {
  if (wp::iequal_ascii(word, "a4")) return paper_a4();
  if (wp::iequal_ascii(word, "letter")) return paper_letter();
  return std::nullopt;
}

Paper paper_for_locale(std::string_view locale) {
  // language_TERRITORY.codeset@modifier
  auto us = locale.find('_');
  if (us == std::string_view::npos) return paper_a4();
  std::string_view territory = locale.substr(us + 1);
  // "en_US.UTF-8" leaves "US"; with no suffix, npos keeps the whole rest.
  territory = territory.substr(0, territory.find_first_of(".@"));
  // The territories whose locales use US letter.
  static const char* const letter[] = {"US", "CA", "MX", "PR", "PH", "CL", "CO",
                                       "CR", "GT", "NI", "PA", "SV", "VE"};
  // Case matters here: "en_us" gets A4.
  for (const char* t : letter)
    if (territory == t) return paper_letter();
  return paper_a4();
}

std::string paper_locale_from_environment() {
  for (const char* var : {"LC_ALL", "LC_PAPER", "LANG"}) {
    const char* v = std::getenv(var);
    // A variable set to an empty string counts as unset.
    if (v && *v) return v;
  }
  return "C";
}

}  // namespace app

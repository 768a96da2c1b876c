/*
 * Holds the steps of a month question: the prompts are registered for the caller's menu, ask_year
 * fills in the year, and contains then tests dates against the pick.
 */
#include "data/months.h"

#include "core/app.h"
#include "input/form.h"
#include "input/menu.h"
#include "platform/cp437.h"
#include "platform/date.h"

namespace app {
namespace {

const char* const kMonthPrompts[] = {"A.- JANUARY   ", "B.- FEBRUARY  ", "C.- MARCH     ", "D.- APRIL     ",
                                     "E.- MAY       ", "F.- JUNE      ", "G.- JULY      ", "H.- AUGUST    ",
                                     "I.- SEPTEMBER ", "J.- OCTOBER   ", "K.- NOVEMBER  ", "L.- DECEMBER  "};
constexpr char kMonthMessage[] = "CHOOSE A MONTH, OR PRESS THE ESCAPE KEY TO ABORT";

}  // namespace

// The initial month 0 is refused too, so a pick is unusable until a month is set.
bool MonthPick::usable() const {
  if (year.size() != 4) return false;
  for (char c : year)
    if (c < '0' || c > '9') return false;
  return month >= 1 && month <= 12;
}

std::string MonthPick::first_text() const {
  std::string mm = (month < 10 ? "0" : "") + std::to_string(month);
  return mm + "/01/" + year;
}

std::string MonthPick::last_text() const {
  std::string t = first_text();
  // Replaces the two day digits at offset 3: 03/01/1995 becomes 03/31/1995.
  return t.replace(3, 2, "31");
}

bool MonthPick::contains(int32_t date) const {
  // Testing usable first keeps std::stoi below from throwing on a year without digits; date 0 is
  // the blank date.
  if (!usable() || date == 0) return false;
  return wp::date::year(date) == std::stoi(year) && wp::date::month(date) == month;
}

std::string month_caps(int month) { return wp::cp437::upper(wp::date::month_name(month)); }

void month_prompts(App& app) {
  // Six months to a column: JULY, m = 6, returns to row 9 at column 43.
  for (int m = 0; m < 12; ++m)
    wi::MENU_PROMPT(app.ui, 9 + m % 6, m < 6 ? 28 : 43, kMonthPrompts[m], kMonthMessage);
}

void ask_year(App& app, MonthPick& pick) {
  pick.year = std::to_string(wp::date::year(app.today()));
  wi::CLEAR_GETS(app.ui);
  app.scr().say(16, 15, "ENTER A YEAR TO GO WITH THE MONTH JUST CHOSEN");
  wi::GET(app.ui, wi::text_var(16, 61, pick.year, 4, "9999", "DESIRED_YE"));
  wi::FORM_READ(app.ui);
  wi::CLEAR_GETS(app.ui);
}

}  // namespace app

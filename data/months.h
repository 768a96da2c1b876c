// The month of a year that the month screens ask for (the month deletion
// of the important dates, the one-month report): the twelve month prompts
// of their menus, the year question, and the test that takes the dates of
// exactly that month of that year.
#pragma once
#include <cstdint>
#include <string>

namespace app {
class App;

struct MonthPick {
  int month = 0;         // 1 to 12 (MENU_SELEC, LEVEL)
  std::string year;      // DESIRED_YE: the four-digit text of the year field
  // A year of four digits: anything else takes no date.
  bool usable() const;
  // "mm/01/yyyy" (DESIRED_DA and START_DATE) and the same with day 31
  // (END_DATE): texts only, never used to compare (day 31 is no date in
  // most months, and as texts they would take other years).
  std::string first_text() const;
  std::string last_text() const;
  // A date in this month of this year.
  bool contains(int32_t date) const;
};

// Capital month name, "JANUARY" .. "DECEMBER".
std::string month_caps(int month);

// Register the twelve month prompts ("A.- JANUARY   " .. "L.- DECEMBER  ",
// rows 9 to 14, columns 28 and 43) with their message; the caller runs
// the menu.
void month_prompts(App& app);

// "ENTER A YEAR TO GO WITH THE MONTH JUST CHOSEN" at row 16 and the year
// field of four digits after it, offered as this year; whatever key ends
// the read, pick.year is what the field holds.
void ask_year(App& app, MonthPick& pick);

}  // namespace app

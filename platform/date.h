// Calendar dates as julian day numbers (the numbering dBASE uses in .MEM
// files and for date arithmetic).  0 is the empty date.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace wp::date {

int32_t from_ymd(int y, int m, int d);  // 0 when not a valid date
void to_ymd(int32_t jd, int& y, int& m, int& d);
bool valid(int y, int m, int d);
int days_in_month(int y, int m);

int day(int32_t jd);    // 0 for the empty date
int month(int32_t jd);
int year(int32_t jd);
int dow(int32_t jd);    // 1 Sunday .. 7 Saturday, 0 for the empty date

// "Sunday".."Saturday" / "January".."December" ("" for 0 or out of range).
std::string day_name(int dow);
std::string month_name(int month);

// "YYYYMMDD", blanks for the empty date (the .dbf form).
std::string dtos(int32_t jd);
int32_t stod(std::string_view yyyymmdd);  // 0 for blank or invalid
// "mm/dd/yyyy" (century on), "  /  /    " for the empty date.
std::string dtoc(int32_t jd);
// Parse "mm/dd/yyyy"; 0 for blank or invalid.  A year of one or two
// digits ("mm/dd/yy") is taken in the century that begins at
// `short_years`: 19yy for the expression engine's CTOD(), 20yy for the
// dates typed into the forms.
int32_t ctod(std::string_view text, int short_years = 1900);
// True when text is a valid mm/dd/yyyy date or the empty date "  /  /    ".
bool valid_text(std::string_view text, int short_years = 1900);

}  // namespace wp::date

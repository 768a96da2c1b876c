/*
 * Converts between calendar dates, julian day numbers and two text forms, with 0 as the empty date
 * throughout. Parsed text goes through digits and num into from_ymd, which checks the parts before
 * computing, so a bad date ends as 0. The way back runs through to_ymd, which the part getters and
 * both formatters call.
 */
#include "platform/date.h"

#include <cstdio>

namespace wp::date {

bool valid(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  return d <= days_in_month(y, m);
}

int days_in_month(int y, int m) {
  static const int dm[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  // Century years are leap only when divisible by 400: 2000 gives 29 days here, 1900 falls through
  // to 28.
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return dm[m - 1];
}

int32_t from_ymd(int y, int m, int d) {
  if (!valid(y, m, d)) return 0;
  // Gregorian calendar to julian day number.
  int a = (14 - m) / 12;
  // Years are counted from March, so the leap day falls at the end; January and February have a =
  // 1 and join the year before. For 2000-03-01, a = 0, yy = 6800, mm = 0 and the result is
  // 2451605.
  int yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

void to_ymd(int32_t jd, int& y, int& m, int& d) {
  if (jd <= 0) { y = m = d = 0; return; }
  // Undoes from_ymd: b counts centuries, dd years within the century, e days since 1 March, mm
  // months since March. An mm of 10 or 11 is January or February, which mm / 10 moves into the
  // next year.
  int a = jd + 32044;
  int b = (4 * a + 3) / 146097;
  int c = a - 146097 * b / 4;
  int dd = (4 * c + 3) / 1461;
  int e = c - 1461 * dd / 4;
  int mm = (5 * e + 2) / 153;
  d = e - (153 * mm + 2) / 5 + 1;
  m = mm + 3 - 12 * (mm / 10);
  y = 100 * b + dd - 4800 + mm / 10;
}

int day(int32_t jd) { int y, m, d; to_ymd(jd, y, m, d); return d; }
int month(int32_t jd) { int y, m, d; to_ymd(jd, y, m, d); return m; }
int year(int32_t jd) { int y, m, d; to_ymd(jd, y, m, d); return y; }
int dow(int32_t jd) { return jd <= 0 ? 0 : static_cast<int>((jd + 1) % 7) + 1; }

std::string day_name(int n) {
  static const char* names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  return n >= 1 && n <= 7 ? names[n - 1] : "";
}

std::string month_name(int n) {
  static const char* names[] = {"January", "February", "March", "April", "May", "June", "July",
                                "August", "September", "October", "November", "December"};
  return n >= 1 && n <= 12 ? names[n - 1] : "";
}

std::string dtos(int32_t jd) {
  if (jd <= 0) return "        ";
  int y, m, d;
  to_ymd(jd, y, m, d);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

static bool digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

static int num(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

int32_t stod(std::string_view s) {
  if (s.size() != 8 || !digits(s)) return 0;
  return from_ymd(num(s.substr(0, 4)), num(s.substr(4, 2)), num(s.substr(6, 2)));
}

std::string dtoc(int32_t jd) {
  if (jd <= 0) return "  /  /    ";
  int y, m, d;
  to_ymd(jd, y, m, d);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, d, y);
  return buf;
}

static std::string strip(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out.push_back(c);
  return out;
}

int32_t ctod(std::string_view text, int short_years) {
  std::string t = strip(text);
  auto p1 = t.find('/');
  auto p2 = p1 == std::string::npos ? std::string::npos : t.find('/', p1 + 1);
  if (p2 == std::string::npos) return 0;
  std::string_view sv(t);
  auto ms = sv.substr(0, p1), ds = sv.substr(p1 + 1, p2 - p1 - 1), ys = sv.substr(p2 + 1);
  if (!digits(ms) || !digits(ds) || !digits(ys)) return 0;
  int y = num(ys);
  // The digit count decides, not the value: with 1900, "99" becomes 1999 but "0099" stays year 99.
  if (ys.size() <= 2) y += short_years;
  return from_ymd(y, num(ms), num(ds));
}

bool valid_text(std::string_view text, int short_years) {
  // ctod returns 0 for empty and bad text alike, so the empty forms are accepted first.
  if (strip(text) == "//" || strip(text).empty()) return true;
  return ctod(text, short_years) != 0;
}

}  // namespace wp::date

#include "db/value.h"

#include <cmath>
#include <cstdio>

namespace wp {

std::string str_num(double n, int width, int decimals) {
  if (width <= 0) width = 10;
  if (decimals < 0) decimals = 0;
  char buf[64];
  // Round half away from zero as xBase does, not to even.
  double scale = std::pow(10.0, decimals);
  double r = std::round(std::fabs(n) * scale + 1e-9) / scale;
  if (n < 0) r = -r;
  if (decimals == 0 && std::fabs(r) < 1e15) {
    // Whole numbers without the formatter: the same text, much cheaper.
    auto whole = static_cast<long long>(std::fabs(r));
    char* end = buf + sizeof buf;
    char* p = end;
    do {
      *--p = static_cast<char>('0' + whole % 10);
      whole /= 10;
    } while (whole);
    if (std::signbit(r)) *--p = '-';
    auto len = static_cast<int>(end - p);
    if (len > width) return std::string(static_cast<size_t>(width), '*');
    std::string s(static_cast<size_t>(width - len), ' ');
    s.append(p, static_cast<size_t>(len));
    return s;
  }
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, r);
  std::string s(buf);
  if (static_cast<int>(s.size()) > width) return std::string(static_cast<size_t>(width), '*');
  return s;
}

std::string int_text(long long n) { return std::to_string(n); }

}  // namespace wp

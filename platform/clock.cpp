/*
 * Reads the system's clocks for the date, the local time of day and elapsed time, and moves the
 * fake clock by hand.
 */
#include "platform/clock.h"

#include <ctime>

#include "platform/date.h"

namespace wp {

int32_t SystemClock::today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return date::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

double SystemClock::seconds() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::time_t t = ts.tv_sec;
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + ts.tv_nsec / 1e9;
}

// Unaffected by someone setting the wall clock, so it suits measuring intervals.
double SystemClock::monotonic() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

FakeClock::FakeClock() : day_(date::from_ymd(2026, 12, 22)) {}

void FakeClock::advance(double s) {
  mono_ += s;
  secs_ += s;
  // Loops because a step may span several days: from 43200, a step of 90000 gives 133200, which
  // becomes 46800 on the next day.
  while (secs_ >= 86400) {
    secs_ -= 86400;
    ++day_;
  }
}

}  // namespace wp

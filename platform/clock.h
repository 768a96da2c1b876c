#pragma once
#include <cstdint>

namespace wp {

// Wall clock of the program: today's date and the time of day.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual int32_t today() = 0;             // julian day number
  virtual double seconds() = 0;            // seconds since midnight
  virtual double monotonic() = 0;          // seconds, never goes back
};

// The real clock, local time.
class SystemClock : public Clock {
 public:
  int32_t today() override;
  double seconds() override;
  double monotonic() override;
};

// A clock that tests set and move.
class FakeClock : public Clock {
 public:
  FakeClock();
  int32_t today() override { return day_; }
  double seconds() override { return secs_; }
  double monotonic() override { return mono_; }
  void set(int32_t julian_day, double seconds_since_midnight = 43200) {
    day_ = julian_day;
    secs_ = seconds_since_midnight;
  }
  // Move time on; passes midnight into the next day.
  void advance(double s);

 private:
  int32_t day_;
  double secs_ = 43200;
  double mono_ = 1000;
};

}  // namespace wp

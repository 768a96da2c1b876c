// The headless backend: an in-memory 80x25 screen, scripted keys and mouse
// events and a clock the test controls.  A script is a queue of steps that
// are handed out as the program waits for input:
//   keys("Smith\r")         typed characters (code page 437 bytes)
//   key(wp::key::F2)        one key
//   click(row, col)         left press and release; press/drag/release too
//   pause(seconds)          time passes with no input (the clock moves on)
//   then([]{ ... })         run a check when the program next waits
// When the script is used up and the program waits without a time limit,
// wait_event throws ScriptExhausted, so a test never hangs.
#pragma once
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "term/backend.h"

namespace wp {

struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("headless script used up while the program waits for input") {}
};

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(bool with_mouse = true) : mouse_(with_mouse) {}

  // --- script ------------------------------------------------------------
  HeadlessBackend& key(int k);
  HeadlessBackend& keys(std::string_view cp437_text);  // each byte one key
  HeadlessBackend& mouse(int buttons, int row, int col);
  HeadlessBackend& press(int row, int col, int buttons = 1) { return mouse(buttons, row, col); }
  HeadlessBackend& release(int row, int col) { return mouse(0, row, col); }
  HeadlessBackend& click(int row, int col, int buttons = 1) { return press(row, col, buttons).release(row, col); }
  HeadlessBackend& pause(double seconds);
  HeadlessBackend& then(std::function<void()> check);
  HeadlessBackend& resize();
  bool script_empty() const { return script_.empty(); }
  void clear_script() { script_.clear(); }

  // --- what the program showed --------------------------------------------
  const Screen& shown() const { return shown_; }
  int presents() const { return presents_; }
  int bells() const { return bells_; }
  // Rows of the last shown screen as UTF-8 text, for failure messages.
  std::string dump() const;

  FakeClock& fake_clock() { return clock_; }

  // --- Backend -------------------------------------------------------------
  void present(Screen& screen) override;
  std::optional<InputEvent> wait_event(int timeout_ms) override;
  void bell() override { ++bells_; }
  bool has_mouse() const override { return mouse_; }
  Clock& clock() override { return clock_; }

 private:
  struct Step {
    enum class Kind { Event, Pause, Check } kind = Kind::Event;
    InputEvent event;
    double seconds = 0;
    std::function<void()> check;
  };
  std::deque<Step> script_;
  Screen shown_;
  FakeClock clock_;
  bool mouse_;
  int presents_ = 0;
  int bells_ = 0;
};

}  // namespace wp

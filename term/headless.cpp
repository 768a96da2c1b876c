/*
 * Plays a scripted user against the program without a terminal. The script calls append steps to a
 * queue and return the backend, so they can be chained; wait_event takes steps from the front and
 * moves the fake clock instead of really waiting. present keeps a copy of the screen for the test
 * to examine.
 */
#include "term/headless.h"

namespace wp {

HeadlessBackend& HeadlessBackend::key(int k) {
  Step s;
  s.event = InputEvent::make_key(k);
  script_.push_back(std::move(s));
  return *this;
}

HeadlessBackend& HeadlessBackend::keys(std::string_view text) {
  // Read as unsigned char so that bytes from 0x80 up become keys 128 to 255, not negative codes.
  for (unsigned char c : text) key(c);
  return *this;
}

HeadlessBackend& HeadlessBackend::mouse(int buttons, int row, int col) {
  Step s;
  s.event = InputEvent::make_mouse(buttons, row, col);
  script_.push_back(std::move(s));
  return *this;
}

HeadlessBackend& HeadlessBackend::pause(double seconds) {
  Step s;
  s.kind = Step::Kind::Pause;
  s.seconds = seconds;
  script_.push_back(std::move(s));
  return *this;
}

HeadlessBackend& HeadlessBackend::then(std::function<void()> check) {
  Step s;
  s.kind = Step::Kind::Check;
  s.check = std::move(check);
  script_.push_back(std::move(s));
  return *this;
}

HeadlessBackend& HeadlessBackend::resize() {
  Step s;
  s.event.kind = InputEvent::Kind::Resize;
  script_.push_back(std::move(s));
  return *this;
}

void HeadlessBackend::present(Screen& screen) {
  // Copies every cell, whatever is marked dirty, so shown_ is a full picture.
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      const Cell& cell = screen.at(r, c);
      shown_.put(r, c, cell.ch, cell.attr);
    }
  shown_.set_cursor(screen.cursor_row(), screen.cursor_col());
  shown_.show_cursor(screen.cursor_visible());
  screen.clear_dirty();
  ++presents_;
}

std::optional<InputEvent> HeadlessBackend::wait_event(int timeout_ms) {
  double budget = timeout_ms < 0 ? -1 : timeout_ms / 1000.0;
  for (;;) {
    if (script_.empty()) {
      if (budget < 0) throw ScriptExhausted();
      clock_.advance(budget);
      return std::nullopt;
    }
    Step& s = script_.front();
    switch (s.kind) {
      case Step::Kind::Check: {
        // Moved out and removed before it runs: the check may then change the script itself, and
        // one that throws is not run again.
        auto check = std::move(s.check);
        script_.pop_front();
        check();
        continue;
      }
      case Step::Kind::Pause:
        // A pause can span several waits: with 2 s to go, a 500 ms wait times out and leaves 1.5
        // s. A 3 s wait uses up the pause and goes on to the next step with 1 s.
        if (budget >= 0 && budget < s.seconds) {
          s.seconds -= budget;
          clock_.advance(budget);
          return std::nullopt;
        }
        clock_.advance(s.seconds);
        // The budget is at least s.seconds here, so it cannot drop below 0 and be taken for a wait
        // without limit.
        if (budget >= 0) budget -= s.seconds;
        script_.pop_front();
        continue;
      case Step::Kind::Event: {
        InputEvent e = s.event;
        script_.pop_front();
        return e;
      }
    }
  }
}

std::string HeadlessBackend::dump() const {
  std::string out;
  for (int r = 0; r < kRows; ++r) {
    out += shown_.row_utf8(r);
    out += '\n';
  }
  return out;
}

}  // namespace wp

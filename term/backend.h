// What the program needs from the world outside: a place to show the
// screen, a source of keys and mouse reports, and a clock.  Two backends
// implement it: the terminal (term_backend.cpp, the only code that talks to
// curses) and the headless one used by tests (headless.h).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "term/screen.h"

namespace wp {

struct InputEvent {
  enum class Kind { Key, Mouse, Resize };
  Kind kind = Kind::Key;
  int key = 0;      // Key: program key code (term/keys.h)
  int buttons = 0;  // Mouse: buttons held after this report (1 left, 2 right, 4 middle)
  int row = 0;      // Mouse: text row and column of the pointer
  int col = 0;
  static InputEvent make_key(int k) { InputEvent e; e.kind = Kind::Key; e.key = k; return e; }
  static InputEvent make_mouse(int buttons, int row, int col) {
    InputEvent e; e.kind = Kind::Mouse; e.buttons = buttons; e.row = row; e.col = col; return e;
  }
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Show the screen: send what changed since the last call, in one write.
  virtual void present(Screen& screen) = 0;
  // Wait at most timeout_ms milliseconds (-1: no limit) for one event.
  virtual std::optional<InputEvent> wait_event(int timeout_ms) = 0;
  virtual void bell() {}
  // Throw away input that has reached the terminal but not been read.
  virtual void discard_input() {}
  virtual bool has_mouse() const { return false; }
  // Give the terminal to a child process and take it back afterwards.
  virtual void suspend() {}
  virtual void resume(Screen& screen) { screen.mark_all_dirty(); }
  virtual Clock& clock() = 0;
};

}  // namespace wp

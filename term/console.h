// Keyboard and mouse of the program, on top of a backend.
//
// Keyboard: a type-ahead queue that can be read with and without waiting,
// queued into and discarded; the last key read (every read updates it);
// key bindings (hot keys) from key to handler.  Hot keys are run by the
// input components (menus, lists, forms, memo editor) when they read a
// bound key, never by a plain key read.  The keys the whole program binds
// live in the console's own map; a screen binds its keys in a KeyScope,
// which is looked at first and ends with the screen, whatever way the
// screen is left.
//
// Mouse: an emulation of the PC mouse driver (interrupt 33h) fed from the
// terminal's mouse reports: presence, reset, pointer show/hide, coordinate
// ranges, button status with the position in virtual pixels (8 per text
// cell) and press/release counts per button.
//
// Waiting never spins: the console flushes the screen and blocks in the
// backend until an event arrives or the timeout passes.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "term/backend.h"

namespace wp {

// What a hot-key handler is told: the procedure and line that started the
// wait, and the name of the variable being edited (empty outside forms).
struct HotKeyCall {
  std::string proc;
  int line = 0;
  std::string var;
};
using HotKeyHandler = std::function<void(const HotKeyCall&)>;

class Console;

// The hot keys of one screen (a form loop, a list, a menu and what runs
// inside it): while it lives, the console looks a key up here before it
// looks at scopes opened earlier and at the program's own keys.  A key
// blocked in a scope has no binding while the scope lives.  Scopes end in
// the order they began.
class KeyScope {
 public:
  explicit KeyScope(Console& con);
  ~KeyScope();
  KeyScope(const KeyScope&) = delete;
  KeyScope& operator=(const KeyScope&) = delete;
  // Each key carries a short text for the screen's key help (F1).
  void bind(int key, HotKeyHandler h, std::string help = {}) {
    keys_[key] = std::move(h);
    note_help(key, std::move(help));
  }
  void block(int key) {
    keys_[key] = nullptr;
    note_help(key, {});
  }
  // A key the screen answers itself (the form's PgDn, the table screen's
  // letters), listed in the key help; it binds nothing.
  void describe(int key, std::string help) { note_help(key, std::move(help)); }
  // The scope's word on a key: its handler (empty when blocked), or
  // nothing when the scope leaves the key to the scopes under it.
  const HotKeyHandler* find(int key) const {
    auto it = keys_.find(key);
    return it == keys_.end() ? nullptr : &it->second;
  }

 private:
  friend class Console;
  void note_help(int key, std::string help);
  Console& con_;
  std::map<int, HotKeyHandler> keys_;
  // Texts in the order the keys were bound; an empty text hides the key.
  std::vector<std::pair<int, std::string>> help_;
};

// One line of a screen's key help.
struct KeyHelp {
  int key = 0;
  std::string text;
};
// The key's name as the help shows it ("F2", "Ctrl+W", "PgDn", "A").
std::string key_name(int key);

class MouseDriver {
 public:
  struct Status {
    int buttons = 0;  // 1 left, 2 right, 4 middle
    int x = 0;        // virtual pixels: column * 8
    int y = 0;        // row * 8
  };
  void set_present(bool p) { present_ = p; }
  bool present() const { return present_; }
  // Function 0: reset; returns true when a driver is present.  Hides the
  // pointer, sets the default ranges, clears the counts.
  bool reset();
  void show() { ++visible_; }
  void hide() { --visible_; }
  bool pointer_visible() const { return visible_ > 0; }
  void set_x_range(int min, int max) { xmin_ = min; xmax_ = max; }
  void set_y_range(int min, int max) { ymin_ = min; ymax_ = max; }
  Status status() const { return status_; }
  int row() const { return status_.y / 8; }
  int col() const { return status_.x / 8; }
  bool held() const { return status_.buttons != 0; }
  // Functions 5 and 6: presses / releases of a button (0 left, 1 right,
  // 2 middle) since the last call; the count is cleared by the call.
  int take_presses(int button);
  int take_releases(int button);
  void clear_counts(int button);
  // A report from the backend.
  void feed(const InputEvent& e);

 private:
  bool present_ = false;
  int visible_ = 0;
  int xmin_ = 0, xmax_ = 639, ymin_ = 0, ymax_ = 199;
  Status status_;
  int presses_[3] = {0, 0, 0};
  int releases_[3] = {0, 0, 0};
};

class Console {
 public:
  Console(Backend& backend, Screen& screen);

  // --- keyboard ----------------------------------------------------------
  // Next key without waiting, 0 when none (INKEY()).  Updates last_key.
  int inkey();
  // Wait for a key (INKEY(0)).  Mouse reports that arrive meanwhile only
  // update the mouse driver.  Updates last_key.
  int wait_key();
  // Wait at most `seconds` for a key; 0 when none came (INKEY(n)).
  int wait_key_for(double seconds);
  // Is a key waiting?  Does not take it.
  bool key_ready();
  int peek_key();
  // Queue a key after the waiting ones (KEYBOARD / __KEYBOARD append).
  void queue_key(int k) { typeahead_.push_back(k); }
  void clear_typeahead() { typeahead_.clear(); }
  // Discard the queue and what has arrived at the terminal unread.
  void discard_typeahead() {
    typeahead_.clear();
    backend_.discard_input();
  }
  size_t typeahead_size() const { return typeahead_.size(); }
  int last_key() const { return last_key_; }
  void set_last_key(int k) { last_key_ = k; }

  // --- hot keys ----------------------------------------------------------
  // Bind one of the keys the whole program binds; returns the previous
  // binding (empty when none).
  HotKeyHandler bind(int key, HotKeyHandler h, std::string help = {});
  HotKeyHandler unbind(int key) { return bind(key, nullptr); }
  // The handler a key runs now: the innermost scope that speaks of the
  // key decides, the program's own keys otherwise.
  HotKeyHandler binding(int key) const;
  bool is_bound(int key) const { return static_cast<bool>(binding(key)); }
  // What the keys in force now do, for the key help: the innermost scope
  // that speaks of a key decides (a blocked key is left out), the program's
  // own keys after; function keys first, in order, then the others as
  // they were bound.
  std::vector<KeyHelp> key_help() const;

  // --- waiting -----------------------------------------------------------
  // Show the screen, then wait at most timeout_ms (-1: no limit) for one
  // event and take it in (keys into the queue, mouse reports into the
  // driver).  Returns false when the time ran out.
  bool pump(int timeout_ms);
  // Wait until a key is queued or a mouse button is held (the input wait of
  // the mouse-aware components).  Returns true for a key.
  bool wait_key_or_button();
  // Wait until a mouse report changes the driver state or timeout_ms
  // passes (-1: no limit).  Keys that arrive are queued.  Returns false on
  // timeout.
  bool wait_mouse_change(int timeout_ms);
  // Wait until no button is held (keys that arrive are queued).
  void wait_release();
  // Wait until the clock's seconds-since-midnight reaches `until` or
  // `seconds` pass; events that arrive are taken in meanwhile.
  void sleep_for(double seconds);

  MouseDriver& mouse() { return mouse_; }
  Backend& backend() { return backend_; }
  Screen& screen() { return screen_; }
  void bell() { backend_.bell(); }
  // Show the screen now (what a wait does first).
  void flush();

 private:
  Backend& backend_;
  Screen& screen_;
  std::deque<int> typeahead_;
  int last_key_ = 0;
  std::map<int, HotKeyHandler> bindings_;
  std::map<int, std::string> binding_help_;
  friend class KeyScope;
  std::vector<const KeyScope*> scopes_;
  MouseDriver mouse_;
  // What was last handed to the backend.
  struct Shown {
    uint64_t version = ~uint64_t{0};
    int row = -1, col = -1;
    bool cursor = false;
    bool operator==(const Shown&) const = default;
  } shown_;
};

}  // namespace wp

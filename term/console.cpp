/*
 * Turns backend events into a type-ahead queue of keys and an emulated mouse state, and decides
 * which handler a key has. Events enter through Console::pump, which shows the screen if it
 * changed and then takes in at most one event; the key reads, mouse waits and sleeps loop over it
 * and recheck their own condition after each event. Key lookup and key help walk the open
 * KeyScopes from the newest to the oldest and then fall back to the console's own bindings.
 */
#include "term/console.h"

#include <algorithm>
#include <cmath>

#include "term/keys.h"

namespace wp {

// The ranges cover 80x25 cells of 8 virtual pixels. The button status and position are left as
// they were, so a button held across a reset still counts as held.
bool MouseDriver::reset() {
  visible_ = 0;
  xmin_ = 0;
  xmax_ = 639;
  ymin_ = 0;
  ymax_ = 199;
  for (int i = 0; i < 3; ++i) presses_[i] = releases_[i] = 0;
  return present_;
}

int MouseDriver::take_presses(int b) {
  if (b < 0 || b > 2) return 0;
  int n = presses_[b];
  presses_[b] = 0;
  return n;
}

int MouseDriver::take_releases(int b) {
  if (b < 0 || b > 2) return 0;
  int n = releases_[b];
  releases_[b] = 0;
  return n;
}

void MouseDriver::clear_counts(int b) {
  if (b < 0 || b > 2) return;
  presses_[b] = releases_[b] = 0;
}

void MouseDriver::feed(const InputEvent& e) {
  int before = status_.buttons;
  // Only changes of a bit are counted: going from 1 to 3 adds one right press and leaves the left
  // counts alone.
  int after = e.buttons & 7;
  for (int i = 0; i < 3; ++i) {
    int bit = 1 << i;
    if (!(before & bit) && (after & bit)) ++presses_[i];
    if ((before & bit) && !(after & bit)) ++releases_[i];
  }
  status_.buttons = after;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow; a reversed range pins the pointer to its minimum.
  status_.x = std::clamp(e.col * 8, xmin_, std::max(xmin_, xmax_));
  status_.y = std::clamp(e.row * 8, ymin_, std::max(ymin_, ymax_));
}

Console::Console(Backend& backend, Screen& screen) : backend_(backend), screen_(screen) {
  mouse_.set_present(backend.has_mouse());
}

// Every wait and every look at the keyboard comes here first; a screen
// that has not changed since it was last shown is not sent again.
void Console::flush() {
  // The initial shown_ has row and column -1 and the highest version number, so the first flush
  // presents the screen.
  Shown now{screen_.version(), screen_.cursor_row(), screen_.cursor_col(), screen_.cursor_visible()};
  if (now == shown_) return;
  backend_.present(screen_);
  shown_ = now;
}

// True means that some event came, not necessarily a key: a mouse report or resize also ends the
// wait, so callers must test again.
bool Console::pump(int timeout_ms) {
  flush();
  auto ev = backend_.wait_event(timeout_ms);
  if (!ev) return false;
  switch (ev->kind) {
    case InputEvent::Kind::Key:
      typeahead_.push_back(ev->key);
      break;
    case InputEvent::Kind::Mouse:
      mouse_.feed(*ev);
      break;
    case InputEvent::Kind::Resize:
      screen_.mark_all_dirty();
      break;
  }
  return true;
}

int Console::inkey() {
  if (typeahead_.empty()) {
    // Take in what has already arrived, without waiting.
    while (typeahead_.empty() && pump(0)) {
    }
  }
  // With no key, last_key_ keeps its old value.
  if (typeahead_.empty()) return 0;
  int k = typeahead_.front();
  typeahead_.pop_front();
  last_key_ = k;
  return k;
}

int Console::wait_key() {
  while (typeahead_.empty()) pump(-1);
  int k = typeahead_.front();
  typeahead_.pop_front();
  last_key_ = k;
  return k;
}

int Console::wait_key_for(double seconds) {
  Clock& clk = backend_.clock();
  // A fixed end time keeps mouse reports from prolonging the wait.
  double end = clk.monotonic() + seconds;
  while (typeahead_.empty()) {
    double left = end - clk.monotonic();
    if (left <= 0) break;
    // Rounding up matters: 0.4 ms left becomes a 1 ms wait, where truncation would give 0 and a
    // busy loop.
    pump(static_cast<int>(std::ceil(left * 1000)));
  }
  // An empty queue gets one more look without waiting, so zero or negative seconds act like a
  // plain inkey().
  return inkey();
}

bool Console::key_ready() {
  if (typeahead_.empty()) {
    while (typeahead_.empty() && pump(0)) {
    }
  }
  return !typeahead_.empty();
}

int Console::peek_key() { return key_ready() ? typeahead_.front() : 0; }

HotKeyHandler Console::bind(int key, HotKeyHandler h, std::string help) {
  // The old text goes first, so rebinding without a text leaves the key out of the help. An empty
  // handler just removes the binding.
  binding_help_.erase(key);
  if (h && !help.empty()) binding_help_[key] = std::move(help);
  HotKeyHandler prev;
  auto it = bindings_.find(key);
  if (it != bindings_.end()) {
    prev = std::move(it->second);
    bindings_.erase(it);
  }
  if (h) bindings_[key] = std::move(h);
  return prev;
}

HotKeyHandler Console::binding(int key) const {
  // A blocked key yields a pointer to an empty handler, not a null pointer, so the search ends
  // there and older scopes are not asked.
  for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s)
    if (const HotKeyHandler* h = (*s)->find(key)) return *h;
  auto it = bindings_.find(key);
  return it == bindings_.end() ? HotKeyHandler{} : it->second;
}

void KeyScope::note_help(int key, std::string help) {
  for (auto& [k, text] : help_)
    if (k == key) {
      text = std::move(help);
      return;
    }
  help_.emplace_back(key, std::move(help));
}

namespace {

// Function keys first (F1 to F10), then the others as they came.
int help_rank(int key) {
  // The codes cannot be sorted directly: F1 is 28, while F2 to F10 run from -1 down to -9.
  for (int n = 1; n <= 10; ++n)
    if (key == key::f(n)) return n;
  return 100;
}

}  // namespace

std::vector<KeyHelp> Console::key_help() const {
  std::vector<KeyHelp> out;
  std::vector<int> seen;
  auto take = [&](int key, const std::string& text) {
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) return;
    // Keys with an empty text are recorded too; that is how a block hides the texts of older
    // scopes.
    seen.push_back(key);
    if (!text.empty()) out.push_back({key, text});
  };
  for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s) {
    for (const auto& [key, text] : (*s)->help_) take(key, text);
    // A key bound or blocked without a text still hides the keys under it.
    for (const auto& [key, h] : (*s)->keys_) take(key, "");
  }
  for (const auto& [key, text] : binding_help_) take(key, text);
  // A stable sort is needed because all other keys share rank 100 and must keep their order.
  std::stable_sort(out.begin(), out.end(),
                   [](const KeyHelp& a, const KeyHelp& b) { return help_rank(a.key) < help_rank(b.key); });
  return out;
}

std::string key_name(int k) {
  for (int n = 1; n <= 10; ++n)
    if (k == key::f(n)) return "F" + std::to_string(n);
  switch (k) {
    case key::None: return "Letters";  // typing, in the lists
    case key::Home: return "Home";
    case key::End: return "End";
    case key::PgUp: return "PgUp";
    case key::PgDn: return "PgDn";
    case key::Up: return "Up";
    case key::Down: return "Down";
    case key::Left: return "Left";
    case key::Right: return "Right";
    case key::Enter: return "Enter";
    case key::Esc: return "Esc";
    case key::Tab: return "Tab";
    case key::Ins: return "Ins";
    case key::Del: return "Del";
    case key::Backspace: return "Backspace";
    case key::CtrlW: return "Ctrl+W";
    case key::CtrlY: return "Ctrl+Y";
    case key::CtrlHome: return "Ctrl+Home";
    case key::CtrlPgUp: return "Ctrl+PgUp";
    case key::CtrlPgDn: return "Ctrl+PgDn";
    default: break;
  }
  if (key::is_char(k)) return std::string(1, static_cast<char>(k));
  // Control codes without a name of their own become letters: 20 gives '@' + 20, which is Ctrl+T.
  if (k > 0 && k < 32) return std::string("Ctrl+") + static_cast<char>('@' + k);
  return "?";
}

// The console keeps a bare pointer, so it must outlive the scope.
KeyScope::KeyScope(Console& con) : con_(con) { con_.scopes_.push_back(this); }

KeyScope::~KeyScope() {
  auto& v = con_.scopes_;
  // The search runs from the back, where the newest scope sits, but removes this one wherever it
  // stands.
  for (auto it = v.end(); it != v.begin();) {
    if (*--it == this) {
      v.erase(it);
      break;
    }
  }
}

bool Console::wait_key_or_button() {
  for (;;) {
    // A queued key wins over a held button. Testing after each single event means a quick press
    // and release is still noticed.
    if (!typeahead_.empty()) return true;
    if (mouse_.held()) return false;
    pump(-1);
  }
}

bool Console::wait_mouse_change(int timeout_ms) {
  Clock& clk = backend_.clock();
  double end = clk.monotonic() + timeout_ms / 1000.0;
  MouseDriver::Status before = mouse_.status();
  for (;;) {
    int wait = -1;
    if (timeout_ms >= 0) {
      double left = end - clk.monotonic();
      if (left <= 0) return false;
      wait = static_cast<int>(std::ceil(left * 1000));
    }
    if (!pump(wait)) {
      if (timeout_ms >= 0) return false;
      continue;
    }
    MouseDriver::Status now = mouse_.status();
    // Positions are compared after clamping, so movement within one cell or beyond the range does
    // not end the wait.
    if (now.buttons != before.buttons || now.x != before.x || now.y != before.y) return true;
  }
}

void Console::wait_release() {
  while (mouse_.held()) pump(-1);
}

// Keys do not cut the sleep short; they stay queued for the next read.
void Console::sleep_for(double seconds) {
  Clock& clk = backend_.clock();
  double end = clk.monotonic() + seconds;
  for (;;) {
    double left = end - clk.monotonic();
    if (left <= 0) return;
    pump(static_cast<int>(std::ceil(left * 1000)));
  }
}

}  // namespace wp

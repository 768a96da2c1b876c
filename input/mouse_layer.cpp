#include "input/mouse_layer.h"

#include <algorithm>
#include <cmath>

#include "input/slots.h"
#include "input/ui.h"
#include "term/keys.h"

namespace wi {
namespace {

constexpr double kDaySeconds = 86399;  // the last whole second of a day

// Milliseconds to wait for `seconds`, never 0 for a positive wait (a 0 ms
// wait would only poll and the caller would come round again at once).
// Rounding noise of the clock arithmetic does not make it a millisecond
// longer.
int wait_ms(double seconds) {
  if (seconds <= 0) return 0;
  return std::max(1, static_cast<int>(std::ceil(seconds * 1000 - 1e-6)));
}

}  // namespace

bool MOUSE_INIT(Ui& ui) {
  wp::MouseDriver& m = ui.sys.mouse();
  if (!ui.mouse.driver_found) ui.mouse.driver_found = m.reset();
  if (ui.mouse.driver_found) {
    m.set_y_range(0, 8 * wp::kRows);
    m.set_x_range(0, 8 * wp::kCols);
  }
  return ui.mouse.driver_found;
}

// The wait blocks in the backend with a timeout computed from the clock;
// events that arrive meanwhile are taken in (keys queued, mouse reports
// fed to the driver) and the wait goes on until the time has come.  A
// monotonic deadline guards against a wall clock that is set back.
void SLEEP(Ui& ui, double seconds, double start) {
  wp::Clock& clk = ui.sys.clock();
  wp::Console& con = ui.con();
  double now = clk.seconds();
  if (start < 0) start = now;
  double mono_end = clk.monotonic() + std::max(0.0, start + seconds - now) + 1;
  if (start + seconds > kDaySeconds) {
    // The target lies past midnight: count it from the new day, and first
    // let the clock pass midnight (seconds since midnight small again).
    start -= kDaySeconds;
    while (clk.seconds() > 100 && clk.monotonic() < mono_end)
      con.pump(wait_ms(std::min(86400.0 - clk.seconds(), mono_end - clk.monotonic())));
  } else {
    mono_end = clk.monotonic() + std::max(0.0, start + seconds - now);
  }
  double target = start + seconds;
  for (;;) {
    double left = std::min(target - clk.seconds(), mono_end - clk.monotonic());
    if (left <= 0) return;
    con.pump(wait_ms(left));
  }
}

int hotspot_add(Ui& ui, HotSpotList& list, int top, int left, int bottom, int right, HotSpotAction action,
                int button, double sleep, int release) {
  HotSpot s;
  s.top = top;
  s.left = left;
  s.bottom = bottom;
  s.right = right;
  s.action = std::move(action);
  s.button = button;
  s.sleep = sleep < 0 ? ui.mouse.default_sleep : sleep;
  s.release = release < 0 ? ui.mouse.default_release : release != 0;
  s.warm = true;
  return slot_add(list.spots, list.first_free, std::move(s));
}

void hotspot_remove(HotSpotList& list, int number) { slot_remove(list.spots, list.first_free, number); }

void hotspot_warm(HotSpotList& list, int number, bool warm) {
  if (number < 1 || number > static_cast<int>(list.spots.size())) return;
  list.spots[number - 1].warm = warm;
}

bool hotspot_dispatch(Ui& ui, HotSpotList& list, int b, int row, int col, double time, bool last_first) {
  int n = static_cast<int>(list.spots.size());
  for (int k = 0; k < n; ++k) {
    int i = last_first ? n - 1 - k : k;
    const HotSpot& s = list.spots[i];
    if (!s.warm || !s.action) continue;
    if (row < s.top || row > s.bottom || col < s.left || col > s.right) continue;
    if (s.button != 0 && s.button != b) continue;
    // The action may change the list; keep what is needed after it.
    HotSpotAction action = s.action;
    double sleep = s.sleep;
    bool release = s.release;
    wp::MouseDriver& m = ui.sys.mouse();
    m.hide();
    action(b, row, col, time, i + 1);
    m.show();
    if (release) ui.con().wait_release();
    if (sleep > 0) SLEEP(ui, sleep, time);
    return true;
  }
  return false;
}

int MHOTSPOT(Ui& ui, int top, int left, int bottom, int right, HotSpotAction action, int button, double sleep,
             int release) {
  return hotspot_add(ui, ui.mouse.menus, top, left, bottom, right, std::move(action), button, sleep, release);
}
int ACHOTSPOT(Ui& ui, int top, int left, int bottom, int right, HotSpotAction action, int button, double sleep,
              int release) {
  return hotspot_add(ui, ui.mouse.lists, top, left, bottom, right, std::move(action), button, sleep, release);
}
void MREMHOTSPO(Ui& ui, int number) { hotspot_remove(ui.mouse.menus, number); }
void ACREMHOTSP(Ui& ui, int number) { hotspot_remove(ui.mouse.lists, number); }
void MCOOLSPOT(Ui& ui, int number) { hotspot_warm(ui.mouse.menus, number, false); }
void ACCOOLSPOT(Ui& ui, int number) { hotspot_warm(ui.mouse.lists, number, false); }
void MWARMSPOT(Ui& ui, int number) { hotspot_warm(ui.mouse.menus, number, true); }
void ACWARMSPOT(Ui& ui, int number) { hotspot_warm(ui.mouse.lists, number, true); }

bool MIGNOREMOU(Ui& ui, int new_switch) {
  bool prev = ui.mouse.ignore_menus;
  if (new_switch >= 0) ui.mouse.ignore_menus = new_switch != 0;
  return prev;
}
bool ACIGNOREMO(Ui& ui, int new_switch) {
  bool prev = ui.mouse.ignore_lists;
  if (new_switch >= 0) ui.mouse.ignore_lists = new_switch != 0;
  return prev;
}
double MDEFSLEEP(Ui& ui, double new_default) {
  double prev = ui.mouse.default_sleep;
  if (new_default >= 0) ui.mouse.default_sleep = new_default;
  return prev;
}
bool MDEFRELEAS(Ui& ui, int new_default) {
  bool prev = ui.mouse.default_release;
  if (new_default >= 0) ui.mouse.default_release = new_default != 0;
  return prev;
}

bool wait_key_or_press(Ui& ui, bool use_mouse, Press& press, bool esc_first) {
  wp::Console& con = ui.con();
  if (!use_mouse) {
    while (con.typeahead_size() == 0) con.pump(-1);
    return true;
  }
  wp::MouseDriver& m = con.mouse();
  m.show();
  bool is_key = false;
  for (;;) {
    if (m.held()) {
      // A key and a held button in the same poll: the button wins and the
      // key is read and dropped -- except Esc where the caller tests it
      // first (the prompt menu).
      if (con.typeahead_size() > 0) {
        if (esc_first && con.peek_key() == wp::key::Esc) {
          is_key = true;
        } else {
          int last = con.last_key();
          con.inkey();
          con.set_last_key(last);
        }
      }
      break;
    }
    if (con.typeahead_size() > 0) {
      is_key = true;
      break;
    }
    con.pump(-1);
  }
  m.hide();
  if (is_key) return true;
  press.buttons = m.status().buttons;
  press.row = m.row();
  press.col = m.col();
  press.time = ui.sys.clock().seconds();
  return false;
}

}  // namespace wi

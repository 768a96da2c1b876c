// Mouse start, hot spots and the timed wait shared by the menu, the list
// chooser and the form reader.
#pragma once
#include <functional>
#include <vector>

namespace wi {

class Ui;

// Action of a hot spot: (button status, row, column, time of the press in
// seconds since midnight, hot spot number).
using HotSpotAction = std::function<void(int buttons, int row, int col, double time, int number)>;

struct HotSpot {
  int top = -1, left = -1, bottom = -1, right = -1;
  HotSpotAction action;
  double sleep = 0.2;
  bool release = false;
  int button = 0;  // 0: any button status
  bool warm = true;
  // A removed spot: rectangle -1, no action.
  bool free() const { return !action && top == -1; }
};

// A list of hot spots with the number of its first free slot (0: none).
struct HotSpotList {
  std::vector<HotSpot> spots;  // number n is spots[n - 1]
  int first_free = 0;
};

struct MouseLayer {
  bool driver_found = false;
  double default_sleep = 0.2;    // MDEFSLEEP
  bool default_release = false;  // MDEFRELEAS
  bool ignore_menus = false;     // MIGNOREMOU
  bool ignore_lists = false;     // ACIGNOREMO
  bool ignore_forms = false;     // RDIGNOREMO
  HotSpotList menus, lists, forms;
};

// MOUSE_INIT: true when a mouse driver is present.  Resets the driver until
// it has once been found, then on every call sets the coordinate ranges to
// the 80x25 screen (0..8*80, 0..8*25 virtual pixels).
bool MOUSE_INIT(Ui& ui);

// SLEEP(seconds [, start]): wait until start + seconds (seconds since
// midnight; start defaults to now), passing midnight as the clock does.
// Blocks on input with a timeout; keys that arrive stay queued.
void SLEEP(Ui& ui, double seconds, double start = -1);

// Hot-spot list operations (shared by the three lists).
int hotspot_add(Ui& ui, HotSpotList& list, int top, int left, int bottom, int right, HotSpotAction action,
                int button = 0, double sleep = -1, int release = -1);
void hotspot_remove(HotSpotList& list, int number);
void hotspot_warm(HotSpotList& list, int number, bool warm);
// Dispatch a press (button status b at row, col, pressed at `time`): the
// first warm spot containing the point whose button is 0 or b, searched
// from the last registered to the first when `last_first`, else from the
// first.  Runs its action, the release wait and the sleep.  Returns true
// when a spot took the press.
bool hotspot_dispatch(Ui& ui, HotSpotList& list, int b, int row, int col, double time, bool last_first);

// The named operations of the menus and lists.
int MHOTSPOT(Ui& ui, int top, int left, int bottom, int right, HotSpotAction action, int button = 0,
             double sleep = -1, int release = -1);
int ACHOTSPOT(Ui& ui, int top, int left, int bottom, int right, HotSpotAction action, int button = 0,
              double sleep = -1, int release = -1);
void MREMHOTSPO(Ui& ui, int number);
void ACREMHOTSP(Ui& ui, int number);
void MCOOLSPOT(Ui& ui, int number);
void ACCOOLSPOT(Ui& ui, int number);
void MWARMSPOT(Ui& ui, int number);
void ACWARMSPOT(Ui& ui, int number);
bool MIGNOREMOU(Ui& ui, int new_switch = -1);  // -1: leave as it is; returns the previous switch
bool ACIGNOREMO(Ui& ui, int new_switch = -1);
double MDEFSLEEP(Ui& ui, double new_default = -1);
bool MDEFRELEAS(Ui& ui, int new_default = -1);

// The input wait of the mouse-aware components: show the pointer, wait
// until a key is queued or a button is held.  On a press: returns false
// and fills the press (buttons, row, column, time of the press in seconds
// since midnight).  On a key: returns true (the key stays queued).  A key
// queued while a button is held is dropped in favour of the button, unless
// esc_first is set and the key is Esc.  Without the mouse it waits for a
// key alone.
struct Press {
  int buttons = 0;
  int row = 0;
  int col = 0;
  double time = 0;
};
bool wait_key_or_press(Ui& ui, bool use_mouse, Press& press, bool esc_first = false);

}  // namespace wi

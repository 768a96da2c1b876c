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
};

// A list of hot spots with the number of its first free slot (0: none).
struct HotSpotList {
  std::vector<HotSpot> spots;  // number n is spots[n - 1]
  int first_free = 0;
};

struct MouseLayer {
  bool driver_found = false;
  double default_sleep = 0.2;  // MDEFSLEEP
  bool default_release = false;  // MDEFRELEAS
  bool ignore_menus = false;   // MIGNOREMOU
  bool ignore_lists = false;   // ACIGNOREMO
  bool ignore_forms = false;   // RDIGNOREMO
  HotSpotList menus, lists, forms;
};

}  // namespace wi

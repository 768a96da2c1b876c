#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "input/ui.h"
#include "term/headless.h"
#include "term/keys.h"

namespace {

struct MouseLayerTest : ::testing::Test {
  std::string dir = std::filesystem::temp_directory_path().string();
  wp::HeadlessBackend be;
  wp::Sys sys{be, dir};
  wi::Ui ui{sys};
  double now() { return be.fake_clock().seconds(); }
  double mono() { return be.fake_clock().monotonic(); }
};

TEST_F(MouseLayerTest, SleepBlocksForExactlyTheTimeAndKeepsKeysThatArrive) {
  be.keys("x").pause(0.1).key(wp::key::F2);
  double t0 = mono();
  wi::SLEEP(ui, 0.5);
  EXPECT_DOUBLE_EQ(mono() - t0, 0.5);
  ASSERT_EQ(sys.con().typeahead_size(), 2u);
  EXPECT_EQ(sys.con().inkey(), 'x');
  EXPECT_EQ(sys.con().inkey(), wp::key::F2);
}

TEST_F(MouseLayerTest, SleepCountsFromTheGivenStart) {
  double start = now();
  be.fake_clock().advance(0.15);
  double t0 = mono();
  wi::SLEEP(ui, 0.2, start);
  EXPECT_NEAR(mono() - t0, 0.05, 1e-9);
  // A start long past: no wait at all.
  t0 = mono();
  wi::SLEEP(ui, 0.2, start);
  EXPECT_DOUBLE_EQ(mono() - t0, 0.0);
}

TEST_F(MouseLayerTest, SleepPastMidnightCountsFromTheNewDay) {
  // start + seconds above 86399: 86399 is taken off the start and the wait
  // first lets the clock pass midnight, so 86399.5 + 1 ends at 1.5 of the
  // next day.
  be.fake_clock().set(be.fake_clock().today(), 86399.5);
  int day = be.fake_clock().today();
  double t0 = mono();
  wi::SLEEP(ui, 1.0);
  EXPECT_EQ(be.fake_clock().today(), day + 1);
  EXPECT_NEAR(now(), 1.5, 1e-6);
  EXPECT_NEAR(mono() - t0, 2.0, 1e-6);
}

TEST_F(MouseLayerTest, MouseInitResetsTheDriverOnlyUntilFound) {
  EXPECT_TRUE(wi::MOUSE_INIT(ui));
  sys.mouse().show();
  EXPECT_TRUE(wi::MOUSE_INIT(ui));
  EXPECT_TRUE(sys.mouse().pointer_visible()) << "a second start must not reset the driver";
  sys.mouse().hide();
}

TEST(MouseLayerNoDriver, MouseInitReportsNoDriver) {
  wp::HeadlessBackend be(false);
  wp::Sys sys(be, std::filesystem::temp_directory_path().string());
  wi::Ui ui(sys);
  EXPECT_FALSE(wi::MOUSE_INIT(ui));
  EXPECT_FALSE(ui.mouse.driver_found);
}

TEST_F(MouseLayerTest, HotSpotSlotsAreReusedAndTrailingFreeSlotsDropped) {
  auto act = [](int, int, int, double, int) {};
  wi::HotSpotList& l = ui.mouse.menus;
  EXPECT_EQ(wi::MHOTSPOT(ui, 0, 0, 1, 1, act), 1);
  EXPECT_EQ(wi::MHOTSPOT(ui, 0, 0, 1, 1, act), 2);
  EXPECT_EQ(wi::MHOTSPOT(ui, 0, 0, 1, 1, act), 3);
  wi::MREMHOTSPO(ui, 2);
  EXPECT_EQ(l.first_free, 2);
  EXPECT_EQ(l.spots.size(), 3u);
  EXPECT_EQ(l.spots[1].top, -1);
  // The only free slot is the last: the array keeps it.
  wi::MREMHOTSPO(ui, 3);
  EXPECT_EQ(l.first_free, 2);
  EXPECT_EQ(l.spots.size(), 2u) << "trailing free records go, down to the first free slot";
  EXPECT_EQ(wi::MHOTSPOT(ui, 0, 0, 1, 1, act), 2);
  EXPECT_EQ(l.first_free, 0);
  EXPECT_EQ(wi::MHOTSPOT(ui, 0, 0, 1, 1, act), 3);
  wi::MREMHOTSPO(ui, 1);
  wi::MREMHOTSPO(ui, 3);
  EXPECT_EQ(l.first_free, 1);
  EXPECT_EQ(l.spots.size(), 2u) << "slot 3 goes, slot 2 still holds a spot";
}

TEST_F(MouseLayerTest, DispatchTakesTheLastWarmMatchingSpot) {
  std::vector<int> calls;
  auto rec = [&](int, int, int, double, int n) { calls.push_back(n); };
  int a = wi::ACHOTSPOT(ui, 0, 0, 10, 10, rec, 0, 0);
  int b = wi::ACHOTSPOT(ui, 5, 5, 6, 6, rec, 0, 0);
  int c = wi::ACHOTSPOT(ui, 5, 5, 6, 6, rec, /*button=*/2, 0);
  struct Case { int buttons, row, col; int want; };
  const Case cases[] = {
      {1, 5, 5, b},   // c wants the right button only
      {2, 5, 5, c},   // last registered first
      {1, 0, 0, a},   // only a covers it
      {1, 11, 0, 0},  // none
  };
  for (const Case& k : cases) {
    calls.clear();
    bool took = wi::hotspot_dispatch(ui, ui.mouse.lists, k.buttons, k.row, k.col, now(), true);
    EXPECT_EQ(took, k.want != 0) << k.row << "," << k.col;
    if (k.want) {
      EXPECT_EQ(calls, std::vector<int>{k.want});
    }
  }
  wi::ACCOOLSPOT(ui, b);
  calls.clear();
  wi::hotspot_dispatch(ui, ui.mouse.lists, 1, 5, 5, now(), true);
  EXPECT_EQ(calls, std::vector<int>{a}) << "a cool spot is passed over";
  wi::ACWARMSPOT(ui, b);
  calls.clear();
  wi::hotspot_dispatch(ui, ui.mouse.lists, 1, 5, 5, now(), true);
  EXPECT_EQ(calls, std::vector<int>{b});
}

TEST_F(MouseLayerTest, DispatchSleepsFromThePressAndWaitsForRelease) {
  wi::MDEFSLEEP(ui, 0.5);
  EXPECT_EQ(wi::MDEFRELEAS(ui, 1), false);
  int n = wi::MHOTSPOT(ui, 0, 0, 24, 79, [](int, int, int, double, int) {});
  EXPECT_DOUBLE_EQ(ui.mouse.menus.spots[n - 1].sleep, 0.5);
  EXPECT_TRUE(ui.mouse.menus.spots[n - 1].release);
  // Pressed 0.1 s ago, released 0.7 s from now: the release wait comes
  // first, then the sleep is already over.
  sys.mouse().feed(wp::InputEvent::make_mouse(1, 3, 3));
  double press = now() - 0.1;
  be.pause(0.7).release(3, 3);
  double t0 = mono();
  EXPECT_TRUE(wi::hotspot_dispatch(ui, ui.mouse.menus, 1, 3, 3, press, true));
  EXPECT_NEAR(mono() - t0, 0.7, 1e-9);
  EXPECT_FALSE(sys.mouse().held());
  // Without release wait: sleep 0.5 counted from the press.
  ui.mouse.menus.spots[n - 1].release = false;
  press = now() - 0.1;
  t0 = mono();
  wi::hotspot_dispatch(ui, ui.mouse.menus, 1, 3, 3, press, true);
  EXPECT_NEAR(mono() - t0, 0.4, 1e-9);
}

TEST_F(MouseLayerTest, SwitchesReturnThePreviousValue) {
  EXPECT_FALSE(wi::MIGNOREMOU(ui, 1));
  EXPECT_TRUE(wi::MIGNOREMOU(ui));
  EXPECT_TRUE(wi::MIGNOREMOU(ui, 0));
  EXPECT_FALSE(wi::ACIGNOREMO(ui, 1));
  EXPECT_TRUE(ui.mouse.ignore_lists);
  EXPECT_DOUBLE_EQ(wi::MDEFSLEEP(ui, 0), 0.2);
  EXPECT_DOUBLE_EQ(wi::MDEFSLEEP(ui), 0.0);
}

TEST_F(MouseLayerTest, InputWaitReportsKeysAndPresses) {
  wi::MOUSE_INIT(ui);
  wi::Press p;
  be.pause(1).press(7, 12, 2);
  double t0 = now();
  EXPECT_FALSE(wi::wait_key_or_press(ui, true, p));
  EXPECT_EQ(p.buttons, 2);
  EXPECT_EQ(p.row, 7);
  EXPECT_EQ(p.col, 12);
  EXPECT_DOUBLE_EQ(p.time, t0 + 1);
  EXPECT_FALSE(sys.mouse().pointer_visible()) << "the pointer shows only while waiting";

  // A key that waits while a button is held is dropped for the button;
  // Esc stays when the caller tests it first.
  sys.con().set_last_key('Q');
  sys.con().queue_key('x');
  EXPECT_FALSE(wi::wait_key_or_press(ui, true, p));
  EXPECT_EQ(sys.con().typeahead_size(), 0u);
  EXPECT_EQ(sys.con().last_key(), 'Q');
  sys.con().queue_key(wp::key::Esc);
  EXPECT_TRUE(wi::wait_key_or_press(ui, true, p, true));
  EXPECT_EQ(sys.con().inkey(), wp::key::Esc);

  // Without the mouse, presses are taken in but the wait goes on for a key.
  be.release(7, 12).click(3, 3).keys("k");
  EXPECT_TRUE(wi::wait_key_or_press(ui, false, p));
  EXPECT_EQ(sys.con().inkey(), 'k');
}

}  // namespace

// A second start of the program while the clock runs: the clock comes into view (back where a clock
// starts when it lies off every monitor), goes on top, and flashes its time a few times.
#include <gtest/gtest.h>

#include "clock_fakes.h"

namespace clk::test {
namespace {

// The time's reversals through a whole flash: one entry per phase, from the second start on.
std::vector<bool> FlashPhases(Rig& rig, ClockModel& f) {
  std::vector<bool> phases{f.TimeReversed()};
  for (int guard = 0; guard < 20 && rig.window.timers.count(Timer::Flash); ++guard) {
    f.OnTimer(Timer::Flash);
    phases.push_back(f.TimeReversed());
  }
  return phases;
}

TEST(StartedAgain, AClockOffEveryMonitorComesBackAsAtStartOnTopAndFlashes) {
  Rig rig;
  ClockModel& f = rig.Start();
  f.OnSecond();
  const Rect laidOut = f.Bounds();
  const int width = laidOut.right - laidOut.left, height = laidOut.bottom - laidOut.top;
  f.OnMoved({4000, 3000});  // another program moved it away
  const int lifts = rig.window.lifts;

  f.OnStartedAgain();
  EXPECT_EQ(f.Bounds(), (Rect{960, 540, 960 + width, 540 + height}));
  EXPECT_EQ(rig.window.bounds, f.Bounds());
  EXPECT_EQ(rig.window.lifts, lifts + 1);
  EXPECT_EQ(rig.window.timers[Timer::Flash], kFlashPhaseMs);
  const std::vector<bool> phases = FlashPhases(rig, f);
  EXPECT_EQ(phases, (std::vector<bool>{true, false, true, false, true, false}));
  EXPECT_FALSE(rig.window.timers.count(Timer::Flash)) << "the flash ends by itself";
  EXPECT_TRUE(rig.files.writes.empty()) << "the new place is saved with the next save, as a drag's";
  EXPECT_TRUE(f.Ticking());
}

TEST(StartedAgain, AClockOnScreenStaysWhereItIs) {
  struct Case {
    const char* what;
    Point place;
  };
  const Case cases[] = {{"on the primary monitor", {100, 200}},
                        {"on a monitor left of the primary one", {-1500, 300}}};
  for (const Case& c : cases) {
    Rig rig;
    rig.screen.virtualScreen = {-1920, 0, 1920, 1080};
    rig.screen.monitors = {{0, 0, 1920, 1080}, {-1920, 0, 0, 1080}};
    ClockModel& f = rig.Start();
    f.OnMoved(c.place);
    const Rect before = f.Bounds();
    f.OnStartedAgain();
    EXPECT_EQ(f.Bounds(), before) << c.what;
    EXPECT_TRUE(f.TimeReversed()) << c.what;
  }
}

TEST(StartedAgain, AnotherStartDuringAFlashFlashesAfresh) {
  Rig rig;
  ClockModel& f = rig.Start();
  f.OnStartedAgain();
  f.OnTimer(Timer::Flash);
  f.OnTimer(Timer::Flash);
  f.OnStartedAgain();
  EXPECT_EQ(FlashPhases(rig, f), (std::vector<bool>{true, false, true, false, true, false}));
}

}  // namespace
}  // namespace clk::test

// When the fee worker searches: reported changes settle before a search but never wait long, and the
// safety walk comes at least every few seconds, less often when a walk is costly.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "core/fee/watch_schedule.h"

namespace clk {
namespace {

using namespace std::chrono_literals;
using TimePoint = TreeWatchSchedule::TimePoint;
const TimePoint t0{};

std::optional<long long> MsAfterStart(std::optional<TimePoint> t) {
  if (!t) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(*t - t0).count();
}

TEST(TreeWatchSchedule, ReportedChangesSettleButNeverWaitLong) {
  struct Case {
    const char* name;
    std::vector<int> changesMs;
    std::optional<long long> searchAtMs;
  };
  const Case cases[] = {
      {"none", {}, std::nullopt},
      {"one change: when it has settled", {0}, 20},
      {"two close together: after the second", {0, 15}, 35},
      {"a burst: no later than 60 ms after the first", {0, 10, 20, 30, 40, 50, 60, 70}, 60},
      {"apart by more than the settling time: the first is due before the second", {0, 25}, 45},
  };
  for (const Case& c : cases) {
    TreeWatchSchedule schedule;
    for (int ms : c.changesMs) schedule.OnChange(t0 + std::chrono::milliseconds(ms));
    EXPECT_EQ(MsAfterStart(schedule.ChangeSearchAt()), c.searchAtMs) << c.name;
  }
}

TEST(TreeWatchSchedule, ASearchAnswersTheChangesBeforeIt) {
  TreeWatchSchedule schedule;
  schedule.OnChange(t0);
  schedule.OnSearched(t0 + 20ms, t0 + 22ms, false);
  EXPECT_EQ(schedule.ChangeSearchAt(), std::nullopt);

  // A change taken after the search started (it came in while the search ran) still waits.
  schedule.OnChange(t0 + 30ms);
  schedule.OnChange(t0 + 45ms);
  schedule.OnSearched(t0 + 40ms, t0 + 50ms, false);
  EXPECT_EQ(MsAfterStart(schedule.ChangeSearchAt()), 65);
}

TEST(TreeWatchSchedule, SafetyWalkEveryFewSecondsOrLessOftenWhenCostly) {
  struct Case {
    const char* name;
    std::chrono::milliseconds walkTook;
    std::chrono::milliseconds interval;
  };
  const Case cases[] = {
      {"a quick walk: every 5 s", 2ms, 5000ms},
      {"10 ms: still 5 s", 10ms, 5000ms},
      {"100 ms: one part in 500 of the time", 100ms, 50000ms},
  };
  for (const Case& c : cases) {
    TreeWatchSchedule schedule;
    EXPECT_TRUE(schedule.SafetyWalkDue(t0)) << c.name << ": nothing walked yet";
    const TimePoint end = t0 + 1s + c.walkTook;
    schedule.OnSearched(t0 + 1s, end, true);
    EXPECT_EQ(schedule.SafetyInterval(), c.interval) << c.name;
    EXPECT_FALSE(schedule.SafetyWalkDue(end + c.interval - 1ms)) << c.name;
    // Replays in between do not count as a walk of everything.
    schedule.OnSearched(end + 1s, end + 1s + 1ms, false);
    EXPECT_TRUE(schedule.SafetyWalkDue(end + c.interval)) << c.name;
  }
}

TEST(TreeWatchSchedule, WatchesWhilePollsCome) {
  TreeWatchSchedule schedule;
  EXPECT_FALSE(schedule.Watching(t0));
  schedule.OnPoll(t0);
  EXPECT_TRUE(schedule.Watching(t0 + 1999ms));
  EXPECT_FALSE(schedule.Watching(t0 + 2000ms));
}

}  // namespace
}  // namespace clk

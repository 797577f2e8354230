// The fee worker's timing of searches: polls, reported changes and the safety walk.
#include "core/fee/watch_schedule.h"

#include <algorithm>

namespace clk {

void TreeWatchSchedule::OnChange(TimePoint now) {
  if (!firstChange_) firstChange_ = now;
  lastChange_ = now;
}

std::optional<TreeWatchSchedule::TimePoint> TreeWatchSchedule::ChangeSearchAt() const {
  if (!firstChange_) return std::nullopt;
  return std::min(*lastChange_ + timing_.settle, *firstChange_ + timing_.maxDelay);
}

void TreeWatchSchedule::OnPoll(TimePoint now) { lastPoll_ = now; }

bool TreeWatchSchedule::Watching(TimePoint now) const { return lastPoll_ && now < *WatchEndsAt(); }

std::optional<TreeWatchSchedule::TimePoint> TreeWatchSchedule::WatchEndsAt() const {
  if (!lastPoll_) return std::nullopt;
  return *lastPoll_ + timing_.idleAfter;
}

bool TreeWatchSchedule::SafetyWalkDue(TimePoint now) const {
  return !lastFullWalkEnd_ || now - *lastFullWalkEnd_ >= SafetyInterval();
}

void TreeWatchSchedule::OnSearched(TimePoint start, TimePoint end, bool walkedEverything) {
  // Changes reported during the search are not taken before it ends, so none is later than `start`.
  if (firstChange_ && *lastChange_ <= start) firstChange_.reset(), lastChange_.reset();
  if (walkedEverything) {
    lastFullWalkEnd_ = end;
    lastFullWalkTook_ = end - start;
  }
}

std::chrono::milliseconds TreeWatchSchedule::SafetyInterval() const {
  const auto byCost = std::chrono::duration_cast<std::chrono::milliseconds>(lastFullWalkTook_ * timing_.safetyCostFactor);
  return std::max(timing_.minSafetyInterval, byCost);
}

}  // namespace clk

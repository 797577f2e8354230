// When the fee worker searches the quote terminal's windows. Every poll of the clock's fee timer
// searches, replaying what the memory holds (ContractMemory), so a text that changes without any
// report is still followed within one poll interval. A reported change makes a search soon: once the
// reports have settled for `settle`, and never later than `maxDelay` after the first of them. And as
// a safety net against reports that never came, a poll now and then forgets everything and walks it
// all again: at least every `minSafetyInterval`, and no more often than lets that walk take one part
// in `safetyCostFactor` of the time (a big tree under a slow window system walks less often). Without
// polls (the fee display is off) nothing is watched.
#pragma once
#include <chrono>
#include <optional>

namespace clk {

struct TreeWatchTiming {
  std::chrono::milliseconds settle{20};
  std::chrono::milliseconds maxDelay{60};
  std::chrono::milliseconds minSafetyInterval{5000};
  int safetyCostFactor = 500;
  // No poll for this long: the fee display is off, and the watch stops.
  std::chrono::milliseconds idleAfter{2000};
};

class TreeWatchSchedule {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  explicit TreeWatchSchedule(TreeWatchTiming timing = {}) : timing_(timing) {}

  // A reported change that calls for a search.
  void OnChange(TimePoint now);
  // When the search for the reported changes is due; nullopt when none is waiting.
  std::optional<TimePoint> ChangeSearchAt() const;

  // The clock's fee timer asked for a poll, which searches.
  void OnPoll(TimePoint now);
  // Whether polls still come; reports are then worth taking.
  bool Watching(TimePoint now) const;
  // When Watching ends unless another poll comes; nullopt before the first poll.
  std::optional<TimePoint> WatchEndsAt() const;
  // Whether this poll's search should forget everything and walk it all.
  bool SafetyWalkDue(TimePoint now) const;

  // A search ran from `start` to `end`; `walkedEverything` when it remembered nothing beforehand
  // and was not cut short. It answers every change reported before it started.
  void OnSearched(TimePoint start, TimePoint end, bool walkedEverything);

  // The time from one complete walk of everything to the next safety walk.
  std::chrono::milliseconds SafetyInterval() const;

 private:
  TreeWatchTiming timing_;
  std::optional<TimePoint> firstChange_, lastChange_;
  std::optional<TimePoint> lastPoll_;
  std::optional<TimePoint> lastFullWalkEnd_;
  std::chrono::steady_clock::duration lastFullWalkTook_{};
};

}  // namespace clk

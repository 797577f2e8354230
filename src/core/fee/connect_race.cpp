// The timing of overlapping connection attempts.
#include "core/fee/connect_race.h"

#include <algorithm>

namespace clk {

ConnectRace::ConnectRace(std::size_t attempts, Ms delay) : delay_(delay), failed_(attempts, false) {}

std::optional<std::size_t> ConnectRace::StartDue(Ms now) {
  if (started_ == failed_.size() || now < nextStart_) return std::nullopt;
  const std::size_t attempt = started_++;
  nextStart_ = now + delay_;
  return attempt;
}

std::optional<ConnectRace::Ms> ConnectRace::NextStart() const {
  if (started_ == failed_.size()) return std::nullopt;
  return nextStart_;
}

void ConnectRace::Failed(std::size_t attempt, Ms now) {
  if (attempt >= started_ || failed_[attempt]) return;
  failed_[attempt] = true;
  // The latest attempt has failed: waiting out its delay would only waste time.
  if (attempt + 1 == started_) nextStart_ = std::min(nextStart_, now);
}

bool ConnectRace::AllFailed() const { return started_ == failed_.size() && InFlight() == 0; }

std::size_t ConnectRace::InFlight() const {
  return static_cast<std::size_t>(std::count(failed_.begin(), failed_.begin() + static_cast<std::ptrdiff_t>(started_), false));
}

std::vector<std::size_t> InterleaveFamilies(const std::vector<int>& families) {
  std::vector<std::size_t> order;
  if (families.empty()) return order;
  const int first = families.front();
  std::vector<std::size_t> same, other;
  for (std::size_t i = 0; i < families.size(); ++i) (families[i] == first ? same : other).push_back(i);
  std::size_t a = 0, b = 0;
  while (a < same.size() || b < other.size()) {
    if (a < same.size()) order.push_back(same[a++]);
    if (b < other.size()) order.push_back(other[b++]);
  }
  return order;
}

}  // namespace clk

// When to start the connection attempts to the fee service's addresses. A host name may resolve to
// several addresses, and the first one may never answer (an IPv6 route that drops everything, say);
// tried one after another, that address alone would use up the whole connect limit. So the attempts
// overlap: the first starts at once, each next one a fixed delay after the one before, or at once
// when the one before has failed; the first attempt to connect wins. This is the timing alone, free
// of sockets, so that it can be checked with made-up times; the Win32 layer does the connecting.
#pragma once
#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

namespace clk {

// The delay between the starts of two attempts when the earlier one has neither connected nor failed.
inline constexpr std::chrono::milliseconds kConnectAttemptDelay{250};

class ConnectRace {
 public:
  using Ms = std::chrono::milliseconds;  // time since the race began

  explicit ConnectRace(std::size_t attempts, Ms delay = kConnectAttemptDelay);

  // The attempt to start at `now`, if one falls due: attempts start in order, the first at once,
  // each next one `delay` after the previous start or as soon as the previous one has failed. Call
  // it until it gives nullopt, since several may be due together.
  std::optional<std::size_t> StartDue(Ms now);
  // When the next attempt falls due if nothing fails before; nullopt once every attempt has started.
  std::optional<Ms> NextStart() const;
  // Attempt `attempt` (a started one) has failed at `now`.
  void Failed(std::size_t attempt, Ms now);
  // Every attempt has started and failed: nothing more can connect.
  bool AllFailed() const;
  // Attempts started and not failed.
  std::size_t InFlight() const;

 private:
  Ms delay_;
  std::vector<bool> failed_;
  std::size_t started_ = 0;
  Ms nextStart_{0};
};

// Orders resolved addresses for the race: the first address's family first, then alternating
// between the two families (as long as both have addresses left), each family keeping its own
// order. `families` holds one family id per address; the result is the order of indices into it.
std::vector<std::size_t> InterleaveFamilies(const std::vector<int>& families);

}  // namespace clk

// The time the clock shows when the network time is in use: the PC's clock plus the measured
// offset, and the second boundaries of that time, which the second pulse waits for. Pure arithmetic
// on FILETIME-like counts (100 ns ticks since 1601-01-01 UTC).
#pragma once
#include <cstdint>
#include <optional>

namespace clk {

// The PC's time with the offset added; the PC's time itself when there is no offset.
inline constexpr std::int64_t CorrectedTime(std::int64_t pcTime, std::optional<std::int64_t> offset) {
  return offset ? pcTime + *offset : pcTime;
}

// The whole second that `ticks` falls in (seconds since 1601), also before 1601.
std::int64_t SecondOf(std::int64_t ticks);
// Ticks from `ticks` until `margin` after the next second boundary: what a timer started then waits
// so as to wake just after the shown second changes. In (margin, 1 s + margin].
std::int64_t TicksToNextSecond(std::int64_t ticks, std::int64_t margin = 0);

}  // namespace clk

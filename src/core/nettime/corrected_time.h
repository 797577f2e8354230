// The time the clock shows when the network time is in use: the PC's clock plus the measured
// offset. Pure arithmetic on FILETIME-like counts (100 ns ticks since 1601-01-01), so the Win32 layer
// reads the clock once and the calendar and the second boundaries come from here.
#pragma once
#include <cstdint>
#include <optional>

#include "core/ports.h"

namespace clk {

// The PC's time with the offset added; the PC's time itself when there is no offset.
inline constexpr std::int64_t CorrectedTime(std::int64_t pcTime, std::optional<std::int64_t> offset) {
  return offset ? pcTime + *offset : pcTime;
}

// The calendar fields of a count of 100 ns ticks since 1601-01-01 (proleptic Gregorian calendar),
// with the weekday. Given a local-time count it gives the local wall time; given UTC, UTC.
LocalTime WallTimeFromTicks(std::int64_t ticks);
// The wall time of the PC's local-time count corrected by the offset.
inline LocalTime CorrectedWallTime(std::int64_t pcLocalTime, std::optional<std::int64_t> offset) {
  return WallTimeFromTicks(CorrectedTime(pcLocalTime, offset));
}

// The whole second of the corrected clock that the PC's time `pcTime` falls in (seconds since 1601).
std::int64_t CorrectedSecond(std::int64_t pcTime, std::optional<std::int64_t> offset);
// Ticks from `pcTime` until `margin` after the next second boundary of the corrected clock: what a
// timer started at `pcTime` waits so as to wake just after the shown second changes. In (margin,
// 1 s + margin].
std::int64_t TicksToNextCorrectedSecond(std::int64_t pcTime, std::optional<std::int64_t> offset,
                                        std::int64_t margin = 0);

}  // namespace clk

#include "core/nettime/corrected_time.h"

#include "core/nettime/sntp.h"

namespace clk {
namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

std::int64_t SecondOf(std::int64_t ticks) { return FloorDiv(ticks, kTicksPerSecond); }

std::int64_t TicksToNextSecond(std::int64_t ticks, std::int64_t margin) {
  return (SecondOf(ticks) + 1) * kTicksPerSecond + margin - ticks;
}

}  // namespace clk

#include "core/nettime/corrected_time.h"

#include "core/nettime/sntp.h"

namespace clk {
namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days since 1970-01-01 to year, month and day (Howard Hinnant's civil_from_days).
void CivilFromDays(std::int64_t days, int& year, int& month, int& day) {
  days += 719468;
  const std::int64_t era = FloorDiv(days, 146097);
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

LocalTime WallTimeFromTicks(std::int64_t ticks) {
  const std::int64_t unixTicks = UnixFromFileTime(ticks);
  const std::int64_t days = FloorDiv(unixTicks, 86'400 * kTicksPerSecond);
  const std::int64_t inDay = unixTicks - days * 86'400 * kTicksPerSecond;
  LocalTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.weekday = static_cast<int>(((days + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
  const std::int64_t ms = inDay / kTicksPerMs;
  t.hour = static_cast<int>(ms / 3'600'000);
  t.minute = static_cast<int>(ms / 60'000 % 60);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.millisecond = static_cast<int>(ms % 1000);
  return t;
}

std::int64_t CorrectedSecond(std::int64_t pcTime, std::optional<std::int64_t> offset) {
  return FloorDiv(CorrectedTime(pcTime, offset), kTicksPerSecond);
}

std::int64_t TicksToNextCorrectedSecond(std::int64_t pcTime, std::optional<std::int64_t> offset,
                                        std::int64_t margin) {
  const std::int64_t corrected = CorrectedTime(pcTime, offset);
  return (FloorDiv(corrected, kTicksPerSecond) + 1) * kTicksPerSecond + margin - corrected;
}

}  // namespace clk

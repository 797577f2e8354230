// The time shown with the network offset: calendar fields of a FILETIME-like count, the corrected
// wall time around midnight, a year's end and a leap day, and the wait to the corrected second.
#include <gtest/gtest.h>

#include "core/nettime/corrected_time.h"
#include "core/nettime/sntp.h"

namespace clk {
namespace {

constexpr std::int64_t kSecond = kTicksPerSecond;
constexpr std::int64_t kMs = kTicksPerMs;
constexpr std::int64_t At(std::int64_t unixSeconds, std::int64_t ms = 0) {
  return FileTimeFromUnix(unixSeconds * kSecond + ms * kMs);
}

void ExpectWallTime(const LocalTime& got, const LocalTime& want, const char* what) {
  EXPECT_EQ(got.year, want.year) << what;
  EXPECT_EQ(got.month, want.month) << what;
  EXPECT_EQ(got.day, want.day) << what;
  EXPECT_EQ(got.weekday, want.weekday) << what;
  EXPECT_EQ(got.hour, want.hour) << what;
  EXPECT_EQ(got.minute, want.minute) << what;
  EXPECT_EQ(got.second, want.second) << what;
  EXPECT_EQ(got.millisecond, want.millisecond) << what;
}

TEST(WallTimeFromTicks, CalendarFieldsAndWeekday) {
  struct Case { const char* what; std::int64_t ticks; LocalTime want; };
  const Case cases[] = {
      {"1601-01-01, a Monday", 0, {1601, 1, 1, 1, 0, 0, 0, 0}},
      {"1900-01-01, a Monday", kNtpEpochTicks, {1900, 1, 1, 1, 0, 0, 0, 0}},
      {"1970-01-01, a Thursday", kUnixEpochTicks, {1970, 1, 1, 4, 0, 0, 0, 0}},
      {"leap day 2000", At(951'825'600), {2000, 2, 29, 2, 12, 0, 0, 0}},
      {"2023-09-10 11:58:15.123, a Sunday", At(1'694'347'095, 123), {2023, 9, 10, 0, 11, 58, 15, 123}},
      {"the last tick of 2023", At(1'704'067'200) - 1, {2023, 12, 31, 0, 23, 59, 59, 999}},
      {"NTP era 1 begins", At(2'085'978'496), {2036, 2, 7, 4, 6, 28, 16, 0}},
  };
  for (const Case& c : cases) ExpectWallTime(WallTimeFromTicks(c.ticks), c.want, c.what);
}

TEST(CorrectedWallTime, OffsetCarriesAcrossMidnightYearEndAndLeapDay) {
  struct Case { const char* what; std::int64_t pc; std::optional<std::int64_t> offset; LocalTime want; };
  const std::int64_t newYearsEve = At(1'704'067'199, 500);  // 2023-12-31 23:59:59.500, a Sunday
  const std::int64_t leapEve = At(1'709'164'799, 900);      // 2024-02-28 23:59:59.900, a Wednesday
  const Case cases[] = {
      {"no offset: the PC's time", newYearsEve, std::nullopt, {2023, 12, 31, 0, 23, 59, 59, 500}},
      {"PC behind by 0.6 s: already next year", newYearsEve, 6'000'000, {2024, 1, 1, 1, 0, 0, 0, 100}},
      {"PC ahead by 0.6 s, just after midnight: still the old year", At(1'704'067'200, 100), -6'000'000,
       {2023, 12, 31, 0, 23, 59, 59, 500}},
      {"PC behind by 0.2 s: into the leap day", leapEve, 2'000'000, {2024, 2, 29, 4, 0, 0, 0, 100}},
      {"PC behind by a day less a second", leapEve, (86'400 - 1) * kSecond, {2024, 2, 29, 4, 23, 59, 58, 900}},
      {"PC behind by 2.5 s within the day", At(1'694'347'095, 123), 25'000'000, {2023, 9, 10, 0, 11, 58, 17, 623}},
  };
  for (const Case& c : cases) ExpectWallTime(CorrectedWallTime(c.pc, c.offset), c.want, c.what);
}

TEST(CorrectedSecondBoundary, WaitEndsJustAfterTheShownSecondChanges) {
  const std::int64_t margin = 2'000;  // 0.2 ms
  struct Case { const char* what; std::int64_t pc; std::optional<std::int64_t> offset; std::int64_t wait; };
  const std::int64_t t = At(1'694'347'095, 300);  // .300 past a second of the PC's clock
  const Case cases[] = {
      {"no offset", t, std::nullopt, 700 * kMs},
      {"PC behind 2.5 s", t, 25'000'000, 200 * kMs},
      {"PC ahead 0.3 s: exactly on a corrected boundary", t, -3'000'000, 1'000 * kMs},
      {"PC ahead 1.234 s", t, -12'340'000, 934 * kMs},
      {"sub-millisecond offset", t, 1'234, 700 * kMs - 1'234},
  };
  for (const Case& c : cases) {
    const std::int64_t wait = TicksToNextCorrectedSecond(c.pc, c.offset, margin);
    EXPECT_EQ(wait, c.wait + margin) << c.what;
    // Waking then shows the next corrected second; a tick before the boundary still the same one.
    EXPECT_EQ(CorrectedSecond(c.pc + wait, c.offset), CorrectedSecond(c.pc, c.offset) + 1) << c.what;
    EXPECT_EQ(CorrectedSecond(c.pc + wait - margin - 1, c.offset), CorrectedSecond(c.pc, c.offset)) << c.what;
  }
  EXPECT_EQ(CorrectedSecond(At(1'694'347'095, 999), 1 * kMs), 1'694'347'096 + kUnixEpochTicks / kSecond);
}

}  // namespace
}  // namespace clk

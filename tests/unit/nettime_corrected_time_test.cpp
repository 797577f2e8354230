// The time shown with the network offset: the wait from a moment of the PC's clock to the next
// second of the corrected time, which the second pulse sleeps.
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
    const std::int64_t shown = CorrectedTime(c.pc, c.offset);
    const std::int64_t wait = TicksToNextSecond(shown, margin);
    EXPECT_EQ(wait, c.wait + margin) << c.what;
    // Waking then shows the next corrected second; a tick before the boundary still the same one.
    EXPECT_EQ(SecondOf(shown + wait), SecondOf(shown) + 1) << c.what;
    EXPECT_EQ(SecondOf(shown + wait - margin - 1), SecondOf(shown)) << c.what;
  }
  EXPECT_EQ(SecondOf(CorrectedTime(At(1'694'347'095, 999), 1 * kMs)), 1'694'347'096 + kUnixEpochTicks / kSecond);
  EXPECT_EQ(SecondOf(-1), -1) << "before 1601 the second still begins at its boundary";
}

}  // namespace
}  // namespace clk

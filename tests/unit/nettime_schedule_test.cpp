// When the clock asks the time server and what it keeps of the answers: start-up, the switch, the
// 16-minute cadence, retries after a failed burst, jumps of the PC's clock and the spacing of the
// bursts they call for, the servers' kiss-o'-death codes, and the tooltip line.
#include <gtest/gtest.h>

#include "core/nettime/schedule.h"

namespace clk {
namespace {

constexpr std::int64_t kMs = kTicksPerMs;
constexpr std::int64_t kMinute = 60'000;  // in ms
constexpr std::int64_t kStart = 1'000'000;

BurstResult Measured(std::int64_t offset) { return {SntpSample{offset, 15 * kMs}}; }
BurstResult Silent() { return {}; }
BurstResult RateLimited() { return {std::nullopt, true, false}; }
BurstResult Refused() { return {std::nullopt, false, true}; }

// Runs the burst that is due now and ends it at `doneMs` with `result`.
void RunBurst(NetTimeSchedule& s, std::int64_t doneMs, const BurstResult& result) {
  ASSERT_TRUE(s.NextBurstAtMs().has_value());
  const std::uint64_t ticket = s.BeginBurst(*s.NextBurstAtMs());
  s.OnBurstDone(ticket, result, doneMs);
}

TEST(NetTimeSchedule, AsksAtStartAndEvery16MinutesWhileOn) {
  NetTimeSchedule s;
  s.Start(kStart, true);
  EXPECT_EQ(s.Status(), NetTimeStatus::Measuring);
  EXPECT_EQ(s.NextBurstAtMs(), kStart);
  const std::uint64_t ticket = s.BeginBurst(kStart);
  EXPECT_FALSE(s.NextBurstAtMs().has_value()) << "one burst at a time";
  EXPECT_EQ(s.Offset(), std::nullopt) << "the PC's time until a measurement lands";
  s.OnBurstDone(ticket, Measured(2'500 * kMs), kStart + 6'000);
  EXPECT_EQ(s.Status(), NetTimeStatus::Synced);
  EXPECT_EQ(s.Offset(), 2'500 * kMs);
  EXPECT_EQ(s.NextBurstAtMs(), kStart + 6'000 + 16 * kMinute);

  // A later burst replaces the offset.
  RunBurst(s, kStart + 17 * kMinute, Measured(-87 * kMs));
  EXPECT_EQ(s.Offset(), -87 * kMs);
  EXPECT_EQ(s.NextBurstAtMs(), kStart + 33 * kMinute);
}

// A burst that got no good reply (the laptop woke before its network, a lookup failed, the server
// was silent) keeps the offset measured before and is followed soon by another: 30 s, doubling up
// to the usual 16 minutes, and back to 30 s after a good one.
TEST(NetTimeSchedule, AFailedBurstKeepsTheOffsetAndIsRetriedSoonerAndSooner) {
  NetTimeSchedule s;
  s.Start(kStart, true);
  RunBurst(s, kStart + 6'000, Measured(-87 * kMs));
  std::int64_t now = *s.NextBurstAtMs();
  const std::int64_t wantSeconds[] = {30, 60, 120, 240, 480, 960, 960};
  for (const std::int64_t seconds : wantSeconds) {
    now += 6'000;
    RunBurst(s, now, Silent());
    EXPECT_EQ(s.Offset(), -87 * kMs) << "after a failed burst the offset still holds";
    EXPECT_EQ(s.Status(), NetTimeStatus::Synced);
    ASSERT_TRUE(s.NextBurstAtMs().has_value());
    EXPECT_EQ(*s.NextBurstAtMs() - now, seconds * 1000) << "retry after " << seconds << " s";
    now = *s.NextBurstAtMs();
  }
  RunBurst(s, now + 6'000, Measured(3 * kMs));
  EXPECT_EQ(s.Offset(), 3 * kMs);
  EXPECT_EQ(s.NextBurstAtMs(), now + 6'000 + 16 * kMinute);
  now = *s.NextBurstAtMs() + 6'000;
  RunBurst(s, now, Silent());
  EXPECT_EQ(s.NextBurstAtMs(), now + 30'000) << "a good burst brings the retries back to 30 s";

  // With no offset yet, a failed burst shows the PC's time and is retried the same way.
  NetTimeSchedule fresh;
  fresh.Start(kStart, true);
  RunBurst(fresh, kStart + 6'000, Silent());
  EXPECT_EQ(fresh.Status(), NetTimeStatus::NoReply);
  EXPECT_EQ(fresh.Offset(), std::nullopt);
  EXPECT_EQ(fresh.NextBurstAtMs(), kStart + 36'000);
}

// Resume from sleep (or a start at logon) before the network is back: the burst fails, and the
// server's time is back half a minute later, not 16 minutes later.
TEST(NetTimeSchedule, WakingBeforeTheNetworkCostsHalfAMinuteOfThePcTime) {
  NetTimeSchedule s;
  s.Start(kStart, true);
  RunBurst(s, kStart + 6'000, Measured(2'000 * kMs));
  const std::int64_t woke = kStart + 300 * kMinute;
  s.OnResumed(woke);
  EXPECT_EQ(s.Offset(), std::nullopt);
  RunBurst(s, woke + 5'000, Silent());  // the lookup failed: no network yet
  EXPECT_EQ(s.NextBurstAtMs(), woke + 35'000);
  RunBurst(s, woke + 41'000, Measured(2'010 * kMs));
  EXPECT_EQ(s.Offset(), 2'010 * kMs);
}

TEST(NetTimeSchedule, OffAtStartAsksNothingUntilSwitchedOn) {
  NetTimeSchedule s;
  s.Start(kStart, false);
  EXPECT_EQ(s.Status(), NetTimeStatus::Off);
  EXPECT_FALSE(s.NextBurstAtMs().has_value());
  s.SwitchOn(kStart + 5 * kMinute);
  EXPECT_EQ(s.NextBurstAtMs(), kStart + 5 * kMinute);
  EXPECT_EQ(s.Status(), NetTimeStatus::Measuring);
  RunBurst(s, kStart + 5 * kMinute + 6'000, Measured(kMs));
  EXPECT_EQ(s.Offset(), kMs);

  // Off drops the offset and the schedule; on again asks at once.
  s.SwitchOff();
  EXPECT_EQ(s.Status(), NetTimeStatus::Off);
  EXPECT_EQ(s.Offset(), std::nullopt);
  EXPECT_FALSE(s.NextBurstAtMs().has_value());
  s.SwitchOn(kStart + 7 * kMinute);
  EXPECT_EQ(s.NextBurstAtMs(), kStart + 7 * kMinute);
  EXPECT_EQ(s.Status(), NetTimeStatus::Measuring);
  // Switching on while on changes nothing.
  RunBurst(s, kStart + 8 * kMinute, Measured(kMs));
  s.SwitchOn(kStart + 9 * kMinute);
  EXPECT_EQ(s.NextBurstAtMs(), kStart + 24 * kMinute);
  EXPECT_EQ(s.Offset(), kMs);
}

TEST(NetTimeSchedule, AJumpOfThePcClockDropsTheOffsetAndAsksAtOnce) {
  using Event = void (NetTimeSchedule::*)(std::int64_t);
  struct Case { const char* what; Event event; };
  const Case cases[] = {{"WM_TIMECHANGE", &NetTimeSchedule::OnTimeChanged},
                        {"resume from sleep", &NetTimeSchedule::OnResumed}};
  for (const Case& c : cases) {
    NetTimeSchedule s;
    s.Start(kStart, true);
    RunBurst(s, kStart + 6'000, Measured(1'234 * kMs));
    (s.*c.event)(kStart + 3 * kMinute);
    EXPECT_EQ(s.Offset(), std::nullopt) << c.what;
    EXPECT_EQ(s.Status(), NetTimeStatus::Measuring) << c.what;
    EXPECT_EQ(s.NextBurstAtMs(), kStart + 3 * kMinute) << c.what;

    // During a burst: its result mixes readings from both sides of the jump and is thrown away;
    // the next burst starts a minute after this one began.
    const std::uint64_t spoilt = s.BeginBurst(kStart + 3 * kMinute);
    (s.*c.event)(kStart + 3 * kMinute + 2'000);
    EXPECT_EQ(s.NextBurstAtMs(), kStart + 4 * kMinute) << c.what;
    const std::uint64_t fresh = s.BeginBurst(kStart + 4 * kMinute);
    EXPECT_FALSE(s.OnBurstDone(spoilt, Measured(9'999 * kMs), kStart + 3 * kMinute + 4'000)) << c.what;
    EXPECT_EQ(s.Offset(), std::nullopt) << c.what;
    EXPECT_TRUE(s.BurstRunning()) << c.what;
    EXPECT_TRUE(s.OnBurstDone(fresh, Measured(-40 * kMs), kStart + 4 * kMinute + 6'000)) << c.what;
    EXPECT_EQ(s.Offset(), -40 * kMs) << c.what;

    // While off, a jump asks nothing.
    s.SwitchOff();
    (s.*c.event)(kStart + 10 * kMinute);
    EXPECT_FALSE(s.NextBurstAtMs().has_value()) << c.what;
  }
}

// A time-sync tool that sets the PC's clock every second: every set drops the offset at once, but
// bursts start at most once a minute (not once a second).
TEST(NetTimeSchedule, AClockSetEverySecondStartsABurstAtMostOnceAMinute) {
  NetTimeSchedule s;
  s.Start(kStart, true);
  RunBurst(s, kStart + 6'000, Measured(500 * kMs));
  std::vector<std::int64_t> began;
  for (std::int64_t t = kStart + 10 * kMinute; t <= kStart + 15 * kMinute; t += 1'000) {
    s.OnTimeChanged(t);
    EXPECT_EQ(s.Offset(), std::nullopt);
    if (s.NextBurstAtMs() && *s.NextBurstAtMs() <= t) {
      s.BeginBurst(t);
      began.push_back(t);
    }
  }
  const std::vector<std::int64_t> want = {kStart + 10 * kMinute, kStart + 11 * kMinute, kStart + 12 * kMinute,
                                          kStart + 13 * kMinute, kStart + 14 * kMinute, kStart + 15 * kMinute};
  EXPECT_EQ(began, want);
}

TEST(NetTimeSchedule, ABurstAnEventAsksForComesAMinuteAfterThePreviousBegan) {
  // The previous burst began at kStart and ended 6 s later, good or failed; then the event.
  enum class Event { TimeChanged, Resumed, SwitchedOffAndOn };
  struct Case { const char* what; bool good; std::int64_t eventAt; Event event; std::int64_t want; };
  const Case cases[] = {
      {"set 10 s after a good burst", true, 10'000, Event::TimeChanged, 60'000},
      {"set 5 minutes after: at once", true, 5 * kMinute, Event::TimeChanged, 5 * kMinute},
      {"resumed 20 s after", true, 20'000, Event::Resumed, 60'000},
      {"switched off and on 30 s after", true, 30'000, Event::SwitchedOffAndOn, 60'000},
      {"set before a retry that is sooner: the retry stays", false, 10'000, Event::TimeChanged, 36'000},
  };
  for (const Case& c : cases) {
    NetTimeSchedule s;
    s.Start(kStart, true);
    RunBurst(s, kStart + 6'000, c.good ? Measured(kMs) : Silent());
    const std::int64_t at = kStart + c.eventAt;
    switch (c.event) {
      case Event::TimeChanged: s.OnTimeChanged(at); break;
      case Event::Resumed: s.OnResumed(at); break;
      case Event::SwitchedOffAndOn:
        s.SwitchOff();
        s.SwitchOn(at);
        break;
    }
    EXPECT_EQ(s.Offset(), std::nullopt) << c.what;
    EXPECT_EQ(s.NextBurstAtMs(), kStart + c.want) << c.what;
  }
}

TEST(NetTimeSchedule, SwitchingOffDuringABurstDiscardsItsResult) {
  NetTimeSchedule s;
  s.Start(kStart, true);
  const std::uint64_t ticket = s.BeginBurst(kStart);
  s.SwitchOff();
  EXPECT_FALSE(s.OnBurstDone(ticket, Measured(kMs), kStart + 6'000));
  EXPECT_EQ(s.Offset(), std::nullopt);
  EXPECT_EQ(s.Status(), NetTimeStatus::Off);
  s.SwitchOn(kStart + 7'000);
  EXPECT_EQ(s.NextBurstAtMs(), kStart + 60'000) << "a minute after the discarded burst began";
  EXPECT_EQ(s.Status(), NetTimeStatus::Measuring);
}

TEST(NetTimeSchedule, RateSlowsDownUntilAGoodBurst) {
  NetTimeSchedule s;
  s.Start(kStart, true);
  std::int64_t now = kStart;
  std::int64_t want = 16 * kMinute;
  for (int i = 0; i < 8; ++i) {
    now = *s.NextBurstAtMs() + 6'000;
    RunBurst(s, now, RateLimited());
    EXPECT_EQ(s.NextBurstAtMs(), now + want) << "after RATE " << i + 1 << ": no quick retry";
    EXPECT_EQ(s.Status(), NetTimeStatus::NoReply);
    want = std::min(want * 2, 64 * 16 * kMinute);
  }
  // A RATE that came after a good reply of the same burst lets that reply count, and a good burst
  // brings the usual pace back.
  now = *s.NextBurstAtMs() + 6'000;
  RunBurst(s, now, {SntpSample{25 * kMs, 9 * kMs}, true});
  EXPECT_EQ(s.Offset(), 25 * kMs);
  EXPECT_EQ(s.NextBurstAtMs(), now + 16 * kMinute);
  now = *s.NextBurstAtMs() + 6'000;
  RunBurst(s, now, RateLimited());
  EXPECT_EQ(s.NextBurstAtMs(), now + 16 * kMinute);
  EXPECT_EQ(s.Offset(), 25 * kMs) << "a RATE keeps the offset like any failed burst";
}

TEST(NetTimeSchedule, EveryAddressRefusingSaysSoAndTheServerIsAskedAgainLater) {
  NetTimeSchedule s;
  s.Start(kStart, true);
  RunBurst(s, kStart + 6'000, Refused());
  EXPECT_EQ(s.Status(), NetTimeStatus::Refused);
  EXPECT_EQ(s.Offset(), std::nullopt);
  // A later lookup may give other addresses of the pool.
  EXPECT_EQ(s.NextBurstAtMs(), kStart + 36'000);
  RunBurst(s, kStart + 40'000, Measured(700 * kMs));
  EXPECT_EQ(s.Status(), NetTimeStatus::Synced);
  // An offset measured before is kept when all addresses refuse later.
  RunBurst(s, kStart + 17 * kMinute, Refused());
  EXPECT_EQ(s.Status(), NetTimeStatus::Synced);
  EXPECT_EQ(s.Offset(), 700 * kMs);
  s.OnTimeChanged(kStart + 20 * kMinute);
  RunBurst(s, kStart + 20 * kMinute + 100, Refused());
  EXPECT_EQ(s.Status(), NetTimeStatus::Refused);
  // A burst with no reply at all but no refusal either is no reply.
  RunBurst(s, *s.NextBurstAtMs() + 6'000, Silent());
  EXPECT_EQ(s.Status(), NetTimeStatus::NoReply);
}

TEST(NetTimeStatusText, TooltipLineForEachState) {
  struct Case { NetTimeStatus status; std::optional<std::int64_t> offset; std::u16string want; };
  const std::u16string noReply = u"网络校时：时间服务器无应答，显示电脑时间";
  const Case cases[] = {
      {NetTimeStatus::Synced, 12'340'000, u"已按网络时间校准：电脑时钟慢 1.234 秒"},
      {NetTimeStatus::Synced, -870'000, u"已按网络时间校准：电脑时钟快 0.087 秒"},
      {NetTimeStatus::Synced, 5'000, u"已按网络时间校准：电脑时钟慢 0.001 秒"},   // half a ms rounds up
      {NetTimeStatus::Synced, -4'999, u"已按网络时间校准：电脑时钟快 0.000 秒"},
      {NetTimeStatus::Synced, 0, u"已按网络时间校准：电脑时钟慢 0.000 秒"},
      {NetTimeStatus::Synced, 123'456'789, u"已按网络时间校准：电脑时钟慢 12.346 秒"},
      {NetTimeStatus::Synced, -30'009'999, u"已按网络时间校准：电脑时钟快 3.001 秒"},
      {NetTimeStatus::Synced, -863'990'000'000, u"已按网络时间校准：电脑时钟快 86399.000 秒"},
      {NetTimeStatus::NoReply, std::nullopt, noReply},
      {NetTimeStatus::Refused, std::nullopt, u"网络校时：时间服务器拒绝请求，显示电脑时间"},
      {NetTimeStatus::Off, std::nullopt, u""},
      {NetTimeStatus::Measuring, std::nullopt, u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NetTimeStatusText(c.status, c.offset), c.want) << static_cast<int>(c.status) << " " << c.offset.value_or(-1);

  NetTimeSchedule s;
  s.Start(kStart, true);
  EXPECT_EQ(NetTimeStatusText(s), u"");
  RunBurst(s, kStart + 6'000, Measured(-870'000));
  EXPECT_EQ(NetTimeStatusText(s), u"已按网络时间校准：电脑时钟快 0.087 秒");
  s.OnTimeChanged(kStart + 17 * kMinute);
  RunBurst(s, kStart + 17 * kMinute + 6'000, Silent());
  EXPECT_EQ(NetTimeStatusText(s), noReply);
}

}  // namespace
}  // namespace clk

// When the clock asks the time server and what it keeps of the answers: start-up, the switch, the
// 16-minute cadence, jumps of the PC's clock, the server's kiss-o'-death codes, and the tooltip line.
#include <gtest/gtest.h>

#include "core/nettime/schedule.h"

namespace clk {
namespace {

constexpr std::int64_t kMs = kTicksPerMs;
constexpr std::int64_t kMinute = 60'000;  // in ms
constexpr std::int64_t kStart = 1'000'000;

BurstResult Measured(std::int64_t offset) { return {SntpSample{offset, 15 * kMs}, KissCode::None}; }
BurstResult Silent() { return {}; }
BurstResult Kiss(KissCode code) { return {std::nullopt, code}; }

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

  // A later burst replaces the offset; a silent one drops it and the PC's time is shown.
  RunBurst(s, kStart + 17 * kMinute, Measured(-87 * kMs));
  EXPECT_EQ(s.Offset(), -87 * kMs);
  RunBurst(s, kStart + 34 * kMinute, Silent());
  EXPECT_EQ(s.Status(), NetTimeStatus::NoReply);
  EXPECT_EQ(s.Offset(), std::nullopt);
  EXPECT_EQ(s.NextBurstAtMs(), kStart + 50 * kMinute) << "a silent server is asked again at the usual cadence";
  RunBurst(s, kStart + 51 * kMinute, Measured(3 * kMs));
  EXPECT_EQ(s.Status(), NetTimeStatus::Synced);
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

    // During a burst: its result mixes readings from both sides of the jump and is thrown away.
    const std::uint64_t spoilt = s.BeginBurst(kStart + 3 * kMinute);
    (s.*c.event)(kStart + 3 * kMinute + 2'000);
    EXPECT_EQ(s.NextBurstAtMs(), kStart + 3 * kMinute + 2'000) << c.what;
    const std::uint64_t fresh = s.BeginBurst(kStart + 3 * kMinute + 2'000);
    EXPECT_FALSE(s.OnBurstDone(spoilt, Measured(9'999 * kMs), kStart + 3 * kMinute + 4'000)) << c.what;
    EXPECT_EQ(s.Offset(), std::nullopt) << c.what;
    EXPECT_TRUE(s.BurstRunning()) << c.what;
    EXPECT_TRUE(s.OnBurstDone(fresh, Measured(-40 * kMs), kStart + 3 * kMinute + 8'000)) << c.what;
    EXPECT_EQ(s.Offset(), -40 * kMs) << c.what;

    // While off, a jump asks nothing.
    s.SwitchOff();
    (s.*c.event)(kStart + 10 * kMinute);
    EXPECT_FALSE(s.NextBurstAtMs().has_value()) << c.what;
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
  EXPECT_EQ(s.NextBurstAtMs(), kStart + 7'000);
  EXPECT_EQ(s.Status(), NetTimeStatus::Measuring);
}

TEST(NetTimeSchedule, RateDoublesTheIntervalUpToALimit) {
  NetTimeSchedule s;
  s.Start(kStart, true);
  std::int64_t now = kStart;
  std::int64_t want = 16 * kMinute;
  for (int i = 0; i < 8; ++i) {
    now = *s.NextBurstAtMs() + 6'000;
    RunBurst(s, now, Kiss(KissCode::Rate));
    want = std::min(want * 2, 64 * 16 * kMinute);
    EXPECT_EQ(s.IntervalMs(), want) << "after RATE " << i + 1;
    EXPECT_EQ(s.NextBurstAtMs(), now + want);
    EXPECT_EQ(s.Status(), NetTimeStatus::NoReply);
  }
  // A RATE that came after a good reply of the same burst still lets that reply count.
  RunBurst(s, *s.NextBurstAtMs() + 6'000, {SntpSample{25 * kMs, 9 * kMs}, KissCode::Rate});
  EXPECT_EQ(s.Offset(), 25 * kMs);
  // The slower pace stays for the run, also after the clock jumps.
  s.OnTimeChanged(now);
  RunBurst(s, now + 6'000, Measured(kMs));
  EXPECT_EQ(s.NextBurstAtMs(), now + 6'000 + 64 * 16 * kMinute);
}

TEST(NetTimeSchedule, DenyAndRstrStopAskingForTheRun) {
  for (KissCode code : {KissCode::Deny, KissCode::Rstr}) {
    NetTimeSchedule s;
    s.Start(kStart, true);
    RunBurst(s, kStart + 6'000, Measured(700 * kMs));
    RunBurst(s, kStart + 17 * kMinute, {SntpSample{700 * kMs, 9 * kMs}, code});
    EXPECT_TRUE(s.Stopped());
    EXPECT_EQ(s.Status(), NetTimeStatus::Denied);
    EXPECT_EQ(s.Offset(), std::nullopt) << "a server that refuses us is not believed";
    EXPECT_FALSE(s.NextBurstAtMs().has_value());
    s.OnTimeChanged(kStart + 20 * kMinute);
    s.OnResumed(kStart + 21 * kMinute);
    s.SwitchOff();
    s.SwitchOn(kStart + 22 * kMinute);
    EXPECT_FALSE(s.NextBurstAtMs().has_value());
    EXPECT_EQ(s.Status(), NetTimeStatus::Denied);
  }
  // Any other code is no answer, nothing more.
  NetTimeSchedule s;
  s.Start(kStart, true);
  RunBurst(s, kStart + 6'000, Kiss(KissCode::Other));
  EXPECT_FALSE(s.Stopped());
  EXPECT_EQ(s.IntervalMs(), 16 * kMinute);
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
      {NetTimeStatus::Denied, std::nullopt, noReply},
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
  RunBurst(s, kStart + 17 * kMinute, Silent());
  EXPECT_EQ(NetTimeStatusText(s), noReply);
}

}  // namespace
}  // namespace clk

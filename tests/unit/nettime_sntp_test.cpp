// The SNTP exchange without sockets: timestamp conversions across the 1601, 1900 and 1970 epochs and
// the 2036 era wrap, the request's bytes, every reason a reply is not believed, the offset and delay
// arithmetic, and the choice of the best sample of a burst.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/nettime/sntp.h"

namespace clk {
namespace {

constexpr std::int64_t kSecond = kTicksPerSecond;
constexpr std::int64_t kMs = kTicksPerMs;
constexpr std::int64_t FromUnixSeconds(std::int64_t s) { return FileTimeFromUnix(s * kSecond); }
constexpr NtpTimestamp Ntp(std::uint64_t seconds, std::uint32_t fraction = 0) { return (seconds << 32) | fraction; }

const std::int64_t kEraWrap = FromUnixSeconds(2'085'978'496);  // 2036-02-07 06:28:16 UTC, NTP era 1
const std::int64_t kSunday = FromUnixSeconds(1'694'347'095);   // 2023-09-10 11:58:15 UTC
constexpr std::int64_t kThirtyYears = std::int64_t{30} * 365 * 86'400 * kSecond;

TEST(NtpTime, ConvertsPcTimesAcrossEpochsAndEras) {
  struct Case { const char* what; std::int64_t fileTime; NtpTimestamp ntp; };
  const Case cases[] = {
      {"NTP epoch 1900-01-01", kNtpEpochTicks, Ntp(0)},
      {"Unix epoch 1970-01-01", kUnixEpochTicks, Ntp(2'208'988'800)},
      {"Unix epoch is 369 years after 1601", FromUnixSeconds(0), Ntp(2'208'988'800)},
      {"half a second", kSunday + kSecond / 2, Ntp(1'694'347'095 + 2'208'988'800ULL, 0x80000000u)},
      {"one tick rounds to 429 units of 2^-32 s", kNtpEpochTicks + 1, Ntp(0, 429)},
      {"last second of era 0", kEraWrap - kSecond / 2, Ntp(0xFFFFFFFFu, 0x80000000u)},
      {"era 1 starts again at zero", kEraWrap, Ntp(0)},
      {"a quarter second into era 1", kEraWrap + kSecond / 4, Ntp(0, 0x40000000u)},
      {"the second before 1900 is era -1", kNtpEpochTicks - kSecond, Ntp(0xFFFFFFFFu)},
      {"1601-01-01 folds into era -3", 0, Ntp(3'449'417'088u)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NtpFromFileTime(c.fileTime), c.ntp) << c.what;
    // Back again with our clock anywhere within a few decades: the era is found from the clock.
    for (std::int64_t near : {c.fileTime, c.fileTime - kThirtyYears, c.fileTime + 2 * kThirtyYears})
      EXPECT_EQ(FileTimeFromNtp(c.ntp, near), c.fileTime) << c.what;
  }
  EXPECT_EQ(UnixFromFileTime(FromUnixSeconds(1'694'347'095)), 1'694'347'095 * kSecond);
}

TEST(NtpTime, PlacesATimestampInTheEraClosestToOurClock) {
  const NtpTimestamp sixteenSecondsIntoAnEra = Ntp(16);
  EXPECT_EQ(FileTimeFromNtp(sixteenSecondsIntoAnEra, kEraWrap - 3 * kSecond), kEraWrap + 16 * kSecond);
  EXPECT_EQ(FileTimeFromNtp(sixteenSecondsIntoAnEra, FromUnixSeconds(-631'152'000)),  // 1950
            kNtpEpochTicks + 16 * kSecond);
  // A server still in 2036 while our clock has passed the wrap.
  EXPECT_EQ(FileTimeFromNtp(Ntp(0xFFFFFFF0u), kEraWrap + 5 * kSecond), kEraWrap - 16 * kSecond);
}

TEST(NtpTime, DifferencesAreSignedAndIgnoreTheEraWrap) {
  struct Case { NtpTimestamp a, b; std::int64_t ticks; };
  const Case cases[] = {
      {Ntp(10), Ntp(7), 3 * kSecond},
      {Ntp(7), Ntp(10), -3 * kSecond},
      {Ntp(1), Ntp(0xFFFFFFFFu), 2 * kSecond},  // across the wrap
      {Ntp(0xFFFFFFFFu), Ntp(1), -2 * kSecond},
      {Ntp(5, 0x80000000u), Ntp(5), kSecond / 2},
      {Ntp(5), Ntp(5, 0x80000000u), -kSecond / 2},
      {Ntp(0, 429), Ntp(0), 1},
      {Ntp(0x7FFFFFFFu), Ntp(0), 0x7FFFFFFFLL * kSecond},  // the farthest apart two timestamps can be
  };
  for (const Case& c : cases) EXPECT_EQ(NtpDifference(c.a, c.b), c.ticks) << std::hex << c.a << " - " << c.b;
}

TEST(SntpRequest, IsVersion4ClientModeWithOnlyTheTransmitTimestamp) {
  const SntpPacket p = BuildSntpRequest(0x0123456789ABCDEFULL);
  EXPECT_EQ(p[0], 0x23);  // LI 0, VN 4, mode 3
  for (std::size_t i = 1; i < 40; ++i) EXPECT_EQ(p[i], 0) << "byte " << i;
  const std::uint8_t transmit[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(p[40 + i], transmit[i]) << "byte " << 40 + i;
}

TEST(SntpRequest, WireTimestampKeepsTheSecondsAndCarriesTheRandomFraction) {
  const NtpTimestamp t1 = NtpFromFileTime(kSunday + 123 * kMs);
  EXPECT_EQ(WireTransmitTimestamp(t1, 0xDEADBEEFu), (t1 & 0xFFFFFFFF00000000ULL) | 0xDEADBEEFu);
  EXPECT_NE(WireTransmitTimestamp(t1, 1), WireTransmitTimestamp(t1, 2));
}

// A server `shift` ahead of the PC, `up` and `down` one-way network delays and `held` inside the
// server, for a request sent at `t1`.
struct Exchange {
  std::int64_t t1 = kSunday;
  std::int64_t shift = 0;
  std::int64_t up = 10 * kMs;
  std::int64_t down = 10 * kMs;
  std::int64_t held = 0;
  std::int64_t claimedExtra = 0;  // the server says it held the request this much longer than it did
  std::uint32_t random = 0x5A5A1234u;

  NtpTimestamp Wire() const { return WireTransmitTimestamp(NtpFromFileTime(t1), random); }
  SntpExchange Client() const { return {Wire(), t1, t1 + up + held + down}; }
  // The server's reply, before any tampering.
  std::vector<std::uint8_t> Reply() const {
    std::vector<std::uint8_t> r(48, 0);
    r[0] = (0 << 6) | (4 << 3) | 4;  // LI 0, VN 4, mode 4
    r[1] = 2;                        // stratum 2
    Put(r, 24, Wire());
    Put(r, 32, NtpFromFileTime(t1 + up + shift));
    Put(r, 40, NtpFromFileTime(t1 + up + held + claimedExtra + shift));
    return r;
  }
  static void Put(std::vector<std::uint8_t>& r, std::size_t at, NtpTimestamp v) {
    for (std::size_t i = 0; i < 8; ++i) r[at + i] = static_cast<std::uint8_t>(v >> (56 - 8 * i));
  }
};

TEST(SntpReply, OffsetAndDelayFromTheFourTimestamps) {
  struct Case { const char* what; Exchange x; SntpSample want; };
  const Case cases[] = {
      {"server 2.5 s ahead, symmetric 20 ms", {.shift = 2'500 * kMs, .up = 20 * kMs, .down = 20 * kMs},
       {2'500 * kMs, 40 * kMs}},
      {"server 3 s behind", {.shift = -3'000 * kMs}, {-3'000 * kMs, 20 * kMs}},
      {"time held in the server is not delay", {.shift = 1'000 * kMs, .held = 300 * kMs}, {1'000 * kMs, 20 * kMs}},
      // A one-sided delay cannot be told from an offset: half of it shows in the offset.
      {"40 ms on the way there only", {.shift = 0, .up = 40 * kMs, .down = 0}, {20 * kMs, 40 * kMs}},
      {"40 ms on the way back only", {.shift = 0, .up = 0, .down = 40 * kMs}, {-20 * kMs, 40 * kMs}},
      {"sub-millisecond shift to the tick", {.shift = 1'234'567}, {1'234'567, 20 * kMs}},
      {"request before the 2036 wrap, reply after it",
       {.t1 = kEraWrap - kSecond, .shift = 2 * kSecond}, {2 * kSecond, 20 * kMs}},
      {"PC past the wrap, server still before it",
       {.t1 = kEraWrap + kSecond / 2, .shift = -3 * kSecond}, {-3 * kSecond, 20 * kMs}},
      {"just under a day ahead", {.shift = 86'400 * kSecond - kSecond}, {86'400 * kSecond - kSecond, 20 * kMs}},
      {"zero delay", {.up = 0, .down = 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    const auto reply = c.x.Reply();
    const SntpVerdict v = CheckSntpReply(reply, c.x.Client());
    EXPECT_EQ(v.reject, SntpReject::None) << c.what << ": " << SntpRejectName(v.reject);
    EXPECT_EQ(v.sample, c.want) << c.what << ": offset " << v.sample.offset << " delay " << v.sample.delay;
  }
}

TEST(SntpReply, EachFaultIsRejectedWithItsReason) {
  const Exchange x{.shift = 2'500 * kMs};
  using Edit = void (*)(std::vector<std::uint8_t>&);
  struct Case { const char* what; Edit edit; SntpReject want; KissCode kiss = KissCode::None; };
  const Case cases[] = {
      {"as sent", [](auto&) {}, SntpReject::None},
      {"47 bytes", [](auto& r) { r.pop_back(); }, SntpReject::TooShort},
      {"empty", [](auto& r) { r.clear(); }, SntpReject::TooShort},
      {"68 bytes with a MAC: the first 48 count", [](auto& r) { r.resize(68, 0xEE); }, SntpReject::None},
      {"mode 3, our own request echoed", [](auto& r) { r[0] = (r[0] & ~7) | 3; }, SntpReject::WrongMode},
      {"mode 5, broadcast", [](auto& r) { r[0] = (r[0] & ~7) | 5; }, SntpReject::WrongMode},
      {"version 3 is fine", [](auto& r) { r[0] = (r[0] & 0xC7) | (3 << 3); }, SntpReject::None},
      {"version 2", [](auto& r) { r[0] = (r[0] & 0xC7) | (2 << 3); }, SntpReject::WrongVersion},
      {"version 5", [](auto& r) { r[0] = (r[0] & 0xC7) | (5 << 3); }, SntpReject::WrongVersion},
      {"leap second pending is fine", [](auto& r) { r[0] = (r[0] & 0x3F) | (1 << 6); }, SntpReject::None},
      {"leap indicator 3: clock not set", [](auto& r) { r[0] |= 3 << 6; }, SntpReject::Unsynchronized},
      {"stratum 1", [](auto& r) { r[1] = 1; }, SntpReject::None},
      {"stratum 15", [](auto& r) { r[1] = 15; }, SntpReject::None},
      {"stratum 16", [](auto& r) { r[1] = 16; }, SntpReject::BadStratum},
      {"stratum 255", [](auto& r) { r[1] = 255; }, SntpReject::BadStratum},
      {"originate off by the lowest bit", [](auto& r) { r[31] ^= 1; }, SntpReject::WrongOriginate},
      {"originate of another second", [](auto& r) { r[27] ^= 1; }, SntpReject::WrongOriginate},
      {"originate zero", [](auto& r) { std::fill(r.begin() + 24, r.begin() + 32, 0); }, SntpReject::WrongOriginate},
      {"transmit zero", [](auto& r) { std::fill(r.begin() + 40, r.begin() + 48, 0); }, SntpReject::ZeroTransmit},
      {"kiss RATE", [](auto& r) { r[1] = 0; std::copy_n("RATE", 4, r.begin() + 12); }, SntpReject::KissOfDeath, KissCode::Rate},
      {"kiss DENY", [](auto& r) { r[1] = 0; std::copy_n("DENY", 4, r.begin() + 12); }, SntpReject::KissOfDeath, KissCode::Deny},
      {"kiss RSTR with LI 3", [](auto& r) { r[0] |= 3 << 6; r[1] = 0; std::copy_n("RSTR", 4, r.begin() + 12); },
       SntpReject::KissOfDeath, KissCode::Rstr},
      {"kiss of another code", [](auto& r) { r[1] = 0; std::copy_n("INIT", 4, r.begin() + 12); }, SntpReject::KissOfDeath, KissCode::Other},
      // A kiss that does not answer our request could come from anyone: it is not heeded.
      {"kiss DENY with a wrong originate", [](auto& r) { r[1] = 0; std::copy_n("DENY", 4, r.begin() + 12); r[31] ^= 1; },
       SntpReject::WrongOriginate},
      {"kiss RATE in mode 3", [](auto& r) { r[1] = 0; std::copy_n("RATE", 4, r.begin() + 12); r[0] = (r[0] & ~7) | 3; },
       SntpReject::WrongMode},
  };
  for (const Case& c : cases) {
    auto reply = x.Reply();
    c.edit(reply);
    const SntpVerdict v = CheckSntpReply(reply, x.Client());
    EXPECT_EQ(v.reject, c.want) << c.what << ": " << SntpRejectName(v.reject);
    EXPECT_EQ(v.kiss, c.kiss) << c.what;
    if (c.want == SntpReject::None) {
      EXPECT_EQ(v.sample, (SntpSample{2'500 * kMs, 20 * kMs})) << c.what;
    }
  }
}

TEST(SntpReply, DelayAndOffsetLimits) {
  struct Case { const char* what; Exchange x; SntpReject want; };
  const Case cases[] = {
      {"delay just under a second", {.up = 500 * kMs, .down = 500 * kMs - 1}, SntpReject::None},
      {"delay of a second", {.up = 500 * kMs, .down = 500 * kMs}, SntpReject::DelayOutOfRange},
      {"a late reply: 3 s round trip", {.up = 10 * kMs, .down = 2'990 * kMs}, SntpReject::DelayOutOfRange},
      // The server says it held the request longer than the whole round trip took.
      {"negative delay", {.up = 10 * kMs, .down = 10 * kMs, .claimedExtra = 30 * kMs}, SntpReject::DelayOutOfRange},
      {"a day ahead", {.shift = 86'400 * kSecond}, SntpReject::OffsetOutOfRange},
      {"a day behind", {.shift = -86'400 * kSecond}, SntpReject::OffsetOutOfRange},
      {"just under a day behind", {.shift = -86'400 * kSecond + kSecond}, SntpReject::None},
      {"forty years ahead", {.shift = 40LL * 365 * 86'400 * kSecond}, SntpReject::OffsetOutOfRange},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckSntpReply(c.x.Reply(), c.x.Client()).reject, c.want) << c.what;
  }
}

// Windows 7 reads the PC's clock in steps of 15.625 ms where Windows 8 reads it to the tick. With a
// round trip shorter than a step, T1 and T4 read the same and the server's hold time makes the delay
// slightly negative.
constexpr std::int64_t kWindows7Step = 156'250;

TEST(SntpReply, ADelayJustBelowZeroIsZeroOnAClockThatMovesInSteps) {
  struct Case { const char* what; std::int64_t step; std::int64_t claimedExtra; SntpReject want; };
  const Case cases[] = {
      {"precise clock: a tick below zero is wrong", 0, 1, SntpReject::DelayOutOfRange},
      {"stepping clock: 50 us below zero", kWindows7Step, 500, SntpReject::None},
      {"stepping clock: a whole step below zero", kWindows7Step, kWindows7Step, SntpReject::None},
      {"stepping clock: a tick beyond the step", kWindows7Step, kWindows7Step + 1, SntpReject::DelayOutOfRange},
      {"stepping clock: clearly negative", kWindows7Step, 30 * kMs, SntpReject::DelayOutOfRange},
  };
  for (const Case& c : cases) {
    const Exchange x{.shift = 700 * kMs, .up = 0, .down = 0, .claimedExtra = c.claimedExtra};
    SntpExchange client = x.Client();
    client.clockStep = c.step;
    const SntpVerdict v = CheckSntpReply(x.Reply(), client);
    EXPECT_EQ(v.reject, c.want) << c.what << ": " << SntpRejectName(v.reject);
    if (c.want == SntpReject::None) {
      EXPECT_EQ(v.sample.delay, 0) << c.what;
      // The offset is left as the timestamps give it: half the claimed hold time off the shift.
      EXPECT_EQ(v.sample.offset, 700 * kMs + c.claimedExtra / 2) << c.what;
    }
  }
}

// A near server read with a clock that moves in 15.625 ms steps, at every phase of the round trip
// within a step: every reply is believed, and its offset is off by less than a step.
TEST(SntpReply, NearServerReadWithAStepClockIsBelievedAtEveryPhase) {
  const auto read = [](std::int64_t t) { return t - t % kWindows7Step; };
  for (const std::int64_t roundTrip : {2 * kMs, 5 * kMs, 20 * kMs}) {
    const std::int64_t held = 500;  // 50 us in the server
    int rejectedWithoutStep = 0;
    for (std::int64_t phase = 0; phase < kWindows7Step; phase += 97) {
      Exchange x{.t1 = kSunday - kSunday % kWindows7Step + phase, .shift = -1'250 * kMs,
                 .up = (roundTrip - held) / 2, .down = (roundTrip - held) / 2, .held = held};
      SntpExchange client = x.Client();
      client.t1 = read(client.t1);
      client.t4 = read(client.t4);
      client.clockStep = kWindows7Step;
      const SntpVerdict v = CheckSntpReply(x.Reply(), client);
      ASSERT_EQ(v.reject, SntpReject::None) << roundTrip / kMs << " ms, phase " << phase;
      EXPECT_LT(std::abs(v.sample.offset - x.shift), kWindows7Step) << roundTrip / kMs << " ms, phase " << phase;
      EXPECT_GE(v.sample.delay, 0);
      client.clockStep = 0;
      if (CheckSntpReply(x.Reply(), client).reject == SntpReject::DelayOutOfRange) ++rejectedWithoutStep;
    }
    // The same readings taken for precise ones lose replies of round trips shorter than a step.
    if (roundTrip < kWindows7Step) {
      EXPECT_GT(rejectedWithoutStep, 0) << roundTrip / kMs << " ms";
    }
  }
}

TEST(SntpBurst, TheSampleWithTheSmallestDelayGivesTheOffset) {
  EXPECT_FALSE(BestSample({}).has_value());
  const std::vector<SntpSample> burst = {
      {2'530 * kMs, 60 * kMs}, {2'501 * kMs, 12 * kMs}, {2'480 * kMs, 40 * kMs}, {2'600 * kMs, 12 * kMs}};
  EXPECT_EQ(BestSample(burst), (SntpSample{2'501 * kMs, 12 * kMs}));  // the first of two equal delays
  const std::vector<SntpSample> one = {{-5, 7}};
  EXPECT_EQ(BestSample(one), (SntpSample{-5, 7}));
}

TEST(TimeHostText, HostAndPortWith123ByDefault) {
  struct Case { std::u16string_view text; std::optional<TimeHost> want; };
  const Case cases[] = {
      {u"cn.pool.ntp.org", TimeHost{u"cn.pool.ntp.org", 123}},
      {u"127.0.0.1:18123", TimeHost{u"127.0.0.1", 18123}},
      {u"time.example:123", TimeHost{u"time.example", 123}},
      {u"time.example:80", TimeHost{u"time.example", 80}},
      {u"[::1]", TimeHost{u"::1", 123}},
      {u"[::1]:18124", TimeHost{u"::1", 18124}},
      {u"", std::nullopt},
      {u"time.example:", std::nullopt},
      {u"time.example:70000", std::nullopt},
      {u"time example", std::nullopt},
      {u"[::1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseTimeHost(c.text), c.want) << std::string(c.text.begin(), c.text.end());
}

}  // namespace
}  // namespace clk

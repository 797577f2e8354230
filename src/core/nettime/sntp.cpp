#include "core/nettime/sntp.h"

#include <algorithm>

namespace clk {
namespace {

constexpr std::uint64_t kFractionUnits = std::uint64_t{1} << 32;  // one second in NTP fraction units
constexpr std::int64_t kDay = 86'400 * kTicksPerSecond;

// Offsets of the fields in the 48-byte packet.
constexpr std::size_t kStratumAt = 1;
constexpr std::size_t kReferenceIdAt = 12;
constexpr std::size_t kOriginateAt = 24;
constexpr std::size_t kReceiveAt = 32;
constexpr std::size_t kTransmitAt = 40;

constexpr std::uint8_t kModeClient = 3;
constexpr std::uint8_t kModeServer = 4;
constexpr std::uint8_t kVersion = 4;
constexpr std::uint8_t kLeapUnsynchronized = 3;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

NtpTimestamp ReadTimestamp(std::span<const std::uint8_t> p, std::size_t at) {
  NtpTimestamp v = 0;
  for (std::size_t i = 0; i < 8; ++i) v = (v << 8) | p[at + i];
  return v;
}

void WriteTimestamp(SntpPacket& p, std::size_t at, NtpTimestamp v) {
  for (std::size_t i = 0; i < 8; ++i) p[at + i] = static_cast<std::uint8_t>(v >> (56 - 8 * i));
}

KissCode ReadKissCode(std::span<const std::uint8_t> p) {
  const std::string_view code(reinterpret_cast<const char*>(p.data() + kReferenceIdAt), 4);
  if (code == "RATE") return KissCode::Rate;
  if (code == "DENY") return KissCode::Deny;
  if (code == "RSTR") return KissCode::Rstr;
  return KissCode::Other;
}

}  // namespace

NtpTimestamp NtpFromFileTime(std::int64_t fileTime) {
  const std::int64_t sinceEpoch = fileTime - kNtpEpochTicks;
  const std::int64_t seconds = FloorDiv(sinceEpoch, kTicksPerSecond);
  const auto ticks = static_cast<std::uint64_t>(sinceEpoch - seconds * kTicksPerSecond);  // 0 .. 10^7 − 1
  const std::uint64_t fraction = (ticks * kFractionUnits + kTicksPerSecond / 2) / kTicksPerSecond;
  // A fraction that rounds up to a whole second carries into the seconds (mod 2^64 folds the era).
  return (static_cast<std::uint64_t>(seconds) << 32) + fraction;
}

std::int64_t NtpDifference(NtpTimestamp a, NtpTimestamp b) {
  const auto diff = static_cast<std::int64_t>(a - b);  // two's complement: the shorter way round
  const std::int64_t seconds = diff >> 32;              // floor
  const std::uint64_t fraction = static_cast<std::uint64_t>(diff) & (kFractionUnits - 1);
  const auto ticks = static_cast<std::int64_t>((fraction * kTicksPerSecond + kFractionUnits / 2) >> 32);
  return seconds * kTicksPerSecond + ticks;
}

std::int64_t FileTimeFromNtp(NtpTimestamp timestamp, std::int64_t near) {
  return near + NtpDifference(timestamp, NtpFromFileTime(near));
}

NtpTimestamp WireTransmitTimestamp(NtpTimestamp t1, std::uint32_t random) {
  return (t1 & ~(kFractionUnits - 1)) | random;
}

SntpPacket BuildSntpRequest(NtpTimestamp wireTransmit) {
  SntpPacket p{};
  p[0] = static_cast<std::uint8_t>((0 << 6) | (kVersion << 3) | kModeClient);
  WriteTimestamp(p, kTransmitAt, wireTransmit);
  return p;
}

std::string_view SntpRejectName(SntpReject reason) {
  switch (reason) {
    case SntpReject::None: return "accepted";
    case SntpReject::NoReply: return "no reply";
    case SntpReject::WrongSender: return "wrong sender";
    case SntpReject::TooShort: return "too short";
    case SntpReject::WrongMode: return "wrong mode";
    case SntpReject::WrongVersion: return "wrong version";
    case SntpReject::WrongOriginate: return "wrong originate timestamp";
    case SntpReject::KissOfDeath: return "kiss-o'-death";
    case SntpReject::Unsynchronized: return "server unsynchronized";
    case SntpReject::BadStratum: return "bad stratum";
    case SntpReject::ZeroTransmit: return "zero transmit timestamp";
    case SntpReject::DelayOutOfRange: return "delay out of range";
    case SntpReject::OffsetOutOfRange: return "offset out of range";
  }
  return "?";
}

SntpVerdict CheckSntpReply(std::span<const std::uint8_t> reply, const SntpExchange& exchange) {
  SntpVerdict v;
  const auto reject = [&v](SntpReject why) {
    v.reject = why;
    return v;
  };
  if (reply.size() < kSntpPacketBytes) return reject(SntpReject::TooShort);
  reply = reply.first(kSntpPacketBytes);
  const std::uint8_t leap = reply[0] >> 6;
  const std::uint8_t version = (reply[0] >> 3) & 7;
  const std::uint8_t mode = reply[0] & 7;
  const std::uint8_t stratum = reply[kStratumAt];
  if (mode != kModeServer) return reject(SntpReject::WrongMode);
  if (version != 3 && version != 4) return reject(SntpReject::WrongVersion);
  if (ReadTimestamp(reply, kOriginateAt) != exchange.wireTransmit) return reject(SntpReject::WrongOriginate);
  if (stratum == 0) {
    v.kiss = ReadKissCode(reply);
    return reject(SntpReject::KissOfDeath);
  }
  if (leap == kLeapUnsynchronized) return reject(SntpReject::Unsynchronized);
  if (stratum > 15) return reject(SntpReject::BadStratum);
  const NtpTimestamp t3 = ReadTimestamp(reply, kTransmitAt);
  if (t3 == 0) return reject(SntpReject::ZeroTransmit);
  const NtpTimestamp t2 = ReadTimestamp(reply, kReceiveAt);
  const NtpTimestamp t1 = NtpFromFileTime(exchange.t1);
  const NtpTimestamp t4 = NtpFromFileTime(exchange.t4);
  // Each difference is within ±68 years in ticks (< 2^55), so the sums below cannot overflow.
  const std::int64_t there = NtpDifference(t2, t1);   // T2 − T1
  const std::int64_t back = NtpDifference(t3, t4);    // T3 − T4
  const std::int64_t held = NtpDifference(t3, t2);    // T3 − T2
  const std::int64_t round = NtpDifference(t4, t1);   // T4 − T1
  v.sample.delay = round - held;
  const std::int64_t sum = there + back;
  v.sample.offset = FloorDiv(sum, 2);
  // Two readings of a stepping clock can be up to one step short of the time between them.
  if (v.sample.delay < 0 && v.sample.delay >= -std::max<std::int64_t>(exchange.clockStep, 0)) v.sample.delay = 0;
  if (v.sample.delay < 0 || v.sample.delay >= kTicksPerSecond) return reject(SntpReject::DelayOutOfRange);
  if (v.sample.offset <= -kDay || v.sample.offset >= kDay) return reject(SntpReject::OffsetOutOfRange);
  return v;
}

std::optional<SntpSample> BestSample(std::span<const SntpSample> samples) {
  std::optional<SntpSample> best;
  for (const SntpSample& s : samples)
    if (!best || s.delay < best->delay) best = s;
  return best;
}

std::optional<TimeHost> ParseTimeHost(std::u16string_view text) { return ParseServiceHost(text, kSntpPort); }

}  // namespace clk

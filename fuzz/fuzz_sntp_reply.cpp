// Fuzzes the SNTP reply check: any datagram, against any request we may have sent (the transmit
// timestamp on the wire, our clock readings around the exchange, the step of our clock), must be
// judged without fault; only its first 48 bytes may count; a reply that is believed must give an
// offset and delay within the protocol's limits that agree with the four timestamps worked out
// exactly in 128-bit integers.
//
// Input: 8 bytes transmit timestamp, 8 bytes T1, 4 bytes T4 − T1, 1 byte clock step, then the reply.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "core/nettime/sntp.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::uint64_t Read(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

// a − b of two NTP timestamps in units of 2^-32 s times 10^7: ticks times 2^32, exactly.
__int128 ExactTicksTimes2To32(std::uint64_t a, std::uint64_t b) {
  return static_cast<__int128>(static_cast<std::int64_t>(a - b)) * clk::kTicksPerSecond;
}

__int128 Abs(__int128 v) { return v < 0 ? -v : v; }

constexpr std::size_t kHeaderBytes = 21;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace clk;
  if (size < kHeaderBytes) return 0;
  SntpExchange exchange;
  exchange.wireTransmit = Read(data, 8);
  // Any time of the PC's clock from 1601 to about 30,000 years on, as FILETIME can hold.
  exchange.t1 = static_cast<std::int64_t>(Read(data + 8, 8) >> 2);
  exchange.t4 = exchange.t1 + static_cast<std::int64_t>(Read(data + 16, 4));  // up to 7 minutes later
  exchange.clockStep = static_cast<std::int64_t>(data[20]) * 1'000;            // 0 .. 25.5 ms
  const std::span<const std::uint8_t> reply(data + kHeaderBytes, size - kHeaderBytes);

  // Our own conversions: exact inverses within 68 years of the clock that places the era.
  Check(FileTimeFromNtp(NtpFromFileTime(exchange.t1), exchange.t4) == exchange.t1);

  const SntpVerdict verdict = CheckSntpReply(reply, exchange);
  if (reply.size() < kSntpPacketBytes) {
    Check(verdict.reject == SntpReject::TooShort);
    return 0;
  }
  // Bytes past the 48th change nothing.
  std::vector<std::uint8_t> longer(reply.begin(), reply.begin() + kSntpPacketBytes);
  longer.insert(longer.end(), 20, 0xA5);
  const SntpVerdict again = CheckSntpReply(longer, exchange);
  Check(again.reject == verdict.reject && again.kiss == verdict.kiss);
  Check(verdict.reject != SntpReject::None || again.sample == verdict.sample);

  Check((verdict.kiss != KissCode::None) == (verdict.reject == SntpReject::KissOfDeath));
  Check(SntpRejectName(verdict.reject) != "?");
  if (verdict.reject != SntpReject::None) return 0;

  const SntpSample& s = verdict.sample;
  Check(s.delay >= 0 && s.delay < kTicksPerSecond);
  Check(s.offset > -86'400 * kTicksPerSecond && s.offset < 86'400 * kTicksPerSecond);
  const std::uint64_t t1 = NtpFromFileTime(exchange.t1);
  const std::uint64_t t4 = NtpFromFileTime(exchange.t4);
  const std::uint64_t t2 = Read(reply.data() + 32, 8);
  const std::uint64_t t3 = Read(reply.data() + 40, 8);
  Check(Read(reply.data() + 24, 8) == exchange.wireTransmit);
  constexpr __int128 kOneTick = static_cast<__int128>(1) << 32;
  // θ = ((T2 − T1) + (T3 − T4)) / 2: each difference rounded to a tick, the half floored.
  const __int128 offsetTimes2 = ExactTicksTimes2To32(t2, t1) + ExactTicksTimes2To32(t3, t4);
  Check(Abs(static_cast<__int128>(s.offset) * 2 * kOneTick - offsetTimes2) <= 3 * kOneTick);
  // δ = (T4 − T1) − (T3 − T2), taken as zero when it is below zero by no more than the clock's step.
  const __int128 delay = ExactTicksTimes2To32(t4, t1) - ExactTicksTimes2To32(t3, t2);
  if (s.delay == 0) {
    Check(delay <= kOneTick && delay >= -(exchange.clockStep + 1) * kOneTick);
  } else {
    Check(Abs(static_cast<__int128>(s.delay) * kOneTick - delay) <= kOneTick);
  }
  return 0;
}

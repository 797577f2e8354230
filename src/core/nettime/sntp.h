// The SNTP exchange with one time server, free of sockets: the 48-byte request, the checks a reply
// must pass before its timestamps are believed, and the offset and round-trip delay it gives. The
// Win32 layer owns the socket and the clock readings.
//
// Units: times of the PC are FILETIME-like counts of 100 ns ticks since 1601-01-01 UTC; offsets and
// delays are signed 100 ns ticks. NTP timestamps are 32.32 fixed-point seconds since 1900-01-01
// (era 0); the 32-bit seconds field wraps on 2036-02-07 06:28:16 UTC into era 1, so a timestamp
// alone does not say which era it is in: it is placed in the era that lies closest to our own clock.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/service_host.h"

namespace clk {

using NtpTimestamp = std::uint64_t;  // high 32 bits seconds, low 32 bits fraction of a second

inline constexpr std::int64_t kTicksPerSecond = 10'000'000;  // 100 ns ticks
inline constexpr std::int64_t kTicksPerMs = 10'000;
// 1601-01-01 to 1900-01-01 and to 1970-01-01, in 100 ns ticks.
inline constexpr std::int64_t kNtpEpochTicks = 9'435'484'800LL * kTicksPerSecond;
inline constexpr std::int64_t kUnixEpochTicks = 11'644'473'600LL * kTicksPerSecond;

// ---- time conversions ----

// The NTP timestamp of a PC time (the fraction rounded to the nearest 2^-32 s). Times of any era
// fold into the 32-bit seconds field.
NtpTimestamp NtpFromFileTime(std::int64_t fileTime);
// The PC time of an NTP timestamp, in the era that puts it closest to `near` (our own clock), so
// that a server's timestamp after the 2036 wrap lands in 2036, not in 1900. Exact inverse of
// NtpFromFileTime for times within 68 years of `near`.
std::int64_t FileTimeFromNtp(NtpTimestamp timestamp, std::int64_t near);
inline constexpr std::int64_t FileTimeFromUnix(std::int64_t unixTicks) { return unixTicks + kUnixEpochTicks; }
inline constexpr std::int64_t UnixFromFileTime(std::int64_t fileTime) { return fileTime - kUnixEpochTicks; }
// a − b in 100 ns ticks (rounded), taking the two as lying within 68 years of each other: the
// modular difference of the 64-bit timestamps, so an era wrap between them does not matter.
std::int64_t NtpDifference(NtpTimestamp a, NtpTimestamp b);

// ---- the request ----

inline constexpr std::size_t kSntpPacketBytes = 48;
inline constexpr std::uint16_t kSntpPort = 123;
using SntpPacket = std::array<std::uint8_t, kSntpPacketBytes>;

// The transmit timestamp put on the wire: the seconds of T1 with a random fraction. The server
// copies it into its reply's originate field, so a reply that carries it has seen our request; the
// true T1 stays with the client for the arithmetic.
NtpTimestamp WireTransmitTimestamp(NtpTimestamp t1, std::uint32_t random);
// A client request (version 4, mode 3): all fields zero except the transmit timestamp.
SntpPacket BuildSntpRequest(NtpTimestamp wireTransmit);

// ---- the reply ----

// Why a reply was not believed; None when it was. The checks run in this order, so a kiss-o'-death
// is only heeded once the reply has shown that it answers our request.
enum class SntpReject {
  None,
  NoReply,          // nothing valid arrived in time (given by the socket layer)
  WrongSender,      // not from the server's address and port (given by the socket layer)
  TooShort,         // fewer than 48 bytes
  WrongMode,        // not mode 4 (server)
  WrongVersion,     // not version 3 or 4
  WrongOriginate,   // the originate timestamp is not the transmit timestamp we sent
  KissOfDeath,      // stratum 0: the server tells us to slow down or go away
  Unsynchronized,   // leap indicator 3: the server's clock is not set
  BadStratum,       // stratum above 15
  ZeroTransmit,     // the server's transmit timestamp is zero
  DelayOutOfRange,  // round-trip delay 1 s or more, or below zero by more than the clock's step
  OffsetOutOfRange, // offset of a day or more either way
};
std::string_view SntpRejectName(SntpReject reason);

// The kiss codes the client acts on; Other is any other code (the reply is dropped, nothing else).
enum class KissCode { None, Rate, Deny, Rstr, Other };

// One good exchange: θ = ((T2 − T1) + (T3 − T4)) / 2, δ = (T4 − T1) − (T3 − T2).
struct SntpSample {
  std::int64_t offset = 0;  // ticks to add to the PC's clock; positive when the PC is behind
  std::int64_t delay = 0;   // round-trip time on the network, in ticks
  bool operator==(const SntpSample&) const = default;
};

// What the client knows about one request it sent.
struct SntpExchange {
  NtpTimestamp wireTransmit = 0;  // the transmit timestamp on the wire
  std::int64_t t1 = 0;            // PC time just before sending
  std::int64_t t4 = 0;            // PC time just after the reply arrived
  // The step in which the PC's clock moves (ticks; 0 for a clock read to the tick). A clock that
  // moves in steps (15.6 ms on Windows 7) reads the same before and after a round trip shorter than
  // a step, and the server's hold time then makes the delay slightly negative: a delay down to
  // minus one step is taken as zero.
  std::int64_t clockStep = 0;
};

struct SntpVerdict {
  SntpReject reject = SntpReject::None;
  SntpSample sample;                // valid when reject is None
  KissCode kiss = KissCode::None;   // set when reject is KissOfDeath
};

// Checks a reply as read from the socket (only its first 48 bytes count) against the request it
// should answer, and gives the sample it carries.
SntpVerdict CheckSntpReply(std::span<const std::uint8_t> reply, const SntpExchange& exchange);

// The sample with the smallest delay (the first of equals); nullopt for none.
std::optional<SntpSample> BestSample(std::span<const SntpSample> samples);

// ---- the server ----

// Where the time server listens; port 123 when the text names none.
using TimeHost = ServiceHost;
std::optional<TimeHost> ParseTimeHost(std::u16string_view text);

}  // namespace clk

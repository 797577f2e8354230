// The SNTP client's sockets and thread. The protocol's rules (what a reply must show before it is
// believed, the arithmetic, when to ask) are in the core; here are the clock readings around each
// exchange and the waits, which wake on a cancel event, as the name lookup does (win32/winsock.h).
#include "win32/net_time.h"

#include "win32/system_functions.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <bcrypt.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>

#include "core/ui/text.h"
#include "win32/winsock.h"

namespace clk::win32 {
namespace {

constexpr std::int64_t kNoOffset = INT64_MIN;

// The PC's clock, 100 ns ticks since 1601 UTC, as precisely as the system reads it. The one place
// this file reads the clock.
std::int64_t ReadPcClock() { return PreciseNow100ns(); }

std::uint32_t RandomFraction() {
  std::uint32_t r = 0;
  if (BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&r), sizeof r,
                                       BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    return r;
  static std::random_device device;
  return device();
}

int AddressLength(const sockaddr_storage& a) {
  return a.ss_family == AF_INET6 ? static_cast<int>(sizeof(sockaddr_in6)) : static_cast<int>(sizeof(sockaddr_in));
}

bool SameEndpoint(const sockaddr_storage& a, const sockaddr_storage& b) {
  if (a.ss_family != b.ss_family) return false;
  if (a.ss_family == AF_INET) {
    const auto& x = reinterpret_cast<const sockaddr_in&>(a);
    const auto& y = reinterpret_cast<const sockaddr_in&>(b);
    return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
  }
  if (a.ss_family == AF_INET6) {
    const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
    const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
    return x.sin6_port == y.sin6_port && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
  }
  return false;
}

DWORD MsUntil(ULONGLONG deadline) {
  const ULONGLONG now = ::GetTickCount64();
  return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
}

}  // namespace

SntpBurstReport MeasureBurst(const TimeHost& host, const SntpBurstOptions& options, HANDLE cancel) {
  SntpBurstReport report;
  const std::vector<SocketAddress> addresses =
      ResolveHost(host.host, host.port, SOCK_DGRAM, options.resolveTimeoutMs, cancel);
  if (cancel && ::WaitForSingleObject(cancel, 0) == WAIT_OBJECT_0) {
    report.cancelled = true;
    return report;
  }
  unique_socket sock;
  sockaddr_storage server{};
  for (const SocketAddress& a : addresses) {
    sock.reset(::socket(a.family(), SOCK_DGRAM, IPPROTO_UDP));
    if (sock) {
      server = a.address;
      break;
    }
  }
  const unique_wsaevent readable(::WSACreateEvent());
  if (!sock || !readable ||
      ::WSAEventSelect(sock.get(), readable.get(), FD_READ) == SOCKET_ERROR)  // also makes it non-blocking
    return report;
  report.resolved = true;

  std::vector<SntpSample> samples;
  KissCode kiss = KissCode::None;
  const ULONGLONG start = ::GetTickCount64();
  for (int i = 0; i < options.requests && kiss == KissCode::None; ++i) {
    if (i > 0 && WaitFor(nullptr, cancel, MsUntil(start + static_cast<ULONGLONG>(i) * options.spacingMs)) ==
                     Waited::Cancelled) {
      report.cancelled = true;
      break;
    }
    SntpExchange exchange;
    exchange.t1 = ReadPcClock();
    exchange.wireTransmit = WireTransmitTimestamp(NtpFromFileTime(exchange.t1), RandomFraction());
    const SntpPacket request = BuildSntpRequest(exchange.wireTransmit);
    SntpReject outcome = SntpReject::NoReply;
    if (::sendto(sock.get(), reinterpret_cast<const char*>(request.data()), static_cast<int>(request.size()), 0,
                 reinterpret_cast<const sockaddr*>(&server), AddressLength(server)) == SOCKET_ERROR) {
      report.requests.push_back(outcome);
      continue;
    }
    const ULONGLONG deadline = ::GetTickCount64() + options.replyTimeoutMs;
    bool answered = false;
    // The deadline is checked on every datagram too, so a flood of them cannot hold the wait open.
    while (!answered && kiss == KissCode::None && ::GetTickCount64() < deadline) {
      const Waited w = WaitFor(readable.get(), cancel, MsUntil(deadline));
      if (w == Waited::Cancelled) {
        report.cancelled = true;
        break;
      }
      if (w == Waited::TimedOut) break;
      WSANETWORKEVENTS events;
      ::WSAEnumNetworkEvents(sock.get(), readable.get(), &events);  // resets the event
      while (::GetTickCount64() < deadline) {
        std::uint8_t reply[kSntpPacketBytes];
        sockaddr_storage from{};
        int fromLength = static_cast<int>(sizeof from);
        int n = ::recvfrom(sock.get(), reinterpret_cast<char*>(reply), static_cast<int>(sizeof reply), 0,
                           reinterpret_cast<sockaddr*>(&from), &fromLength);
        exchange.t4 = ReadPcClock();
        if (n == SOCKET_ERROR) {
          const int error = ::WSAGetLastError();
          if (error == WSAEMSGSIZE) {
            n = static_cast<int>(sizeof reply);  // a longer datagram: its first 48 bytes, the rest dropped
          } else if (error == WSAECONNRESET) {
            continue;  // an ICMP error for an earlier datagram; the server may still answer
          } else {
            break;  // WSAEWOULDBLOCK: nothing more to read now
          }
        }
        if (!SameEndpoint(from, server)) {
          outcome = SntpReject::WrongSender;
          continue;
        }
        const SntpVerdict v = CheckSntpReply(std::span<const std::uint8_t>(reply, static_cast<std::size_t>(n)), exchange);
        outcome = v.reject;
        if (v.reject == SntpReject::None) {
          samples.push_back(v.sample);
          answered = true;
          break;
        }
        if (v.reject == SntpReject::KissOfDeath && v.kiss != KissCode::Other) {
          kiss = v.kiss;
          break;
        }
      }
    }
    report.requests.push_back(outcome);
    if (report.cancelled) break;
  }
  report.result.best = BestSample(samples);
  report.result.rateLimited = kiss == KissCode::Rate;
  report.result.allRefused = kiss == KissCode::Deny || kiss == KissCode::Rstr;
  return report;
}

// ---- the worker ----

NetTimeClient::NetTimeClient(std::u16string_view hostText, SntpBurstOptions options, NetTimePacing pacing)
    : host_(ParseTimeHost(hostText)),
      options_(options),
      schedule_(pacing),
      offset_(kNoOffset),
      wake_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  {
    std::lock_guard lock(mutex_);
    schedule_.Start(static_cast<std::int64_t>(::GetTickCount64()), false);
    Publish();
  }
  thread_ = std::thread([this] { Run(); });
}

NetTimeClient::~NetTimeClient() {
  {
    // Under the lock, so that the worker cannot reset the event between seeing no stop and waiting.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    ::SetEvent(wake_.get());
  }
  if (thread_.joinable()) thread_.join();
}

void NetTimeClient::Publish() {
  const auto offset = schedule_.Offset();
  offset_.store(offset ? *offset : kNoOffset);
  status_.store(static_cast<int>(schedule_.Status()));
}

void NetTimeClient::SetTarget(PostToWindowThread post, OnUpdate onUpdate) {
  std::lock_guard lock(mutex_);
  post_ = std::move(post);
  onUpdate_ = std::move(onUpdate);
}

void NetTimeClient::SetOn(bool on) {
  std::lock_guard lock(mutex_);
  if (on == schedule_.On()) return;
  if (on) {
    schedule_.SwitchOn(static_cast<std::int64_t>(::GetTickCount64()));
  } else {
    schedule_.SwitchOff();
  }
  Publish();
  ::SetEvent(wake_.get());
}

void NetTimeClient::OnTimeChanged() {
  std::lock_guard lock(mutex_);
  schedule_.OnTimeChanged(static_cast<std::int64_t>(::GetTickCount64()));
  Publish();
  ::SetEvent(wake_.get());
}

void NetTimeClient::OnResumed() {
  std::lock_guard lock(mutex_);
  schedule_.OnResumed(static_cast<std::int64_t>(::GetTickCount64()));
  Publish();
  ::SetEvent(wake_.get());
}

std::optional<std::int64_t> NetTimeClient::Offset() const {
  const std::int64_t v = offset_.load();
  return v == kNoOffset ? std::nullopt : std::optional<std::int64_t>(v);
}

NetTimeStatus NetTimeClient::Status() const { return static_cast<NetTimeStatus>(status_.load()); }

std::u16string NetTimeClient::StatusText() const { return NetTimeStatusText(Status(), Offset()); }

void NetTimeClient::Run() {
  for (;;) {
    std::uint64_t ticket = 0;
    DWORD idleMs = INFINITE;
    {
      // The event is reset and the state read under one lock: whatever is set after this wakes
      // the wait below or cancels the burst.
      std::lock_guard lock(mutex_);
      ::ResetEvent(wake_.get());
      if (stopping_) return;
      const auto now = static_cast<std::int64_t>(::GetTickCount64());
      if (const auto due = schedule_.NextBurstAtMs()) {
        if (*due <= now) {
          ticket = schedule_.BeginBurst(now);
        } else {
          idleMs = static_cast<DWORD>(std::min<std::int64_t>(*due - now, INFINITE - 1));
        }
      }
    }
    if (ticket == 0) {
      ::WaitForSingleObject(wake_.get(), idleMs);
      continue;
    }
    SntpBurstReport report;
    if (host_) report = MeasureBurst(*host_, options_, wake_.get());
    if (report.cancelled) continue;  // an event retired this burst, or we are stopping
    {
      std::lock_guard lock(mutex_);
      // An event may have retired the burst after its last wait: then it does not count.
      if (!schedule_.OnBurstDone(ticket, report.result, static_cast<std::int64_t>(::GetTickCount64()))) continue;
      Publish();
      bursts_.fetch_add(1);
      // Posted under the lock, as the fee worker posts: after SetTarget({}, {}) nothing more arrives.
      if (post_ && onUpdate_)
        post_([onUpdate = onUpdate_, update = Update{schedule_.Status(), schedule_.Offset()}] { onUpdate(update); });
    }
  }
}

}  // namespace clk::win32

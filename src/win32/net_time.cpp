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
#include <optional>
#include <random>
#include <string>

#include "core/ui/text.h"
#include "win32/winsock.h"

namespace clk::win32 {
namespace {

constexpr std::int64_t kNoOffset = INT64_MIN;
// How often a worker whose wake event cannot be waited on looks at its state.
constexpr DWORD kPollMs = 100;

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

// What tells one address from another in the list of those that refused us: family, port and
// address bytes.
ServerAddressKey AddressKey(const SocketAddress& a) {
  const auto bytes = [](const auto& field) { return std::string(reinterpret_cast<const char*>(&field), sizeof field); };
  if (a.family() == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(a.address);
    return "6" + bytes(in6.sin6_port) + bytes(in6.sin6_addr) + bytes(in6.sin6_scope_id);
  }
  const auto& in4 = reinterpret_cast<const sockaddr_in&>(a.address);
  return "4" + bytes(in4.sin_port) + bytes(in4.sin_addr);
}

DWORD MsUntil(ULONGLONG deadline) {
  const ULONGLONG now = ::GetTickCount64();
  return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
}

// A UDP socket of one address family, made when a request first needs it, with the event that
// says it has a datagram.
struct UdpEndpoint {
  unique_socket socket;
  unique_wsaevent readable;
  bool tried = false;

  // Opens it the first time; false when it cannot be opened.
  bool Open(int family) {
    if (!tried) {
      tried = true;
      socket.reset(::socket(family, SOCK_DGRAM, IPPROTO_UDP));
      readable.reset(::WSACreateEvent());
      // WSAEventSelect also makes the socket non-blocking.
      if (!socket || !readable || ::WSAEventSelect(socket.get(), readable.get(), FD_READ) == SOCKET_ERROR)
        socket.reset();
    }
    return static_cast<bool>(socket);
  }
};

// How one request ended.
struct Answer {
  SntpReject reject = SntpReject::NoReply;
  std::optional<SntpSample> sample;
  KissCode kiss = KissCode::None;  // RATE, DENY or RSTR
  Waited interrupted = Waited::Ready;  // Cancelled or Failed when a wait ended the request
};

// Sends one request to `server` and waits up to the reply timeout for its reply, reading each
// datagram that comes in meanwhile.
Answer Ask(const UdpEndpoint& endpoint, const SocketAddress& server, const SntpBurstOptions& options, HANDLE cancel) {
  Answer answer;
  SntpExchange exchange;
  exchange.clockStep = PcClockStep100ns();
  exchange.t1 = ReadPcClock();
  exchange.wireTransmit = WireTransmitTimestamp(NtpFromFileTime(exchange.t1), RandomFraction());
  const SntpPacket request = BuildSntpRequest(exchange.wireTransmit);
  const SOCKET sock = endpoint.socket.get();
  if (::sendto(sock, reinterpret_cast<const char*>(request.data()), static_cast<int>(request.size()), 0,
               reinterpret_cast<const sockaddr*>(&server.address), AddressLength(server.address)) == SOCKET_ERROR)
    return answer;
  const ULONGLONG deadline = ::GetTickCount64() + options.replyTimeoutMs;
  // The deadline is checked on every datagram too, so a flood of them cannot hold the wait open.
  while (!answer.sample && answer.kiss == KissCode::None && ::GetTickCount64() < deadline) {
    const Waited w = options.wait(endpoint.readable.get(), cancel, MsUntil(deadline));
    if (w == Waited::Cancelled || w == Waited::Failed) {
      answer.interrupted = w;
      return answer;
    }
    if (w == Waited::TimedOut) break;
    WSANETWORKEVENTS events;
    ::WSAEnumNetworkEvents(sock, endpoint.readable.get(), &events);  // resets the event
    while (::GetTickCount64() < deadline) {
      std::uint8_t reply[kSntpPacketBytes];
      sockaddr_storage from{};
      int fromLength = static_cast<int>(sizeof from);
      int n = ::recvfrom(sock, reinterpret_cast<char*>(reply), static_cast<int>(sizeof reply), 0,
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
      if (!SameEndpoint(from, server.address)) {  // also a late reply of an address asked before
        answer.reject = SntpReject::WrongSender;
        continue;
      }
      const SntpVerdict v = CheckSntpReply(std::span<const std::uint8_t>(reply, static_cast<std::size_t>(n)), exchange);
      answer.reject = v.reject;
      if (v.reject == SntpReject::None) {
        answer.sample = v.sample;
        break;
      }
      if (v.reject == SntpReject::KissOfDeath && v.kiss != KissCode::Other) {
        answer.kiss = v.kiss;
        break;
      }
    }
  }
  return answer;
}

RequestOutcome OutcomeOf(const Answer& answer) {
  if (answer.sample) return RequestOutcome::Answered;
  switch (answer.kiss) {
    case KissCode::Rate: return RequestOutcome::RateLimited;
    case KissCode::Deny:
    case KissCode::Rstr: return RequestOutcome::Refused;
    case KissCode::None:
    case KissCode::Other: break;
  }
  return RequestOutcome::Unanswered;
}

}  // namespace

SntpBurstReport MeasureBurst(const TimeHost& host, const SntpBurstOptions& options, HANDLE cancel,
                             RefusedAddresses* refused) {
  SntpBurstReport report;
  const std::vector<SocketAddress> addresses =
      ResolveHost(host.host, host.port, SOCK_DGRAM, options.resolveTimeoutMs, cancel, {}, options.lookup);
  if (cancel && ::WaitForSingleObject(cancel, 0) == WAIT_OBJECT_0) {
    report.cancelled = true;
    return report;
  }
  report.resolved = !addresses.empty();
  RefusedAddresses refusedInThisBurst;
  std::vector<ServerAddressKey> keys;
  for (const SocketAddress& a : addresses) keys.push_back(AddressKey(a));
  AddressRotation rotation(std::move(keys), refused ? *refused : refusedInThisBurst);

  std::vector<SntpSample> samples;
  UdpEndpoint ipv4, ipv6;
  const ULONGLONG start = ::GetTickCount64();
  for (int i = 0; i < options.requests; ++i) {
    const std::optional<std::size_t> at = rotation.Current();
    if (!at) break;  // every address refused us, or said RATE
    if (i > 0) {
      const Waited w = options.wait(nullptr, cancel, MsUntil(start + static_cast<ULONGLONG>(i) * options.spacingMs));
      report.cancelled = w == Waited::Cancelled;
      report.waitFailed = w == Waited::Failed;
      if (report.cancelled || report.waitFailed) break;
    }
    const SocketAddress& server = addresses[*at];
    UdpEndpoint& endpoint = server.family() == AF_INET6 ? ipv6 : ipv4;
    report.askedAddress.push_back(*at);
    if (!endpoint.Open(server.family())) {  // no socket of this family: the address cannot be asked
      report.requests.push_back(SntpReject::NoReply);
      rotation.Record(RequestOutcome::Unanswered);
      continue;
    }
    const Answer answer = Ask(endpoint, server, options, cancel);
    report.requests.push_back(answer.reject);
    report.cancelled = answer.interrupted == Waited::Cancelled;
    report.waitFailed = answer.interrupted == Waited::Failed;
    if (report.cancelled || report.waitFailed) break;
    if (answer.sample) samples.push_back(*answer.sample);
    rotation.Record(OutcomeOf(answer));
  }
  report.result.best = BestSample(samples);
  report.result.rateLimited = rotation.RateLimited();
  report.result.allRefused = rotation.AllRefused();
  return report;
}

// ---- the worker ----

NetTimeClient::NetTimeClient(std::u16string_view hostText, SntpBurstOptions options, NetTimePacing pacing,
                             MakeEvent makeEvent)
    : host_(ParseTimeHost(hostText)),
      options_(std::move(options)),
      schedule_(pacing),
      offset_(kNoOffset),
      wake_(makeEvent(true)) {
  {
    std::lock_guard lock(mutex_);
    schedule_.Start(static_cast<std::int64_t>(::GetTickCount64()), false);
    Publish();
  }
  // Without the event the worker could neither sleep nor be woken: it would spin.
  if (wake_) thread_ = std::thread([this] { Run(); });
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
  const NetTimeStatus status = wake_ || !schedule_.On() ? schedule_.Status() : NetTimeStatus::NoReply;
  status_.store(static_cast<int>(status));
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
      // An event that cannot be waited on must not make the worker spin: it then looks again in a
      // moment.
      if (::WaitForSingleObject(wake_.get(), idleMs) == WAIT_FAILED) ::Sleep(std::min<DWORD>(idleMs, kPollMs));
      continue;
    }
    SntpBurstReport report;
    if (host_) report = MeasureBurst(*host_, options_, wake_.get(), &refused_);
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      // A burst that an event cut short (or retired after its last wait) does not count. One whose
      // wait failed ended early and counts as it stands, so the schedule asks again later.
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

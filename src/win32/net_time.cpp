// The SNTP client's sockets and thread. The protocol's rules (what a reply must show before it is
// believed, the arithmetic, when to ask) are in the core; here are the clock readings around each
// exchange, the waits, which wake on a cancel event, and the name lookup on a throw-away thread so
// that a slow DNS server never holds up the end of the program.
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
#include "win32/http_client.h"

namespace clk::win32 {
namespace {

constexpr std::int64_t kNoOffset = INT64_MIN;

// The PC's clock, 100 ns ticks since 1601 UTC, as precisely as the system reads it. The one place
// this file reads the clock.
std::int64_t ReadPcClock() { return PreciseNow100ns(); }

// Winsock is started once for the process and left running: a lookup thread may still be inside
// getaddrinfo when everything else has ended.
bool WinsockReady() {
  static const bool ready = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

std::uint32_t RandomFraction() {
  std::uint32_t r = 0;
  if (BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&r), sizeof r,
                                       BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    return r;
  static std::random_device device;
  return device();
}

// A name lookup that can be given up on: it runs on its own thread, which owns its state and ends
// by itself however long the lookup takes.
struct Lookup {
  unique_handle done{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::vector<sockaddr_storage> addresses;
};

std::vector<sockaddr_storage> Resolve(const TimeHost& host, DWORD timeoutMs, HANDLE cancel) {
  auto lookup = std::make_shared<Lookup>();
  if (!lookup->done) return {};
  std::thread([lookup, name = ToUtf8(host.host), port = std::to_string(host.port)] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    if (::getaddrinfo(name.c_str(), port.c_str(), &hints, &list) == 0) {
      for (addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        sockaddr_storage s{};
        std::memcpy(&s, a->ai_addr, a->ai_addrlen);
        lookup->addresses.push_back(s);
      }
      ::freeaddrinfo(list);
    }
    ::SetEvent(lookup->done.get());
  }).detach();
  const HANDLE handles[] = {lookup->done.get(), cancel};
  if (::WaitForMultipleObjects(cancel ? 2 : 1, handles, FALSE, timeoutMs) != WAIT_OBJECT_0) return {};
  return lookup->addresses;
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

struct WsaEvent {
  WSAEVENT h = ::WSACreateEvent();
  WsaEvent() = default;
  WsaEvent(const WsaEvent&) = delete;
  WsaEvent& operator=(const WsaEvent&) = delete;
  ~WsaEvent() {
    if (h != WSA_INVALID_EVENT) ::WSACloseEvent(h);
  }
};

enum class Waited { Ready, TimedOut, Cancelled };

// Waits up to `ms` for `ready`, or for `cancel` (may be null).
Waited WaitFor(HANDLE ready, HANDLE cancel, DWORD ms) {
  HANDLE handles[2];
  DWORD n = 0;
  if (cancel) handles[n++] = cancel;
  if (ready) handles[n++] = ready;
  if (n == 0) {
    ::Sleep(ms);
    return Waited::TimedOut;
  }
  const DWORD r = ::WaitForMultipleObjects(n, handles, FALSE, ms);
  if (r == WAIT_TIMEOUT) return Waited::TimedOut;
  if (cancel && r == WAIT_OBJECT_0) return Waited::Cancelled;
  if (r == WAIT_OBJECT_0 + n - 1 && ready) return Waited::Ready;
  return Waited::Cancelled;  // WAIT_FAILED: give up rather than spin
}

DWORD MsUntil(ULONGLONG deadline) {
  const ULONGLONG now = ::GetTickCount64();
  return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
}

}  // namespace

LocalTime CorrectedLocalNow(std::optional<std::int64_t> offset) {
  const auto ticks = static_cast<std::uint64_t>(CorrectedTime(ReadPcClock(), offset));
  FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME st, local;
  ::FileTimeToSystemTime(&utc, &st);
  if (!::SystemTimeToTzSpecificLocalTime(nullptr, &st, &local)) local = st;
  LocalTime t;
  t.year = local.wYear;
  t.month = local.wMonth;
  t.day = local.wDay;
  t.weekday = local.wDayOfWeek;
  t.hour = local.wHour;
  t.minute = local.wMinute;
  t.second = local.wSecond;
  t.millisecond = local.wMilliseconds;
  return t;
}

SntpBurstReport MeasureBurst(const TimeHost& host, const SntpBurstOptions& options, HANDLE cancel) {
  SntpBurstReport report;
  if (!WinsockReady()) return report;
  const std::vector<sockaddr_storage> addresses = Resolve(host, options.resolveTimeoutMs, cancel);
  if (cancel && ::WaitForSingleObject(cancel, 0) == WAIT_OBJECT_0) {
    report.cancelled = true;
    return report;
  }
  unique_socket sock;
  sockaddr_storage server{};
  for (const sockaddr_storage& a : addresses) {
    sock.reset(::socket(a.ss_family, SOCK_DGRAM, IPPROTO_UDP));
    if (sock) {
      server = a;
      break;
    }
  }
  WsaEvent readable;
  if (!sock || readable.h == WSA_INVALID_EVENT ||
      ::WSAEventSelect(sock.get(), readable.h, FD_READ) == SOCKET_ERROR)  // also makes it non-blocking
    return report;
  report.resolved = true;

  std::vector<SntpSample> samples;
  const ULONGLONG start = ::GetTickCount64();
  for (int i = 0; i < options.requests && report.result.kiss == KissCode::None; ++i) {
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
    while (!answered && report.result.kiss == KissCode::None && ::GetTickCount64() < deadline) {
      const Waited w = WaitFor(readable.h, cancel, MsUntil(deadline));
      if (w == Waited::Cancelled) {
        report.cancelled = true;
        break;
      }
      if (w == Waited::TimedOut) break;
      WSANETWORKEVENTS events;
      ::WSAEnumNetworkEvents(sock.get(), readable.h, &events);  // resets the event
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
          report.result.kiss = v.kiss;
          break;
        }
      }
    }
    report.requests.push_back(outcome);
    if (report.cancelled) break;
  }
  report.result.best = BestSample(samples);
  return report;
}

// ---- the worker ----

NetTimeClient::NetTimeClient(std::u16string_view hostText, bool on, Listener listener, SntpBurstOptions options)
    : host_(ParseTimeHost(hostText)),
      listener_(std::move(listener)),
      options_(options),
      offset_(kNoOffset),
      wake_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  {
    std::lock_guard lock(mutex_);
    schedule_.Start(static_cast<std::int64_t>(::GetTickCount64()), on);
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

std::unique_ptr<NetTimeClient> NetTimeClient::ForTimeServer(bool on, Listener listener) {
  return std::make_unique<NetTimeClient>(FromUtf8(CLOCK_TIME_HOST), on, std::move(listener));
}

void NetTimeClient::Publish() {
  const auto offset = schedule_.Offset();
  offset_.store(offset ? *offset : kNoOffset);
  status_.store(static_cast<int>(schedule_.Status()));
}

void NetTimeClient::SetListener(Listener listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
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
    Update update;
    Listener listener;
    {
      std::lock_guard lock(mutex_);
      // An event may have retired the burst after its last wait: then it does not count.
      if (!schedule_.OnBurstDone(ticket, report.result, static_cast<std::int64_t>(::GetTickCount64()))) continue;
      Publish();
      update = {schedule_.Status(), schedule_.Offset()};
      listener = listener_;
    }
    bursts_.fetch_add(1);
    if (listener) listener(update);
  }
}

}  // namespace clk::win32

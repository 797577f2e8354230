#include "win32/winsock.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

namespace clk::win32 {

bool WinsockReady() {
  // A function-local static starts it once, also when two threads ask first together.
  static const bool ready = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

namespace {

// What a lookup thread fills in; shared with it, so a caller that gave up leaves it safely behind.
struct PendingLookup {
  unique_handle done{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::vector<SocketAddress> addresses;
};

}  // namespace

std::vector<SocketAddress> SystemNameLookup(const std::string& name, std::uint16_t port, int socketType) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = socketType;
  hints.ai_protocol = socketType == SOCK_DGRAM ? IPPROTO_UDP : IPPROTO_TCP;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  std::vector<SocketAddress> addresses;
  if (::getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) return addresses;
  for (const addrinfo* a = list; a; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    SocketAddress found;
    std::memcpy(&found.address, a->ai_addr, a->ai_addrlen);
    found.length = static_cast<int>(a->ai_addrlen);
    addresses.push_back(found);
  }
  ::freeaddrinfo(list);
  return addresses;
}

std::vector<SocketAddress> ResolveHost(std::u16string_view host, std::uint16_t port, int socketType,
                                       DWORD timeoutMs, HANDLE cancel, const std::stop_token& stop,
                                       const NameLookup& lookup) {
  if (!WinsockReady() || !lookup) return {};
  auto pending = std::make_shared<PendingLookup>();
  if (!pending->done) return {};
  // Host names of the core's parser are plain ASCII (letters, digits and "-._%~:").
  std::string name(host.begin(), host.end());
  try {
    std::thread([pending, lookup, name = std::move(name), port, socketType] {
      pending->addresses = lookup(name, port, socketType);
      ::SetEvent(pending->done.get());
    }).detach();
  } catch (const std::system_error&) {
    return {};  // no thread to be had: no lookup
  }
  // A stop token is polled in short slices rather than bridged to an event by a std::stop_callback:
  // this toolchain's stop_callback can stay blocked for good when the stop is requested while it is
  // being destroyed.
  constexpr DWORD kStopSliceMs = 50;
  const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
  for (;;) {
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline || stop.stop_requested()) return {};
    const DWORD left = static_cast<DWORD>(deadline - now);
    const Waited waited = WaitFor(pending->done.get(), cancel, stop.stop_possible() ? std::min(left, kStopSliceMs) : left);
    if (waited == Waited::Ready) return pending->addresses;
    if (waited != Waited::TimedOut) return {};
  }
}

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
  if (ready && r == WAIT_OBJECT_0 + n - 1) return Waited::Ready;
  return Waited::Failed;
}

}  // namespace clk::win32

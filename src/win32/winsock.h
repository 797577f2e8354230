// Winsock for the program's two network clients (the fee lookup and the network time): starting it,
// owned sockets and events, a name lookup that can be given up on, and the one wait on an event.
#pragma once
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdint>
#include <stop_token>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/handles.h"

namespace clk::win32 {

// Starts Winsock for the process the first time it is asked, and answers whether it runs. It is
// never cleaned up: a name lookup given up on finishes on its own thread, which may still be inside
// getaddrinfo when everything else has ended, and WSACleanup under it would pull Winsock away from a
// live thread. The process's end releases it.
bool WinsockReady();

inline void CloseSocket(SOCKET s) { ::closesocket(s); }
inline void CloseWsaEvent(WSAEVENT e) { ::WSACloseEvent(e); }
using unique_socket = unique_any<SOCKET, CloseSocket, INVALID_SOCKET>;
using unique_wsaevent = unique_any<WSAEVENT, CloseWsaEvent>;  // WSA_INVALID_EVENT is null

// One address of a host, as the resolver gave it.
struct SocketAddress {
  sockaddr_storage address{};
  int length = 0;
  int family() const { return address.ss_family; }
};

// How a name becomes addresses: getaddrinfo (SystemNameLookup), or a stand-in that tests hand the
// clients (a DNS server that answers slowly, a pool of several addresses). Runs on the lookup's own
// thread and may take any time; its result is dropped when the caller has given up.
using NameLookup = std::function<std::vector<SocketAddress>(const std::string& name, std::uint16_t port, int socketType)>;
std::vector<SocketAddress> SystemNameLookup(const std::string& name, std::uint16_t port, int socketType);

// The addresses of `host` (a name or a literal address, ASCII) for `socketType` (SOCK_STREAM or
// SOCK_DGRAM) on `port`, in the resolver's order. The lookup runs on a thread of its own that owns
// its state, so a slow DNS server costs the caller at most `timeoutMs`, and nothing once `cancel`
// (an event; may be null) is signalled or `stop` is requested (seen within 50 ms); the lookup then
// finishes unseen. Empty when the name does not resolve in time.
std::vector<SocketAddress> ResolveHost(std::u16string_view host, std::uint16_t port, int socketType,
                                       DWORD timeoutMs, HANDLE cancel, const std::stop_token& stop = {},
                                       const NameLookup& lookup = SystemNameLookup);

enum class Waited { Ready, TimedOut, Cancelled, Failed };
// Waits up to `ms` for `ready` or `cancel` (either may be null). Failed when the wait itself fails
// (a handle that cannot be waited on): the caller gives up rather than spin.
Waited WaitFor(HANDLE ready, HANDLE cancel, DWORD ms);

}  // namespace clk::win32

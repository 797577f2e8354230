// One fee lookup over Winsock: resolve the fee service's host, connect without blocking (to its
// addresses in overlapping attempts, so that one that never answers cannot use up the connect
// limit), send the request of the fee core and feed the reply to its reader. Every step, the name
// lookup included, runs against the lookup's deadline and can be cancelled, so a slow resolver or a
// service that accepts and never answers costs a bounded wait on the worker thread and never holds
// up shutdown. Any failure gives the empty text.
#pragma once
#include "win32/winsock.h"

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/fee/http.h"

namespace clk::win32 {

// The addresses of `host`, in the order the connection attempts take them: the resolver's first
// choice, then alternating between IPv6 and IPv4. Empty when the name does not resolve within
// `timeoutMs` or once `stop` is requested.
std::vector<SocketAddress> ResolveFeeHost(const FeeHost& host, DWORD timeoutMs, const std::stop_token& stop,
                                          const NameLookup& lookup = SystemNameLookup);

// A connected socket to the first of `addresses` that accepts. The attempts overlap: each next one
// starts 250 ms after the one before, or at once when that one fails, and the first to connect wins
// (the others are closed). Invalid when none connects before `deadline` or once `stop` is set.
unique_socket ConnectFirst(const std::vector<SocketAddress>& addresses, std::chrono::steady_clock::time_point deadline,
                           const std::stop_token& stop);

struct FeeHttpLimits {
  DWORD connectMs = 3000;   // connecting, all addresses of the host together
  DWORD exchangeMs = 5000;  // the whole lookup: resolving, connecting, sending and reading the reply
};

// The Windows code page for a character set name (lower case), nullopt for names not mapped here.
std::optional<UINT> CodePageOfCharset(std::string_view name);
// Decodes a reply body through MultiByteToWideChar, for the character sets the fee core leaves to
// the platform; nullopt when the name is not mapped or the system lacks the code page.
std::optional<std::u16string> DecodeWithCodePage(std::string_view charset, std::string_view bytes);

class FeeHttpClient {
 public:
  // `hostText` is "host" or "host:port"; a text that is no host makes every lookup fail. `lookup`
  // turns the host's name into addresses.
  explicit FeeHttpClient(std::u16string_view hostText, FeeHttpLimits limits = {}, NameLookup lookup = SystemNameLookup);

  // The reply text for the contract `code`, empty on any failure, at the limits, or once `stop`
  // is requested. Safe to call from several threads.
  std::u16string Get(std::u16string_view code, std::stop_token stop = {}) const;

 private:
  std::optional<FeeHost> host_;
  FeeHttpLimits limits_;
  NameLookup lookup_;
};

}  // namespace clk::win32

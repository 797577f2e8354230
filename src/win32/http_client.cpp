// The fee lookup's connection: Winsock with non-blocking sockets, select() in short slices so that
// the deadline and a stop request are noticed within 50 ms.
#include "win32/http_client.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

#include "core/fee/connect_race.h"

namespace clk::win32 {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kSlice{50};

enum class SocketWait { Ready, Failed, Expired };
enum class For { Connect, Write, Read };

SocketWait WaitForSocket(SOCKET s, For what, SteadyClock::time_point deadline, const std::stop_token& stop) {
  for (;;) {
    if (stop.stop_requested()) return SocketWait::Expired;
    const auto now = SteadyClock::now();
    if (now >= deadline) return SocketWait::Expired;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::min<SteadyClock::duration>(deadline - now, kSlice))
                        .count();
    timeval tv{static_cast<long>(us / 1000000), static_cast<long>(us % 1000000)};
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    FD_SET(s, &failed);
    // A connection attempt that fails is reported in the exception set.
    const int n = ::select(0, what == For::Read ? &ready : nullptr, what == For::Read ? nullptr : &ready,
                           what == For::Connect ? &failed : nullptr, &tv);
    if (n == SOCKET_ERROR) return SocketWait::Failed;
    if (n > 0) return what == For::Connect && FD_ISSET(s, &failed) ? SocketWait::Failed : SocketWait::Ready;
  }
}

bool SendAll(SOCKET s, std::string_view bytes, SteadyClock::time_point deadline, const std::stop_token& stop) {
  while (!bytes.empty()) {
    const int n = ::send(s, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 16)), 0);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK &&
        WaitForSocket(s, For::Write, deadline, stop) == SocketWait::Ready)
      continue;
    return false;
  }
  return true;
}

std::u16string ReadReply(SOCKET s, SteadyClock::time_point deadline, const std::stop_token& stop) {
  FeeReplyReader reader(&DecodeWithCodePage);
  char buf[4096];
  for (;;) {
    const int n = ::recv(s, buf, sizeof buf, 0);
    if (n > 0) {
      if (reader.Feed(std::string_view(buf, static_cast<std::size_t>(n))) != FeeReplyReader::Status::NeedMore)
        break;
      continue;
    }
    if (n == 0) {  // the server has closed: a body without a length ends here
      reader.Finish();
      break;
    }
    if (::WSAGetLastError() != WSAEWOULDBLOCK) break;  // reset or broken: the reply is lost
    if (WaitForSocket(s, For::Read, deadline, stop) != SocketWait::Ready) break;
  }
  return reader.status() == FeeReplyReader::Status::Done ? reader.text() : std::u16string();
}

// Starts a non-blocking connect; the socket is invalid when the attempt failed at once.
unique_socket StartConnect(const SocketAddress& to, bool& connected) {
  connected = false;
  unique_socket s(::socket(to.family(), SOCK_STREAM, IPPROTO_TCP));
  if (!s) return {};
  u_long nonBlocking = 1;
  if (::ioctlsocket(s.get(), FIONBIO, &nonBlocking) != 0) return {};
  if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&to.address), to.length) == 0) {
    connected = true;
    return s;
  }
  if (::WSAGetLastError() != WSAEWOULDBLOCK) return {};
  return s;
}

bool ConnectSucceeded(SOCKET s) {
  int error = 0;
  int size = static_cast<int>(sizeof error);
  return ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == 0 && error == 0;
}

// Attempts beyond this many addresses are not made: one select() watches them all.
constexpr std::size_t kMaxAttempts = 16;

}  // namespace

std::vector<SocketAddress> ResolveFeeHost(const FeeHost& host, DWORD timeoutMs, const std::stop_token& stop,
                                          const NameLookup& lookup) {
  const std::vector<SocketAddress> found = ResolveHost(host.host, host.port, SOCK_STREAM, timeoutMs, nullptr, stop, lookup);
  std::vector<int> families;
  for (const SocketAddress& a : found) families.push_back(a.family());
  std::vector<SocketAddress> ordered;
  for (const std::size_t i : InterleaveFamilies(families)) ordered.push_back(found[i]);
  return ordered;
}

unique_socket ConnectFirst(const std::vector<SocketAddress>& addresses, SteadyClock::time_point deadline,
                           const std::stop_token& stop) {
  const std::size_t count = std::min(addresses.size(), kMaxAttempts);
  ConnectRace race(count);
  std::vector<unique_socket> attempts(count);
  const auto start = SteadyClock::now();
  const auto sinceStart = [&] { return std::chrono::duration_cast<milliseconds>(SteadyClock::now() - start); };
  for (;;) {
    while (const auto i = race.StartDue(sinceStart())) {
      bool connected = false;
      attempts[*i] = StartConnect(addresses[*i], connected);
      if (connected) return std::move(attempts[*i]);
      if (!attempts[*i]) race.Failed(*i, sinceStart());
    }
    if (race.AllFailed() || stop.stop_requested()) return {};
    const auto now = SteadyClock::now();
    if (now >= deadline) return {};
    // Wait for any attempt to end, until the next one falls due, the deadline, or a slice has passed.
    auto wait = std::min<SteadyClock::duration>(deadline - now, kSlice);
    if (const auto next = race.NextStart()) wait = std::min<SteadyClock::duration>(wait, std::max<SteadyClock::duration>(*next - sinceStart(), SteadyClock::duration::zero()));
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    for (const unique_socket& s : attempts) {
      if (!s) continue;
      FD_SET(s.get(), &writable);
      FD_SET(s.get(), &failed);
    }
    if (writable.fd_count == 0) {  // nothing in flight: only the next start to wait for
      std::this_thread::sleep_for(wait);
      continue;
    }
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(wait).count();
    timeval tv{static_cast<long>(us / 1000000), static_cast<long>(us % 1000000)};
    // A connection attempt that fails is reported in the exception set, one that succeeds as writable.
    if (::select(0, nullptr, &writable, &failed, &tv) == SOCKET_ERROR) return {};
    for (std::size_t i = 0; i < count; ++i) {
      unique_socket& s = attempts[i];
      if (!s) continue;
      const bool ended = FD_ISSET(s.get(), &failed) || FD_ISSET(s.get(), &writable);
      if (!ended) continue;
      if (!FD_ISSET(s.get(), &failed) && ConnectSucceeded(s.get())) return std::move(s);
      s.reset();
      race.Failed(i, sinceStart());
    }
  }
}

std::optional<UINT> CodePageOfCharset(std::string_view name) {
  struct Entry {
    std::string_view name;
    UINT codePage;
  };
  static constexpr Entry kTable[] = {
      {"gbk", 936},           {"gb2312", 936},          {"cp936", 936},          {"windows-936", 936},
      {"ms936", 936},         {"x-gbk", 936},           {"csgb2312", 936},       {"gb_2312-80", 936},
      {"euc-cn", 936},        {"x-euc-cn", 936},        {"gb18030", 54936},      {"big5", 950},
      {"cp950", 950},         {"x-big5", 950},          {"big5-hkscs", 950},     {"csbig5", 950},
      {"shift_jis", 932},     {"shift-jis", 932},       {"sjis", 932},           {"x-sjis", 932},
      {"ms_kanji", 932},      {"windows-31j", 932},     {"cp932", 932},          {"csshiftjis", 932},
      {"euc-jp", 20932},      {"x-euc-jp", 20932},      {"euc-kr", 949},         {"ks_c_5601-1987", 949},
      {"cp949", 949},         {"windows-949", 949},     {"csksc56011987", 949},  {"koi8-r", 20866},
      {"cskoi8r", 20866},     {"koi8-u", 21866},        {"ibm866", 866},         {"cp866", 866},
      {"windows-874", 874},   {"tis-620", 874},         {"windows-1250", 1250},  {"windows-1251", 1251},
      {"windows-1253", 1253}, {"windows-1254", 1254},   {"windows-1255", 1255},  {"windows-1256", 1256},
      {"windows-1257", 1257}, {"windows-1258", 1258},   {"cp1250", 1250},        {"cp1251", 1251},
      {"iso-8859-2", 28592},  {"iso-8859-3", 28593},    {"iso-8859-4", 28594},   {"iso-8859-5", 28595},
      {"iso-8859-6", 28596},  {"iso-8859-7", 28597},    {"iso-8859-8", 28598},   {"iso-8859-9", 28599},
      {"iso-8859-13", 28603}, {"iso-8859-15", 28605},   {"latin2", 28592},       {"latin-9", 28605},
  };
  for (const Entry& e : kTable)
    if (e.name == name) return e.codePage;
  return std::nullopt;
}

std::optional<std::u16string> DecodeWithCodePage(std::string_view charset, std::string_view bytes) {
  auto codePage = CodePageOfCharset(charset);
  // GB18030 is a superset of GBK; where the system lacks its code page, GBK reads all but its
  // four-byte sequences.
  if (codePage == 54936u && !::IsValidCodePage(54936)) codePage = 936;
  if (!codePage || !::IsValidCodePage(*codePage)) return std::nullopt;
  if (bytes.empty()) return std::u16string();
  const int size = static_cast<int>(bytes.size());  // bodies are bounded by the reply reader
  const int n = ::MultiByteToWideChar(*codePage, 0, bytes.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::u16string text(static_cast<std::size_t>(n), u'\0');
  ::MultiByteToWideChar(*codePage, 0, bytes.data(), size, reinterpret_cast<wchar_t*>(text.data()), n);
  return text;
}

FeeHttpClient::FeeHttpClient(std::u16string_view hostText, FeeHttpLimits limits, NameLookup lookup)
    : host_(ParseFeeHost(hostText)), limits_(limits), lookup_(std::move(lookup)) {}

std::u16string FeeHttpClient::Get(std::u16string_view code, std::stop_token stop) const {
  if (!host_ || code.empty() || stop.stop_requested()) return {};
  const auto start = SteadyClock::now();
  const auto deadline = start + milliseconds(limits_.exchangeMs);
  const auto connectDeadline = std::min(deadline, start + milliseconds(limits_.connectMs));
  // The name lookup counts against the whole lookup's limit, and a stop request ends its wait.
  const std::vector<SocketAddress> addresses = ResolveFeeHost(*host_, limits_.exchangeMs, stop, lookup_);
  if (addresses.empty() || stop.stop_requested()) return {};
  const unique_socket s = ConnectFirst(addresses, connectDeadline, stop);
  if (!s) return {};
  if (!SendAll(s.get(), BuildFeeRequest(*host_, code), deadline, stop)) return {};
  return ReadReply(s.get(), deadline, stop);
}

}  // namespace clk::win32

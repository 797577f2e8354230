// The fee lookup over Winsock against a small server thread on 127.0.0.1 that records the raw
// request bytes and answers with scripted bytes: the request on the wire, the ways a reply body
// ends, failures, the character sets read through the system's code pages, the time limits, and
// connection attempts that overlap when an address never answers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win32/http_client.h"
#include "win32/wide_text.h"

namespace clk::win32 {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Accepts connections one after another; for each it reads the request head, records it, then sends
// `reply` and closes, or with `silent` keeps the connection open and says nothing.
class TestServer {
 public:
  explicit TestServer(std::string reply, bool silent = false) : reply_(std::move(reply)), silent_(silent) {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    listener_.reset(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_.get(), 4);
    int size = static_cast<int>(sizeof addr);
    ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&addr), &size);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TestServer() {
    stop_ = true;
    thread_.join();
    listener_.reset();
    ::WSACleanup();
  }

  std::u16string Host() const { return u"127.0.0.1:" + ToU16(std::to_string(port_)); }
  std::uint16_t Port() const { return port_; }
  std::string Request() const {
    std::lock_guard lock(mutex_);
    return request_;
  }
  int Connections() const { return connections_; }

 private:
  static std::u16string ToU16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

  // Waits up to 50 ms for `s` to become readable.
  static bool Readable(SOCKET s) {
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(s, &fds);
    timeval tv{0, 50000};
    return ::select(0, &fds, nullptr, nullptr, &tv) > 0;
  }

  void Serve() {
    while (!stop_) {
      if (!Readable(listener_.get())) continue;
      unique_socket conn(::accept(listener_.get(), nullptr, nullptr));
      if (!conn) continue;
      ++connections_;
      std::string head;
      char buf[4096];
      while (!stop_ && head.find("\r\n\r\n") == std::string::npos) {
        if (!Readable(conn.get())) continue;
        const int n = ::recv(conn.get(), buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, static_cast<std::size_t>(n));
      }
      {
        std::lock_guard lock(mutex_);
        request_ = head;
      }
      if (silent_) {
        while (!stop_) {  // until the client gives up and closes
          if (Readable(conn.get()) && ::recv(conn.get(), buf, sizeof buf, 0) <= 0) break;
        }
        continue;
      }
      ::send(conn.get(), reply_.data(), static_cast<int>(reply_.size()), 0);
      ::shutdown(conn.get(), SD_SEND);
      // Let the client read to the end before the socket closes.
      while (!stop_ && Readable(conn.get()) && ::recv(conn.get(), buf, sizeof buf, 0) > 0) {
      }
    }
  }

  std::string reply_;
  bool silent_;
  unique_socket listener_;
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::string request_;
  std::atomic<int> connections_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::string Ok(std::string_view headers, std::string_view body) {
  return "HTTP/1.1 200 OK\r\n" + std::string(headers) + "Content-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + std::string(body);
}

TEST(FeeHttpClient, SendsExactlyTheRequestAndReadsTheReply) {
  struct Case {
    std::u16string code;
    std::string target;
  };
  const Case cases[] = {
      {u"rb2410", "/data/getshouxufei/instrumentid/rb2410?type=desc"},
      // Non-ASCII units go out as one '?' each, the space as it stands.
      {u"\u87BA\u7EB9\u94A2 rb2410", "/data/getshouxufei/instrumentid/??? rb2410?type=desc"},
  };
  for (const Case& c : cases) {
    TestServer server(Ok("Content-Type: text/plain; charset=utf-8\r\n", "x|y"));
    const FeeHttpClient client(server.Host());
    EXPECT_EQ(client.Get(c.code), u"x|y");
    EXPECT_EQ(server.Request(), "GET " + c.target + " HTTP/1.1\r\n"
                                "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"
                                "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
                                "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
                                "\r\n");
    EXPECT_EQ(server.Connections(), 1);
  }
}

TEST(FeeHttpClient, RepliesAndFailures) {
  struct Case {
    const char* name;
    std::string reply;
    std::u16string expected;
  };
  const Case cases[] = {
      {"length", Ok("", "3.5|desc"), u"3.5|desc"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nx|\r\n1\r\ny\r\n0\r\n\r\n", u"x|y"},
      {"until close", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nx|y", u"x|y"},
      {"interim 100", "HTTP/1.1 100 Continue\r\n\r\n" + Ok("", "x|y"), u"x|y"},
      {"gbk", Ok("Content-Type: text/plain; charset=GBK\r\n", "\xC2\xDD\xCE\xC6|y"), u"\u87BA\u7EB9|y"},
      {"big5", Ok("Content-Type: text/html; charset=big5\r\n", "\xC1\xB3\xAF\xBE"), u"\u87BA\u7D0B"},
      {"latin-1 by default", Ok("Content-Type: text/plain\r\n", "\xE9|y"), u"\u00E9|y"},
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nx|y", u""},
      {"redirect", "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n", u""},
      {"server error", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 3\r\n\r\nx|y", u""},
      {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nx|y", u""},
      {"chunked cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nx|y\r\n", u""},
      {"not http", "hello\r\n\r\n", u""},
      {"nothing", "", u""},
  };
  for (const Case& c : cases) {
    TestServer server(c.reply);
    EXPECT_EQ(FeeHttpClient(server.Host()).Get(u"rb2410"), c.expected) << c.name;
  }
}

TEST(FeeHttpClient, NoConnectionForAnEmptyCodeOrABadHost) {
  TestServer server(Ok("", "x|y"));
  EXPECT_EQ(FeeHttpClient(server.Host()).Get(u""), u"");
  EXPECT_EQ(FeeHttpClient(u"127.0.0.1:99999").Get(u"rb2410"), u"");
  EXPECT_EQ(FeeHttpClient(u"bad host\r\nX: y").Get(u"rb2410"), u"");
  EXPECT_EQ(server.Connections(), 0);
}

TEST(FeeHttpClient, RefusedConnectionFailsAtOnce) {
  std::u16string host;
  {
    TestServer closed("");  // its port is free again once it is gone
    host = closed.Host();
  }
  const auto start = SteadyClock::now();
  EXPECT_EQ(FeeHttpClient(host).Get(u"rb2410"), u"");
  EXPECT_LT(SteadyClock::now() - start, 2s);
}

TEST(FeeHttpClient, AServerThatNeverAnswersCostsTheExchangeLimit) {
  TestServer server("", /*silent=*/true);
  const FeeHttpClient client(server.Host(), FeeHttpLimits{3000, 800});
  const auto start = SteadyClock::now();
  EXPECT_EQ(client.Get(u"rb2410"), u"");
  const auto took = SteadyClock::now() - start;
  EXPECT_GE(took, 700ms);
  EXPECT_LT(took, 2s);
  EXPECT_EQ(server.Connections(), 1);
}

TEST(FeeHttpClient, AStopRequestEndsTheWaitEarly) {
  TestServer server("", /*silent=*/true);
  const FeeHttpClient client(server.Host(), FeeHttpLimits{3000, 20000});
  std::stop_source stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(300ms);
    stop.request_stop();
  });
  const auto start = SteadyClock::now();
  EXPECT_EQ(client.Get(u"rb2410", stop.get_token()), u"");
  EXPECT_LT(SteadyClock::now() - start, 2s);
  stopper.join();
}

// 127.0.0.1 at `port` as the resolver would give it.
SocketAddress Loopback(std::uint16_t port) {
  SocketAddress a;
  auto& in = reinterpret_cast<sockaddr_in&>(a.address);
  in.sin_family = AF_INET;
  in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  in.sin_port = htons(port);
  a.length = static_cast<int>(sizeof(sockaddr_in));
  return a;
}

std::uint16_t PeerPort(SOCKET s) {
  sockaddr_in peer{};
  int size = static_cast<int>(sizeof peer);
  if (::getpeername(s, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return 0;
  return ntohs(peer.sin_port);
}

// A listener that never accepts and whose queue of pending connections is full: the host drops
// further connection requests without a word, as a black-holed route does, so connecting to it
// neither succeeds nor fails for seconds.
class Unanswering {
 public:
  Unanswering() {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    listener_.reset(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in addr = reinterpret_cast<const sockaddr_in&>(Loopback(0).address);
    ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_.get(), 0);
    int size = static_cast<int>(sizeof addr);
    ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&addr), &size);
    port_ = ntohs(addr.sin_port);
    for (int i = 0; i < 3; ++i) {  // fill the queue
      unique_socket s(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
      u_long nonBlocking = 1;
      ::ioctlsocket(s.get(), FIONBIO, &nonBlocking);
      ::connect(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      fillers_.push_back(std::move(s));
    }
    std::this_thread::sleep_for(100ms);
  }
  ~Unanswering() {
    fillers_.clear();
    listener_.reset();
    ::WSACleanup();
  }
  std::uint16_t Port() const { return port_; }

 private:
  unique_socket listener_;
  std::vector<unique_socket> fillers_;
  std::uint16_t port_ = 0;
};

TEST(FeeHttpClient, AnAddressThatNeverAnswersDoesNotHoldUpTheNext) {
  Unanswering blackHole;
  TestServer server(Ok("", "x|y"));
  // The set-up itself: the first address really gives no answer within the time measured here.
  ASSERT_FALSE(ConnectFirst({Loopback(blackHole.Port())}, SteadyClock::now() + 600ms, {}));

  const auto start = SteadyClock::now();
  const unique_socket s =
      ConnectFirst({Loopback(blackHole.Port()), Loopback(server.Port())}, SteadyClock::now() + 3s, {});
  const auto took = SteadyClock::now() - start;
  ASSERT_TRUE(s);
  EXPECT_EQ(PeerPort(s.get()), server.Port());
  EXPECT_GE(took, 200ms);  // the second attempt starts 250 ms after the first
  EXPECT_LT(took, 1s);
}

TEST(FeeHttpClient, ConnectingFallsThroughRefusedAddressesAtOnce) {
  std::uint16_t refused = 0;
  {
    TestServer closed("");  // its port is free again once it is gone
    refused = closed.Port();
  }
  TestServer server(Ok("", "x|y"));
  const auto start = SteadyClock::now();
  const unique_socket s = ConnectFirst({Loopback(refused), Loopback(refused), Loopback(server.Port())},
                                       SteadyClock::now() + 3s, {});
  ASSERT_TRUE(s);
  EXPECT_EQ(PeerPort(s.get()), server.Port());
  EXPECT_LT(SteadyClock::now() - start, 200ms);  // no attempt waited out the 250 ms

  EXPECT_FALSE(ConnectFirst({Loopback(refused)}, SteadyClock::now() + 3s, {}));
  EXPECT_FALSE(ConnectFirst({}, SteadyClock::now() + 3s, {}));
}

TEST(FeeHttpClient, NoAddressAnsweringEndsAtTheLimitOrTheStop) {
  Unanswering blackHole;
  const auto start = SteadyClock::now();
  EXPECT_FALSE(ConnectFirst({Loopback(blackHole.Port()), Loopback(blackHole.Port())}, SteadyClock::now() + 700ms, {}));
  const auto took = SteadyClock::now() - start;
  EXPECT_GE(took, 650ms);
  EXPECT_LT(took, 1200ms);

  std::stop_source stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(300ms);
    stop.request_stop();
  });
  const auto stopStart = SteadyClock::now();
  EXPECT_FALSE(ConnectFirst({Loopback(blackHole.Port())}, SteadyClock::now() + 3s, stop.get_token()));
  EXPECT_LT(SteadyClock::now() - stopStart, 700ms);
  stopper.join();
}

// A DNS server that answers after `delay` with 127.0.0.1 at the asked port; `lookups` counts the
// names it was asked for (shared, as the lookup thread may outlive the test's wait for it).
NameLookup SlowLookup(std::chrono::milliseconds delay, std::shared_ptr<std::atomic<int>> lookups = nullptr) {
  return [delay, lookups](const std::string&, std::uint16_t port, int) {
    if (lookups) ++*lookups;
    std::this_thread::sleep_for(delay);
    return std::vector<SocketAddress>{Loopback(port)};
  };
}

// A slow DNS server costs a lookup no more than its limit, which the name lookup counts in.
TEST(FeeHttpClient, ASlowNameLookupCountsInsideTheExchangeLimit) {
  struct Case {
    const char* what;
    std::chrono::milliseconds lookup;
    bool silentServer;
    DWORD limitMs;
    std::u16string want;
    std::chrono::milliseconds atLeast, below;
  };
  const Case cases[] = {
      {"a quick lookup: the fee", 50ms, false, 3000, u"x|y", 0ms, 1500ms},
      {"a lookup that never ends: given up at the limit", 20s, false, 800, u"", 700ms, 1500ms},
      {"a slow lookup, then a silent server: one limit for both", 500ms, true, 1000, u"", 900ms, 1400ms},
  };
  for (const Case& c : cases) {
    TestServer server(Ok("", "x|y"), c.silentServer);
    auto lookups = std::make_shared<std::atomic<int>>(0);
    const FeeHttpClient client(server.Host(), FeeHttpLimits{3000, c.limitMs}, SlowLookup(c.lookup, lookups));
    const auto start = SteadyClock::now();
    EXPECT_EQ(client.Get(u"rb2410"), c.want) << c.what;
    const auto took = SteadyClock::now() - start;
    EXPECT_GE(took, c.atLeast) << c.what;
    EXPECT_LT(took, c.below) << c.what;
    EXPECT_EQ(*lookups, 1) << c.what;
  }
}

TEST(FeeHttpClient, AStopDuringTheNameLookupEndsItAtOnce) {
  TestServer server(Ok("", "x|y"));
  const FeeHttpClient client(server.Host(), FeeHttpLimits{3000, 20000}, SlowLookup(20s));
  std::stop_source stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(200ms);
    stop.request_stop();
  });
  const auto start = SteadyClock::now();
  EXPECT_EQ(client.Get(u"rb2410", stop.get_token()), u"");
  EXPECT_LT(SteadyClock::now() - start, 700ms);
  stopper.join();
  EXPECT_EQ(server.Connections(), 0);
}

TEST(FeeHttpClient, CharsetsThroughTheSystemCodePages) {
  struct Case {
    std::string_view charset;
    std::string_view bytes;
    std::optional<std::u16string> text;
  };
  const Case cases[] = {
      {"gb2312", "\xC2\xDD\xCE\xC6\xB8\xD6", u"\u87BA\u7EB9\u94A2"},
      {"gb18030", "\xC2\xDD\xCE\xC6", u"\u87BA\u7EB9"},  // the part it shares with GBK
      {"shift_jis", "\x89\xBF\x8A\x69", u"\u4FA1\u683C"},
      {"windows-1251", "\xCF\xF0\xE8", u"\u041F\u0440\u0438"},
      {"gbk", "", u""},
      {"x-unknown", "abc", std::nullopt},
      {"", "abc", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeWithCodePage(c.charset, c.bytes), c.text) << c.charset;
}

}  // namespace
}  // namespace clk::win32

// The SNTP client over Winsock against a small time server thread on 127.0.0.1 whose clock runs a
// set shift ahead of the PC's and which misbehaves on request: the measured offset, silence, forged
// and misdirected replies, kiss-o'-death codes, the choice of the fastest exchange, and the worker's
// reaction to the switch, to jumps of the PC's clock and to being destroyed mid-burst.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "win32/http_client.h"
#include "win32/net_time.h"
#include "win32/system_functions.h"
#include "win32/system_time_source.h"

namespace clk::win32 {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr std::int64_t kMs = kTicksPerMs;

std::int64_t PcNow() {
  FILETIME ft;
  ::GetSystemTimePreciseAsFileTime(&ft);
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

long long MsSince(SteadyClock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - t).count();
}

enum class Mode { Normal, Silent, WrongOriginate, OtherPort, KissRate, KissDeny, KissRstr, ForgeFirst, LongReply };

struct Behaviour {
  std::int64_t shift = 0;          // the server's clock minus the PC's, in ticks
  std::vector<int> upMs = {0};     // delay before the receive timestamp, per request (cycled)
  std::vector<int> downMs = {0};   // delay after the transmit timestamp, per request (cycled)
  Mode mode = Mode::Normal;
};

// Answers each request on its own socket's port; the other-port mode answers from a second socket.
class TimeServer {
 public:
  explicit TimeServer(Behaviour b) : b_(std::move(b)) {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    sock_.reset(Bound());
    other_.reset(Bound());
    sockaddr_in addr{};
    int size = static_cast<int>(sizeof addr);
    ::getsockname(sock_.get(), reinterpret_cast<sockaddr*>(&addr), &size);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TimeServer() {
    stop_ = true;
    thread_.join();
    sock_.reset();
    other_.reset();
    ::WSACleanup();
  }

  TimeHost Host() const { return {u"127.0.0.1", port_}; }
  std::u16string HostText() const {
    const std::string p = std::to_string(port_);
    return u"127.0.0.1:" + std::u16string(p.begin(), p.end());
  }
  int Requests() const { return requests_; }

 private:
  static SOCKET Bound() {
    SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    return s;
  }
  static void Put(std::uint8_t* p, NtpTimestamp v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (56 - 8 * i));
  }

  void Serve() {
    while (!stop_) {
      fd_set fds;
      FD_ZERO(&fds);
      FD_SET(sock_.get(), &fds);
      timeval tv{0, 20000};
      if (::select(0, &fds, nullptr, nullptr, &tv) <= 0) continue;
      std::uint8_t in[512];
      sockaddr_in peer{};
      int peerSize = static_cast<int>(sizeof peer);
      const int n = ::recvfrom(sock_.get(), reinterpret_cast<char*>(in), sizeof in, 0,
                               reinterpret_cast<sockaddr*>(&peer), &peerSize);
      if (n < 48) continue;
      const int index = requests_++;
      if (b_.mode == Mode::Silent) continue;
      ::Sleep(static_cast<DWORD>(b_.upMs[index % b_.upMs.size()]));
      std::uint8_t out[68] = {};
      out[0] = (0 << 6) | (4 << 3) | 4;
      out[1] = 2;
      std::memcpy(out + 24, in + 40, 8);  // originate := the request's transmit timestamp
      Put(out + 32, NtpFromFileTime(PcNow() + b_.shift));
      Put(out + 40, NtpFromFileTime(PcNow() + b_.shift));
      const char* kiss = b_.mode == Mode::KissRate ? "RATE" : b_.mode == Mode::KissDeny ? "DENY"
                         : b_.mode == Mode::KissRstr ? "RSTR" : nullptr;
      if (kiss) {
        out[0] |= 3 << 6;
        out[1] = 0;
        std::memcpy(out + 12, kiss, 4);
      }
      if (b_.mode == Mode::WrongOriginate) out[31] ^= 1;
      ::Sleep(static_cast<DWORD>(b_.downMs[index % b_.downMs.size()]));
      const auto to = reinterpret_cast<const sockaddr*>(&peer);
      if (b_.mode == Mode::ForgeFirst) {  // a forgery that beats the real reply
        std::uint8_t forged[48];
        std::memcpy(forged, out, 48);
        forged[31] ^= 1;
        Put(forged + 40, NtpFromFileTime(PcNow() + 100 * kTicksPerSecond));
        ::sendto(sock_.get(), reinterpret_cast<const char*>(forged), 48, 0, to, peerSize);
      }
      const SOCKET from = b_.mode == Mode::OtherPort ? other_.get() : sock_.get();
      ::sendto(from, reinterpret_cast<const char*>(out), b_.mode == Mode::LongReply ? 68 : 48, 0, to, peerSize);
    }
  }

  Behaviour b_;
  unique_socket sock_, other_;
  std::uint16_t port_ = 0;
  std::atomic<int> requests_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A burst short enough for tests: the spacing and timeout are not what the protocol checks.
SntpBurstOptions Quick() { return {.requests = 4, .spacingMs = 100, .replyTimeoutMs = 300}; }
// Bursts that events ask for without the minute between them.
NetTimePacing Unspaced() { return {.minSpacingMs = 0}; }
// How close a measured offset comes to the server's shift here, in ms: a few milliseconds, and up to
// a step more where the PC's clock moves in steps (the Windows 7 run).
double Tolerance() { return 10.0 + static_cast<double>(PcClockStep100ns()) / kMs; }

// The bounds below tell a right computation from a wrong one (a delay not taken out is 20 ms off, a
// slow sample chosen 40 ms, a sign or epoch mistake seconds) with room for a busy machine; how close
// the clock really comes is the network time benchmark's figure.
TEST(SntpBurst, MeasuresTheServersShiftToAFewMilliseconds) {
  struct Case { const char* what; Behaviour b; };
  const Case cases[] = {
      {"2.5 s ahead", {.shift = 2'500 * kMs}},
      {"3 s behind", {.shift = -3'000 * kMs}},
      {"1.234 s ahead, 20 ms each way", {.shift = 1'234 * kMs, .upMs = {20}, .downMs = {20}}},
      {"in step", {.shift = 0}},
      {"a longer datagram: its first 48 bytes", {.shift = 500 * kMs, .mode = Mode::LongReply}},
  };
  for (const Case& c : cases) {
    TimeServer server(c.b);
    const SntpBurstReport r = MeasureBurst(server.Host(), Quick(), nullptr);
    EXPECT_TRUE(r.resolved) << c.what;
    EXPECT_EQ(r.requests, std::vector<SntpReject>(4, SntpReject::None)) << c.what;
    ASSERT_TRUE(r.result.best.has_value()) << c.what;
    EXPECT_NEAR(static_cast<double>(r.result.best->offset - c.b.shift) / kMs, 0.0, Tolerance()) << c.what;
    EXPECT_GE(r.result.best->delay, 0) << c.what;
    EXPECT_EQ(server.Requests(), 4) << c.what;
  }
}

TEST(SntpBurst, TheFastestExchangeGivesTheOffset) {
  // A path that is slow one way on three requests and quick on one: only the quick one is close.
  TimeServer server({.shift = 2'000 * kMs, .upMs = {80, 80, 2, 80}, .downMs = {0}});
  const SntpBurstReport r = MeasureBurst(server.Host(), Quick(), nullptr);
  ASSERT_TRUE(r.result.best.has_value());
  EXPECT_LT(r.result.best->delay, 40 * kMs);
  EXPECT_NEAR(static_cast<double>(r.result.best->offset - 2'000 * kMs) / kMs, 1.0, 10.0 + Tolerance());
}

TEST(SntpBurst, RepliesThatCannotBeBelievedGiveNoOffset) {
  struct Case { const char* what; Mode mode; SntpReject reason; };
  const Case cases[] = {
      {"silent server", Mode::Silent, SntpReject::NoReply},
      {"wrong originate timestamp", Mode::WrongOriginate, SntpReject::WrongOriginate},
      {"reply from another port", Mode::OtherPort, SntpReject::WrongSender},
  };
  for (const Case& c : cases) {
    TimeServer server({.shift = 2'500 * kMs, .mode = c.mode});
    const auto start = SteadyClock::now();
    const SntpBurstReport r = MeasureBurst(server.Host(), Quick(), nullptr);
    const long long ms = MsSince(start);
    EXPECT_FALSE(r.result.best.has_value()) << c.what;
    EXPECT_EQ(r.requests, std::vector<SntpReject>(4, c.reason)) << c.what;
    EXPECT_EQ(server.Requests(), 4) << c.what;
    // Each request waited out its time limit: three spacings and the last timeout.
    EXPECT_GE(ms, 3 * 100 + 300 - 20) << c.what;
    EXPECT_LT(ms, 3 * 100 + 300 + 1500) << c.what;
  }
}

TEST(SntpBurst, AForgedReplyDoesNotPushOutTheRealOne) {
  TimeServer server({.shift = -1'500 * kMs, .mode = Mode::ForgeFirst});
  const SntpBurstReport r = MeasureBurst(server.Host(), Quick(), nullptr);
  EXPECT_EQ(r.requests, std::vector<SntpReject>(4, SntpReject::None));
  ASSERT_TRUE(r.result.best.has_value());
  EXPECT_NEAR(static_cast<double>(r.result.best->offset + 1'500 * kMs) / kMs, 0.0, Tolerance());
}

TEST(SntpBurst, KissOfDeathEndsTheBurst) {
  struct Case { Mode mode; bool rateLimited; bool refused; };
  for (const Case c : {Case{Mode::KissRate, true, false}, Case{Mode::KissDeny, false, true},
                       Case{Mode::KissRstr, false, true}}) {
    TimeServer server({.mode = c.mode});
    const SntpBurstReport r = MeasureBurst(server.Host(), Quick(), nullptr);
    EXPECT_EQ(r.result.rateLimited, c.rateLimited);
    EXPECT_EQ(r.result.allRefused, c.refused);
    EXPECT_FALSE(r.result.best.has_value());
    EXPECT_EQ(r.requests, std::vector<SntpReject>{SntpReject::KissOfDeath});
    ::Sleep(150);
    EXPECT_EQ(server.Requests(), 1) << "no request after the kiss";
  }
}

TEST(SntpBurst, CancelEndsItAtOnce) {
  TimeServer server({.mode = Mode::Silent});
  unique_handle cancel(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::thread canceller([&] {
    ::Sleep(150);
    ::SetEvent(cancel.get());
  });
  const auto start = SteadyClock::now();
  const SntpBurstReport r = MeasureBurst(server.Host(), {.requests = 4, .spacingMs = 2000, .replyTimeoutMs = 1000},
                                         cancel.get());
  const long long ms = MsSince(start);
  canceller.join();
  EXPECT_TRUE(r.cancelled);
  EXPECT_LT(ms, 1000) << "a silent request alone would wait 1000 ms";
  EXPECT_EQ(server.Requests(), 1);
}

// A name lookup that gives 127.0.0.1 at these ports, in this order, after `delay`.
NameLookup PoolLookup(std::vector<std::uint16_t> ports, std::chrono::milliseconds delay = {}) {
  return [ports = std::move(ports), delay](const std::string&, std::uint16_t, int) {
    std::this_thread::sleep_for(delay);
    std::vector<SocketAddress> addresses;
    for (const std::uint16_t port : ports) {
      SocketAddress a;
      auto& in = reinterpret_cast<sockaddr_in&>(a.address);
      in.sin_family = AF_INET;
      in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      in.sin_port = htons(port);
      a.length = static_cast<int>(sizeof(sockaddr_in));
      addresses.push_back(a);
    }
    return addresses;
  };
}

SntpBurstOptions QuickOver(NameLookup lookup) {
  SntpBurstOptions options = Quick();
  options.lookup = std::move(lookup);
  return options;
}

// A pool name whose first address is dead (or refuses us) sinks no burst: two unanswered requests
// (or one refusal) and the next address is asked; a refusing address is left out of later bursts.
TEST(SntpBurst, TheAddressesOfAPoolTakeTurns) {
  struct Case {
    const char* what;
    Mode first;
    std::vector<std::size_t> asked;
    bool refused;  // the first address is on the refused list afterwards
    bool rateLimited;
  };
  const Case cases[] = {
      {"the first is silent", Mode::Silent, {0, 0, 1, 1}, false, false},
      {"the first says DENY", Mode::KissDeny, {0, 1, 1, 1}, true, false},
      {"the first says RSTR", Mode::KissRstr, {0, 1, 1, 1}, true, false},
      {"the first says RATE", Mode::KissRate, {0, 1, 1, 1}, false, true},
      {"the first answers", Mode::Normal, {0, 0, 0, 0}, false, false},
  };
  for (const Case& c : cases) {
    TimeServer first({.shift = 1'500 * kMs, .mode = c.first});
    TimeServer second({.shift = 1'500 * kMs});
    RefusedAddresses refused;
    const SntpBurstOptions options = QuickOver(PoolLookup({first.Host().port, second.Host().port}));
    const SntpBurstReport r = MeasureBurst({u"pool.example", kSntpPort}, options, nullptr, &refused);
    EXPECT_EQ(r.askedAddress, c.asked) << c.what;
    ASSERT_TRUE(r.result.best.has_value()) << c.what;
    EXPECT_NEAR(static_cast<double>(r.result.best->offset - 1'500 * kMs) / kMs, 0.0, Tolerance()) << c.what;
    EXPECT_EQ(r.result.rateLimited, c.rateLimited) << c.what;
    EXPECT_FALSE(r.result.allRefused) << c.what;
    EXPECT_EQ(refused.Count(), c.refused ? 1u : 0u) << c.what;

    // The next burst over the same lookup: a refusing address is not asked again.
    const int firstAsked = first.Requests();
    const SntpBurstReport next = MeasureBurst({u"pool.example", kSntpPort}, options, nullptr, &refused);
    if (c.refused) {
      EXPECT_EQ(next.askedAddress, (std::vector<std::size_t>{1, 1, 1, 1})) << c.what;
      EXPECT_EQ(first.Requests(), firstAsked) << c.what;
    }
    EXPECT_TRUE(next.result.best.has_value()) << c.what;
  }
}

TEST(SntpBurst, EveryAddressRefusingIsToldApartFromSilence) {
  TimeServer first({.mode = Mode::KissDeny});
  TimeServer second({.mode = Mode::KissRstr});
  RefusedAddresses refused;
  const SntpBurstOptions options = QuickOver(PoolLookup({first.Host().port, second.Host().port}));
  const SntpBurstReport r = MeasureBurst({u"pool.example", kSntpPort}, options, nullptr, &refused);
  EXPECT_EQ(r.askedAddress, (std::vector<std::size_t>{0, 1}));
  EXPECT_TRUE(r.result.allRefused);
  EXPECT_FALSE(r.result.best.has_value());
  // Later bursts ask nobody, and say so.
  const SntpBurstReport next = MeasureBurst({u"pool.example", kSntpPort}, options, nullptr, &refused);
  EXPECT_TRUE(next.askedAddress.empty());
  EXPECT_TRUE(next.result.allRefused);
  EXPECT_EQ(first.Requests() + second.Requests(), 2);
}

// A DNS server that answers slowly costs a burst at most its lookup limit, and a cancel ends the
// wait for it at once.
TEST(SntpBurst, ASlowNameLookupCostsAtMostItsLimit) {
  TimeServer server({.shift = 700 * kMs});
  SntpBurstOptions options = QuickOver(PoolLookup({server.Host().port}, std::chrono::seconds(20)));
  options.resolveTimeoutMs = 300;
  auto start = SteadyClock::now();
  SntpBurstReport r = MeasureBurst({u"slow.example", kSntpPort}, options, nullptr);
  EXPECT_FALSE(r.resolved);
  EXPECT_FALSE(r.result.best.has_value());
  EXPECT_GE(MsSince(start), 250);
  EXPECT_LT(MsSince(start), 1000);

  options.resolveTimeoutMs = 20'000;
  unique_handle cancel(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::thread canceller([&] {
    ::Sleep(150);
    ::SetEvent(cancel.get());
  });
  start = SteadyClock::now();
  r = MeasureBurst({u"slow.example", kSntpPort}, options, cancel.get());
  canceller.join();
  EXPECT_TRUE(r.cancelled);
  EXPECT_LT(MsSince(start), 700);
  EXPECT_EQ(server.Requests(), 0);
}

// ---- the worker ----

// Collects a client's findings.
struct Updates {
  std::mutex mutex;
  std::vector<NetTimeClient::Update> seen;
  // Hears of every finding at once, on the worker's thread: the task is run where it is posted.
  void Attach(NetTimeClient& client) {
    client.SetTarget([](std::function<void()> task) { task(); return true; },
                     [this](const NetTimeClient::Update& u) {
                       std::lock_guard lock(mutex);
                       seen.push_back(u);
                     });
  }
  std::size_t Count() {
    std::lock_guard lock(mutex);
    return seen.size();
  }
  NetTimeClient::Update Last() {
    std::lock_guard lock(mutex);
    return seen.back();
  }
  // Waits up to 5 s for the n-th update.
  bool WaitFor(std::size_t n) {
    for (int i = 0; i < 500 && Count() < n; ++i) ::Sleep(10);
    return Count() >= n;
  }
};

TEST(NetTimeClient, MeasuresAtStartAndAgainAfterTheClockJumps) {
  TimeServer server({.shift = 2'500 * kMs});
  Updates updates;
  NetTimeClient client(server.HostText(), Quick(), Unspaced());
  updates.Attach(client);
  client.SetOn(true);
  ASSERT_TRUE(updates.WaitFor(1));
  EXPECT_EQ(updates.Last().status, NetTimeStatus::Synced);
  ASSERT_TRUE(client.Offset().has_value());
  EXPECT_NEAR(static_cast<double>(*client.Offset() - 2'500 * kMs) / kMs, 0.0, Tolerance());
  EXPECT_EQ(updates.Last().offset, client.Offset());
  EXPECT_TRUE(client.StatusText().starts_with(u"已按网络时间校准：电脑时钟慢 2.")) << client.Offset().value_or(0);
  EXPECT_EQ(server.Requests(), 4);

  // The shown time is the PC's time plus the offset.
  const LocalTime shown = CorrectedLocalNow(client.Offset());
  const LocalTime pc = CorrectedLocalNow(std::nullopt);
  const int shownMs = (shown.minute * 60 + shown.second) * 1000 + shown.millisecond;
  const int pcMs = (pc.minute * 60 + pc.second) * 1000 + pc.millisecond;
  EXPECT_NEAR((shownMs - pcMs + 3'600'000) % 3'600'000, 2'500, 50);

  for (void (NetTimeClient::*jump)() : {&NetTimeClient::OnTimeChanged, &NetTimeClient::OnResumed}) {
    const std::size_t before = updates.Count();
    const int requestsBefore = server.Requests();
    (client.*jump)();
    EXPECT_FALSE(client.Offset().has_value()) << "the old offset is dropped before the call returns";
    EXPECT_EQ(client.Status(), NetTimeStatus::Measuring);
    EXPECT_EQ(client.StatusText(), u"");
    ASSERT_TRUE(updates.WaitFor(before + 1));
    EXPECT_EQ(updates.Last().status, NetTimeStatus::Synced);
    EXPECT_TRUE(client.Offset().has_value());
    EXPECT_EQ(server.Requests(), requestsBefore + 4);
  }
}

TEST(NetTimeClient, AsksNothingWhileOff) {
  TimeServer server({.shift = -700 * kMs});
  Updates updates;
  NetTimeClient client(server.HostText(), Quick());
  updates.Attach(client);
  ::Sleep(300);
  EXPECT_EQ(server.Requests(), 0);
  EXPECT_EQ(client.Status(), NetTimeStatus::Off);
  client.OnTimeChanged();
  ::Sleep(200);
  EXPECT_EQ(server.Requests(), 0);

  client.SetOn(true);
  ASSERT_TRUE(updates.WaitFor(1));
  EXPECT_EQ(client.Status(), NetTimeStatus::Synced);
  EXPECT_NEAR(static_cast<double>(client.Offset().value_or(0) + 700 * kMs) / kMs, 0.0, Tolerance());
  EXPECT_TRUE(client.StatusText().starts_with(u"已按网络时间校准：电脑时钟快 0.")) << client.Offset().value_or(0);

  client.SetOn(false);
  EXPECT_FALSE(client.Offset().has_value());
  EXPECT_EQ(client.StatusText(), u"");
}

TEST(NetTimeClient, NoReplyAndRefusalShowThePcTime) {
  {
    TimeServer server({.mode = Mode::Silent});
    Updates updates;
    NetTimeClient client(server.HostText(), Quick());
    updates.Attach(client);
    client.SetOn(true);
    ASSERT_TRUE(updates.WaitFor(1));
    EXPECT_EQ(updates.Last().status, NetTimeStatus::NoReply);
    EXPECT_FALSE(client.Offset().has_value());
    EXPECT_EQ(client.StatusText(), u"网络校时：时间服务器无应答，显示电脑时间");
  }
  {
    // The only address says DENY: it is asked no more in this run, but the name is looked up
    // again later, as a pool may then give other addresses.
    TimeServer server({.mode = Mode::KissDeny});
    Updates updates;
    NetTimeClient client(server.HostText(), Quick(), {.firstRetryMs = 100, .minSpacingMs = 0});
    updates.Attach(client);
    client.SetOn(true);
    ASSERT_TRUE(updates.WaitFor(1));
    EXPECT_EQ(client.Status(), NetTimeStatus::Refused);
    EXPECT_EQ(client.StatusText(), u"网络校时：时间服务器拒绝请求，显示电脑时间");
    client.OnTimeChanged();
    client.OnResumed();
    EXPECT_TRUE(updates.WaitFor(3)) << "the client stopped asking altogether";
    EXPECT_EQ(client.Status(), NetTimeStatus::Refused);
    EXPECT_EQ(server.Requests(), 1) << "DENY: this address is asked no more in this run";
  }
  {
    Updates updates;  // a host text that is no host: every burst fails
    NetTimeClient client(u"no host here", Quick());
    updates.Attach(client);
    client.SetOn(true);
    ASSERT_TRUE(updates.WaitFor(1));
    EXPECT_EQ(client.Status(), NetTimeStatus::NoReply);
  }
}

TEST(NetTimeClient, StopsPromptlyInTheMiddleOfABurst) {
  TimeServer server({.mode = Mode::Silent});
  Updates updates;
  auto client = std::make_unique<NetTimeClient>(server.HostText());  // 2 s, 1 s
  updates.Attach(*client);
  client->SetOn(true);
  for (int i = 0; i < 100 && server.Requests() == 0; ++i) ::Sleep(10);
  ASSERT_EQ(server.Requests(), 1);
  const auto start = SteadyClock::now();
  client.reset();
  EXPECT_LT(MsSince(start), 500) << "waits of 1 s and 2 s are under way";
  EXPECT_EQ(updates.Count(), 0u);
}

TEST(NetTimeClient, StopsPromptlyDuringASlowNameLookup) {
  TimeServer server({.shift = 700 * kMs});
  SntpBurstOptions options = QuickOver(PoolLookup({server.Host().port}, std::chrono::seconds(20)));
  options.resolveTimeoutMs = 20'000;
  auto client = std::make_unique<NetTimeClient>(u"slow.example", options);
  client->SetOn(true);
  ::Sleep(200);
  const auto start = SteadyClock::now();
  client.reset();
  EXPECT_LT(MsSince(start), 500) << "a lookup of 20 s is under way";
  EXPECT_EQ(server.Requests(), 0);
}

TEST(NetTimeClient, APoolWithARefusingMemberStillGivesTheTime) {
  TimeServer refusing({.mode = Mode::KissDeny});
  TimeServer answering({.shift = -400 * kMs});
  Updates updates;
  NetTimeClient client(u"pool.example", QuickOver(PoolLookup({refusing.Host().port, answering.Host().port})),
                       Unspaced());
  updates.Attach(client);
  client.SetOn(true);
  ASSERT_TRUE(updates.WaitFor(1));
  EXPECT_EQ(client.Status(), NetTimeStatus::Synced);
  EXPECT_NEAR(static_cast<double>(client.Offset().value_or(0) + 400 * kMs) / kMs, 0.0, Tolerance());
  client.OnTimeChanged();
  ASSERT_TRUE(updates.WaitFor(2));
  EXPECT_EQ(client.Status(), NetTimeStatus::Synced);
  EXPECT_EQ(refusing.Requests(), 1) << "the refusing member is skipped at the next lookups";
  EXPECT_EQ(answering.Requests(), 7);
}

// CPU time of this process, user and kernel, in ms.
long long ProcessCpuMs() {
  FILETIME created, exited, kernel, user;
  ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto ticks = [](const FILETIME& f) {
    return static_cast<long long>((static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime);
  };
  return (ticks(kernel) + ticks(user)) / 10'000;
}

// An event that can be set and reset but not waited on: every wait on it fails.
HANDLE UnwaitableEvent(bool manualReset) {
  return ::CreateEventExW(nullptr, nullptr, manualReset ? CREATE_EVENT_MANUAL_RESET : 0, EVENT_MODIFY_STATE);
}
HANDLE NoEvent(bool) {
  ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

Waited FailingWait(HANDLE, HANDLE, DWORD) {
  ::SetLastError(ERROR_INVALID_HANDLE);
  return Waited::Failed;
}

// A burst whose wait fails ends early as one without a reply, and the schedule asks again later (it
// used to count as cancelled by an event and leave the schedule "running" for good).
TEST(NetTimeClient, ABurstWhoseWaitFailsCountsAndIsFollowedByMore) {
  TimeServer server({.shift = 300 * kMs});
  SntpBurstOptions options = Quick();
  options.wait = &FailingWait;
  Updates updates;
  NetTimeClient client(server.HostText(), options, {.firstRetryMs = 100, .minSpacingMs = 0});
  updates.Attach(client);
  client.SetOn(true);
  ASSERT_TRUE(updates.WaitFor(3)) << "the schedule waits for the first burst for good";
  EXPECT_EQ(updates.Last().status, NetTimeStatus::NoReply);
  EXPECT_GE(server.Requests(), 3) << "each burst sent its first request";
}

// A wake event that cannot be waited on, or none at all, does not make the worker spin.
TEST(NetTimeClient, AWakeEventThatFailsDoesNotSpin) {
  TimeServer server({.shift = 300 * kMs});
  {
    Updates updates;
    NetTimeClient client(server.HostText(), Quick(), {.firstRetryMs = 200, .minSpacingMs = 0}, &UnwaitableEvent);
    updates.Attach(client);
    const long long cpuBefore = ProcessCpuMs();
    const auto start = SteadyClock::now();
    client.SetOn(true);
    EXPECT_TRUE(updates.WaitFor(3));
    EXPECT_EQ(client.Status(), NetTimeStatus::NoReply);
    EXPECT_LT(ProcessCpuMs() - cpuBefore, MsSince(start) / 5) << "the worker spins";
  }
  {
    NetTimeClient client(server.HostText(), Quick(), {}, &NoEvent);
    const long long cpuBefore = ProcessCpuMs();
    const auto start = SteadyClock::now();
    client.SetOn(true);
    ::Sleep(1500);
    EXPECT_LT(ProcessCpuMs() - cpuBefore, MsSince(start) / 5) << "the worker spins";
    EXPECT_EQ(client.Status(), NetTimeStatus::NoReply);
    client.OnTimeChanged();
  }
}

}  // namespace
}  // namespace clk::win32

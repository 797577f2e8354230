// Network time off the window's thread: a worker thread asks one SNTP server in bursts of four
// requests, checks every reply through the core and keeps the offset between the PC's clock and the
// server's. The core's NetTimeSchedule decides when to ask; the clock model tells the worker about the
// switch and about jumps of the PC's clock, and any thread may read the offset at any time.
//
// How the program uses it (src/app/main.cpp wires it): it is the core's NetTimePort (the menu switch,
// WM_TIMECHANGE and resume from sleep reach it through the clock model; each takes effect before it
// returns, so after a jump of the PC's clock Offset() is already empty); SystemTimeSource adds
// Offset() to the time it shows and to the time the second pulse follows; each burst's finding is
// posted to the window's thread, where the model shows it as the tooltip's last line.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/nettime/corrected_time.h"
#include "core/nettime/schedule.h"
#include "core/nettime/server_addresses.h"
#include "core/nettime/sntp.h"
#include "core/ports.h"
#include "win32/handles.h"
#include "win32/task_queue.h"
#include "win32/winsock.h"

namespace clk::win32 {

struct SntpBurstOptions {
  int requests = 4;
  DWORD spacingMs = 2000;       // from one request to the next; the first goes at once
  DWORD replyTimeoutMs = 1000;  // how long a request waits for its reply
  DWORD resolveTimeoutMs = 5000;  // how long the name lookup may take before the burst gives up
  NameLookup lookup = SystemNameLookup;  // turns the server's name into addresses
  // How the burst waits for a reply and between requests: WaitFor, or a stand-in whose waits fail.
  Waited (*wait)(HANDLE ready, HANDLE cancel, DWORD ms) = WaitFor;
};

struct SntpBurstReport {
  BurstResult result;                 // what the schedule is told
  std::vector<SntpReject> requests;   // one per request: None for a good reply, KissOfDeath for a
                                      // RATE, DENY or RSTR, else the reason of the last datagram
                                      // turned down, or NoReply
  std::vector<std::size_t> askedAddress;  // per request: which address of the lookup it went to
  bool resolved = false;              // the lookup gave an address
  bool cancelled = false;             // `cancel` was signalled before the burst ended
  bool waitFailed = false;            // a wait failed (a cancel event that cannot be waited on)
};

// One burst on the calling thread: resolves `host` (IPv4 and IPv6), then sends the requests, each
// waiting for a reply from the asked address and port. The addresses take turns as the core's
// AddressRotation says: on to the next after two unanswered requests or a kiss-o'-death; those
// that said DENY or RSTR go into `refused` (may be null) and are skipped by later bursts handed the
// same list. Datagrams from anywhere else, and replies that fail the core's checks, are passed over
// and the wait goes on, so a forged reply cannot push out the real one. Only 48 bytes of a datagram
// are read. Returns at once when `cancel` (an event; may be null) is signalled, or when a wait fails.
SntpBurstReport MeasureBurst(const TimeHost& host, const SntpBurstOptions& options, HANDLE cancel,
                             RefusedAddresses* refused = nullptr);

class NetTimeClient final : public NetTimePort {
 public:
  struct Update {
    NetTimeStatus status = NetTimeStatus::Off;
    std::optional<std::int64_t> offset;
  };
  // What the window's thread does with each burst's finding (not with one cut short by an event).
  using OnUpdate = std::function<void(const Update&)>;

  // `hostText` is "host" or "host:port"; a text that is no host makes every burst fail. The client
  // starts switched off: SetOn(true) starts the first burst at once. Without its wake event (when
  // `makeEvent` fails) the client has no worker: it measures nothing and says so (NoReply while on).
  explicit NetTimeClient(std::u16string_view hostText, SntpBurstOptions options = {}, NetTimePacing pacing = {},
                         MakeEvent makeEvent = NewEvent);
  // Stops the worker at once, also in the middle of a burst or a name lookup: every wait of the
  // worker wakes on the stop (a lookup still under way finishes on its own thread and is dropped).
  ~NetTimeClient() override;
  NetTimeClient(const NetTimeClient&) = delete;
  NetTimeClient& operator=(const NetTimeClient&) = delete;

  // Where each burst's finding goes: `onUpdate` is posted with it to the window's thread. Without a
  // way to post, findings are dropped. `post` is called under the client's lock, so once
  // SetTarget({}, {}) has returned it is never called again.
  void SetTarget(PostToWindowThread post, OnUpdate onUpdate);

  // NetTimePort
  void SetOn(bool on) override;
  void OnTimeChanged() override;
  void OnResumed() override;

  // Ticks to add to the PC's clock, nullopt for none; lock-free, for any thread.
  std::optional<std::int64_t> Offset() const;
  NetTimeStatus Status() const;
  // The tooltip's last line (NetTimeStatusText); empty when there is none.
  std::u16string StatusText() const;
  // Bursts that ended and counted, for tests and benchmarks.
  long Bursts() const { return bursts_.load(); }

 private:
  void Run();
  void Publish();  // under mutex_

  std::optional<TimeHost> host_;
  PostToWindowThread post_;  // under mutex_
  OnUpdate onUpdate_;        // under mutex_
  SntpBurstOptions options_;
  mutable std::mutex mutex_;
  NetTimeSchedule schedule_;
  std::atomic<std::int64_t> offset_;  // kNoOffset when none
  std::atomic<int> status_{static_cast<int>(NetTimeStatus::Off)};
  std::atomic<long> bursts_{0};
  std::atomic<bool> stopping_{false};
  RefusedAddresses refused_;  // the worker's own: the server's addresses that refused us this run
  unique_handle wake_;  // manual reset: an event came, or stop; cuts a burst short
  std::thread thread_;  // last: it starts once everything it uses is in place
};

}  // namespace clk::win32

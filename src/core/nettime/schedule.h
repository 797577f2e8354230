// When to ask the time server, and what the clock makes of the answers: a state machine driven by a
// monotonic clock in milliseconds and by the events of the clock window. It decides when a burst of
// requests is due, keeps the offset of the last good burst (also through bursts that fail), forgets
// it when the PC's clock has jumped, and slows down when a server says RATE.
//
// Use: the owner asks NextBurstAtMs(); once that time has come it calls BeginBurst(), measures, and
// hands the outcome to OnBurstDone() with the ticket BeginBurst gave. An event that makes the burst
// under way worthless (the switch turned off, the PC's clock jumped) retires its ticket, so its
// outcome is ignored when it arrives.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/nettime/sntp.h"

namespace clk {

// What one burst came to: the best sample of its valid replies, and whether servers turned it away.
// A burst can carry a sample and a RATE both when the RATE came after a good reply.
struct BurstResult {
  std::optional<SntpSample> best;
  bool rateLimited = false;  // an address said RATE
  bool allRefused = false;   // every address the lookup gave has refused us (DENY or RSTR)
};

enum class NetTimeStatus {
  Off,        // the switch is off
  Measuring,  // on, no burst has finished since start, switch-on or the last jump of the PC's clock
  Synced,     // an offset is held: measured by the last good burst, also when later ones failed
  NoReply,    // no offset, and the last burst got no valid reply: the PC's time is shown
  Refused,    // no offset, and every address of the server refused us: the PC's time is shown
};

// How often the schedule asks; the defaults are the product's, tests shorten them.
struct NetTimePacing {
  // From a good burst to the next.
  std::int64_t intervalMs = 16 * 60 * 1000;
  // After a burst without a good reply the next comes this soon, the wait doubling with each further
  // failure up to intervalMs.
  std::int64_t firstRetryMs = 30 * 1000;
  // A burst that an event asks for (a jump of the PC's clock, resume, switch-on) begins no sooner
  // than this after the previous one began: a tool that sets the clock every second gets a burst a
  // minute, not one a second.
  std::int64_t minSpacingMs = 60 * 1000;
  // After a burst that RATE left without a good reply the next waits intervalMs, doubling with each
  // further such burst up to this; a good burst brings it back.
  std::int64_t maxRateLimitedWaitMs = 64 * 16 * 60 * 1000;
};

class NetTimeSchedule {
 public:
  explicit NetTimeSchedule(NetTimePacing pacing = {})
      : pacing_(pacing), retryMs_(pacing.firstRetryMs), rateLimitedWaitMs_(pacing.intervalMs) {}

  // Program start, with the switch as loaded: when on, the first burst is due at once.
  void Start(std::int64_t nowMs, bool on);
  void SwitchOn(std::int64_t nowMs);
  void SwitchOff();
  // The PC's clock jumped (WM_TIMECHANGE), or the PC woke from sleep: the offset no longer fits the
  // clock, so it is dropped at once and a new burst is due (minSpacingMs after the last began).
  void OnTimeChanged(std::int64_t nowMs);
  void OnResumed(std::int64_t nowMs);

  // When the next burst is due (it may be in the past: start it now); nullopt while the switch is
  // off or a burst runs.
  std::optional<std::int64_t> NextBurstAtMs() const;
  // Marks a burst as running and gives its ticket.
  std::uint64_t BeginBurst(std::int64_t nowMs);
  // The burst with this ticket has ended. Outcomes of retired tickets change nothing (false).
  bool OnBurstDone(std::uint64_t ticket, const BurstResult& result, std::int64_t nowMs);

  bool On() const { return on_; }
  bool BurstRunning() const { return running_; }
  NetTimeStatus Status() const;
  // Ticks to add to the PC's clock; nullopt when the PC's time is to be shown as it is.
  std::optional<std::int64_t> Offset() const { return offset_; }

 private:
  // An event asks for a burst: at once, but not sooner than minSpacingMs after the last began, and
  // never later than one already due.
  void AskSoon(std::int64_t nowMs);
  void RetireRunningBurst();
  void ClockJumped(std::int64_t nowMs);

  NetTimePacing pacing_;
  bool on_ = false;
  bool running_ = false;
  bool measured_ = false;  // a burst has ended since the last reset of the offset
  bool refused_ = false;   // the last burst found every address refusing
  std::uint64_t ticket_ = 0;
  std::int64_t dueMs_ = 0;
  std::optional<std::int64_t> lastBeganMs_;
  std::int64_t retryMs_;
  std::int64_t rateLimitedWaitMs_;
  std::optional<std::int64_t> offset_;
};

// The last line of the time's tooltip while the switch is on:
//   Synced:           "已按网络时间校准：电脑时钟慢 1.234 秒" (offset ≥ 0: the PC is behind) or
//                     "已按网络时间校准：电脑时钟快 0.087 秒" (offset < 0), seconds to 3 decimals;
//   NoReply:          "网络校时：时间服务器无应答，显示电脑时间";
//   Refused:          "网络校时：时间服务器拒绝请求，显示电脑时间";
//   Off, Measuring:   empty (no line).
std::u16string NetTimeStatusText(NetTimeStatus status, std::optional<std::int64_t> offset);
inline std::u16string NetTimeStatusText(const NetTimeSchedule& schedule) {
  return NetTimeStatusText(schedule.Status(), schedule.Offset());
}

}  // namespace clk

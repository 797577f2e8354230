// When to ask the time server, and what the clock makes of the answers: a state machine driven by a
// monotonic clock in milliseconds and by the events of the clock window. It decides when a burst of
// requests is due, keeps the offset of the last good burst, forgets it when the PC's clock has
// jumped, and obeys the server's kiss-o'-death codes.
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

// What one burst came to: the best sample of its valid replies, and a kiss-o'-death that ended it.
// A burst can carry both when the kiss came after a good reply.
struct BurstResult {
  std::optional<SntpSample> best;
  KissCode kiss = KissCode::None;
};

enum class NetTimeStatus {
  Off,        // the switch is off
  Measuring,  // on, no burst has finished since start, switch-on or the last jump of the PC's clock
  Synced,     // the last burst gave an offset
  NoReply,    // the last burst got no valid reply: the PC's time is shown
  Denied,     // the server said DENY or RSTR: no more asking in this run; the PC's time is shown
};

class NetTimeSchedule {
 public:
  static constexpr std::int64_t kIntervalMs = 16 * 60 * 1000;
  // RATE doubles the interval, up to 64 times the normal one (about 17 hours).
  static constexpr std::int64_t kMaxIntervalMs = kIntervalMs * 64;

  // Program start, with the switch as loaded: when on, the first burst is due at once.
  void Start(std::int64_t nowMs, bool on);
  void SwitchOn(std::int64_t nowMs);
  void SwitchOff();
  // The PC's clock jumped (WM_TIMECHANGE), or the PC woke from sleep: the offset no longer fits the
  // clock, so it is dropped at once and a new burst is due at once.
  void OnTimeChanged(std::int64_t nowMs);
  void OnResumed(std::int64_t nowMs);

  // When the next burst is due (it may be in the past: start it now); nullopt while the switch is
  // off, while a burst runs, or once the server has said DENY or RSTR.
  std::optional<std::int64_t> NextBurstAtMs() const;
  // Marks a burst as running and gives its ticket.
  std::uint64_t BeginBurst(std::int64_t nowMs);
  // The burst with this ticket has ended. Outcomes of retired tickets change nothing (false).
  bool OnBurstDone(std::uint64_t ticket, const BurstResult& result, std::int64_t nowMs);

  bool On() const { return on_; }
  bool Stopped() const { return stopped_; }
  bool BurstRunning() const { return running_; }
  std::int64_t IntervalMs() const { return intervalMs_; }
  NetTimeStatus Status() const;
  // Ticks to add to the PC's clock; nullopt when the PC's time is to be shown as it is.
  std::optional<std::int64_t> Offset() const { return offset_; }

 private:
  void DueNow(std::int64_t nowMs);
  void ClockJumped(std::int64_t nowMs);

  bool on_ = false;
  bool stopped_ = false;
  bool running_ = false;
  bool measured_ = false;  // a burst has ended since the last reset of the offset
  std::uint64_t ticket_ = 0;
  std::int64_t dueMs_ = 0;
  std::int64_t intervalMs_ = kIntervalMs;
  std::optional<std::int64_t> offset_;
};

// The last line of the time's tooltip while the switch is on:
//   Synced:           "已按网络时间校准：电脑时钟慢 1.234 秒" (offset ≥ 0: the PC is behind) or
//                     "已按网络时间校准：电脑时钟快 0.087 秒" (offset < 0), seconds to 3 decimals;
//   NoReply, Denied:  "网络校时：时间服务器无应答，显示电脑时间";
//   Off, Measuring:   empty (no line).
std::u16string NetTimeStatusText(NetTimeStatus status, std::optional<std::int64_t> offset);
inline std::u16string NetTimeStatusText(const NetTimeSchedule& schedule) {
  return NetTimeStatusText(schedule.Status(), schedule.Offset());
}

}  // namespace clk

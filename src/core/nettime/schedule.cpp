#include "core/nettime/schedule.h"

#include <algorithm>

namespace clk {
namespace {

constexpr char16_t kSyncedPrefix[] = u"已按网络时间校准：电脑时钟";
constexpr char16_t kPcBehind[] = u"慢 ";
constexpr char16_t kPcAhead[] = u"快 ";
constexpr char16_t kSecondsSuffix[] = u" 秒";
constexpr char16_t kNoReply[] = u"网络校时：时间服务器无应答，显示电脑时间";

std::u16string Digits(std::uint64_t n, int width) {
  std::u16string s;
  do {
    s.insert(s.begin(), static_cast<char16_t>(u'0' + n % 10));
    n /= 10;
  } while (n > 0);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), u'0');
  return s;
}

}  // namespace

void NetTimeSchedule::DueNow(std::int64_t nowMs) {
  dueMs_ = nowMs;
  if (running_) {
    running_ = false;
    ++ticket_;  // the burst under way is retired
  }
}

void NetTimeSchedule::Start(std::int64_t nowMs, bool on) {
  on_ = on;
  if (on_) DueNow(nowMs);
}

void NetTimeSchedule::SwitchOn(std::int64_t nowMs) {
  if (on_) return;
  on_ = true;
  measured_ = false;
  DueNow(nowMs);
}

void NetTimeSchedule::SwitchOff() {
  if (!on_) return;
  on_ = false;
  offset_.reset();
  measured_ = false;
  if (running_) {
    running_ = false;
    ++ticket_;
  }
}

void NetTimeSchedule::ClockJumped(std::int64_t nowMs) {
  offset_.reset();
  measured_ = false;
  if (on_) DueNow(nowMs);
}

void NetTimeSchedule::OnTimeChanged(std::int64_t nowMs) { ClockJumped(nowMs); }
void NetTimeSchedule::OnResumed(std::int64_t nowMs) { ClockJumped(nowMs); }

std::optional<std::int64_t> NetTimeSchedule::NextBurstAtMs() const {
  if (!on_ || stopped_ || running_) return std::nullopt;
  return dueMs_;
}

std::uint64_t NetTimeSchedule::BeginBurst(std::int64_t) {
  running_ = true;
  return ++ticket_;
}

bool NetTimeSchedule::OnBurstDone(std::uint64_t ticket, const BurstResult& result, std::int64_t nowMs) {
  if (!running_ || ticket != ticket_) return false;
  running_ = false;
  measured_ = true;
  switch (result.kiss) {
    case KissCode::Rate: intervalMs_ = std::min(intervalMs_ * 2, kMaxIntervalMs); break;
    case KissCode::Deny:
    case KissCode::Rstr: stopped_ = true; break;
    case KissCode::None:
    case KissCode::Other: break;
  }
  // A server that refuses us is not believed for the run, even for a reply it gave before.
  offset_ = stopped_ || !result.best ? std::nullopt : std::optional<std::int64_t>(result.best->offset);
  dueMs_ = nowMs + intervalMs_;
  return true;
}

NetTimeStatus NetTimeSchedule::Status() const {
  if (!on_) return NetTimeStatus::Off;
  if (stopped_) return NetTimeStatus::Denied;
  if (offset_) return NetTimeStatus::Synced;
  return measured_ ? NetTimeStatus::NoReply : NetTimeStatus::Measuring;
}

std::u16string NetTimeStatusText(NetTimeStatus status, std::optional<std::int64_t> offset) {
  switch (status) {
    case NetTimeStatus::Synced: {
      if (!offset) return {};
      const bool behind = *offset >= 0;
      const std::uint64_t magnitude =
          behind ? static_cast<std::uint64_t>(*offset) : std::uint64_t{0} - static_cast<std::uint64_t>(*offset);
      const std::uint64_t ms = (magnitude + kTicksPerMs / 2) / kTicksPerMs;  // half a millisecond rounds up
      return kSyncedPrefix + std::u16string(behind ? kPcBehind : kPcAhead) + Digits(ms / 1000, 1) + u"." +
             Digits(ms % 1000, 3) + kSecondsSuffix;
    }
    case NetTimeStatus::NoReply:
    case NetTimeStatus::Denied: return kNoReply;
    case NetTimeStatus::Off:
    case NetTimeStatus::Measuring: return {};
  }
  return {};
}

}  // namespace clk

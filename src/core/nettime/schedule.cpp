#include "core/nettime/schedule.h"

#include <algorithm>

namespace clk {
namespace {

constexpr char16_t kSyncedPrefix[] = u"已按网络时间校准：电脑时钟";
constexpr char16_t kPcBehind[] = u"慢 ";
constexpr char16_t kPcAhead[] = u"快 ";
constexpr char16_t kSecondsSuffix[] = u" 秒";
constexpr char16_t kNoReply[] = u"网络校时：时间服务器无应答，显示电脑时间";
constexpr char16_t kRefused[] = u"网络校时：时间服务器拒绝请求，显示电脑时间";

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

void NetTimeSchedule::RetireRunningBurst() {
  if (!running_) return;
  running_ = false;
  ++ticket_;
}

void NetTimeSchedule::AskSoon(std::int64_t nowMs) {
  const std::int64_t earliest = lastBeganMs_ ? std::max(nowMs, *lastBeganMs_ + pacing_.minSpacingMs) : nowMs;
  if (running_) {
    RetireRunningBurst();
    dueMs_ = earliest;
  } else {
    dueMs_ = std::min(dueMs_, earliest);
  }
}

void NetTimeSchedule::Start(std::int64_t nowMs, bool on) {
  on_ = on;
  dueMs_ = nowMs;
}

void NetTimeSchedule::SwitchOn(std::int64_t nowMs) {
  if (on_) return;
  on_ = true;
  measured_ = false;
  refused_ = false;
  retryMs_ = pacing_.firstRetryMs;
  dueMs_ = lastBeganMs_ ? std::max(nowMs, *lastBeganMs_ + pacing_.minSpacingMs) : nowMs;
}

void NetTimeSchedule::SwitchOff() {
  if (!on_) return;
  on_ = false;
  offset_.reset();
  measured_ = false;
  RetireRunningBurst();
}

void NetTimeSchedule::ClockJumped(std::int64_t nowMs) {
  offset_.reset();
  measured_ = false;
  if (on_) AskSoon(nowMs);
}

void NetTimeSchedule::OnTimeChanged(std::int64_t nowMs) { ClockJumped(nowMs); }
void NetTimeSchedule::OnResumed(std::int64_t nowMs) { ClockJumped(nowMs); }

std::optional<std::int64_t> NetTimeSchedule::NextBurstAtMs() const {
  if (!on_ || running_) return std::nullopt;
  return dueMs_;
}

std::uint64_t NetTimeSchedule::BeginBurst(std::int64_t nowMs) {
  running_ = true;
  lastBeganMs_ = nowMs;
  return ++ticket_;
}

bool NetTimeSchedule::OnBurstDone(std::uint64_t ticket, const BurstResult& result, std::int64_t nowMs) {
  if (!running_ || ticket != ticket_) return false;
  running_ = false;
  measured_ = true;
  if (result.best) {
    offset_ = result.best->offset;
    refused_ = false;
    retryMs_ = pacing_.firstRetryMs;
    rateLimitedWaitMs_ = pacing_.intervalMs;
    dueMs_ = nowMs + pacing_.intervalMs;
    return true;
  }
  // No good reply: the offset measured before still holds (only a jump of the PC's clock spoils it).
  refused_ = result.allRefused;
  if (result.rateLimited) {
    // Told to slow down: no quick retry.
    dueMs_ = nowMs + rateLimitedWaitMs_;
    rateLimitedWaitMs_ = std::min(rateLimitedWaitMs_ * 2, pacing_.maxRateLimitedWaitMs);
  } else {
    dueMs_ = nowMs + retryMs_;
    retryMs_ = std::min(retryMs_ * 2, pacing_.intervalMs);
  }
  return true;
}

NetTimeStatus NetTimeSchedule::Status() const {
  if (!on_) return NetTimeStatus::Off;
  if (offset_) return NetTimeStatus::Synced;
  if (!measured_) return NetTimeStatus::Measuring;
  return refused_ ? NetTimeStatus::Refused : NetTimeStatus::NoReply;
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
    case NetTimeStatus::NoReply: return kNoReply;
    case NetTimeStatus::Refused: return kRefused;
    case NetTimeStatus::Off:
    case NetTimeStatus::Measuring: return {};
  }
  return {};
}

}  // namespace clk

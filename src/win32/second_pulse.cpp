#include "win32/second_pulse.h"

#include <system_error>

#include "core/nettime/corrected_time.h"
#include "core/ui/error.h"
#include "win32/system_error.h"

namespace clk::win32 {

namespace {
constexpr std::int64_t kMargin = 2'000;       // wake 0.2 ms after the boundary, never just before it
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
}  // namespace

SecondPulse::SecondPulse(HWND target, UINT message, ReadTicks now, MakeEvent makeEvent)
    : target_(target), message_(message), now_(std::move(now)) {
  const auto fail = [] { throw Error(SystemErrorText(::GetLastError())); };
  stop_.reset(makeEvent(true));
  if (!stop_) fail();
  resync_.reset(makeEvent(false));
  if (!resync_) fail();
  // High resolution where the system has it (Windows 10 1803 and later); a plain timer elsewhere,
  // and without one the wait's own time limit.
  timer_.reset(::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS));
  if (!timer_) timer_.reset(::CreateWaitableTimerW(nullptr, FALSE, nullptr));
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    fail();
  }
}

void SecondPulse::Resync() { ::SetEvent(resync_.get()); }

SecondPulse::~SecondPulse() {
  ::SetEvent(stop_.get());
  if (thread_.joinable()) thread_.join();
}

void SecondPulse::Run() {
  std::int64_t shownSecond = SecondOf(now_());
  for (;;) {
    const std::int64_t now = now_();
    const std::int64_t second = SecondOf(now);
    if (second != shownSecond) {
      shownSecond = second;
      if (::PostMessageW(target_, message_, 0, 0)) posts_.fetch_add(1);
    }
    // Relative wait to just past the next boundary, computed afresh each time and at once when the
    // system time is set (Resync), so a change of the system time is followed at once.
    const std::int64_t wait = TicksToNextSecond(now, kMargin);
    LARGE_INTEGER due;
    due.QuadPart = -wait;
    const bool timed = ::SetWaitableTimer(timer_.get(), &due, 0, nullptr, nullptr, FALSE) != FALSE;
    const HANDLE handles[] = {stop_.get(), resync_.get(), timer_.get()};
    const DWORD woken = ::WaitForMultipleObjects(timed ? 3 : 2, handles, FALSE,
                                                 timed ? INFINITE : static_cast<DWORD>(wait / 10'000 + 1));
    if (woken == WAIT_OBJECT_0) return;
    wakeups_.fetch_add(1);
  }
}

}  // namespace clk::win32

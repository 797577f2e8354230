#include "win32/second_pulse.h"
#include "win32/system_functions.h"

namespace clk::win32 {

namespace {
constexpr long long kSecond = 10'000'000;  // in 100 ns units
constexpr long long kMargin = 2'000;       // wake 0.2 ms after the boundary, never just before it
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
}  // namespace

long long PreciseNow100ns() {
  FILETIME ft;
  ft = PreciseSystemTimeAsFileTime();
  return (static_cast<long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

SecondPulse::SecondPulse(HWND target, UINT message)
    : target_(target), message_(message), stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  // High resolution where the system has it (Windows 10 1803 and later); a plain timer elsewhere.
  timer_.reset(::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS));
  if (!timer_) timer_.reset(::CreateWaitableTimerW(nullptr, FALSE, nullptr));
  thread_ = std::thread([this] { Run(); });
}

SecondPulse::~SecondPulse() {
  ::SetEvent(stop_.get());
  if (thread_.joinable()) thread_.join();
}

void SecondPulse::Run() {
  long long shownSecond = PreciseNow100ns() / kSecond;
  for (;;) {
    const long long now = PreciseNow100ns();
    const long long second = now / kSecond;
    if (second != shownSecond) {
      shownSecond = second;
      if (::PostMessageW(target_, message_, 0, 0)) posts_.fetch_add(1);
    }
    // Relative wait to just past the next boundary, computed afresh each time, so a change of the
    // system time is followed within a second.
    const long long wait = (second + 1) * kSecond + kMargin - now;
    LARGE_INTEGER due;
    due.QuadPart = -wait;
    const HANDLE handles[] = {stop_.get(), timer_.get()};
    if (!::SetWaitableTimer(timer_.get(), &due, 0, nullptr, nullptr, FALSE)) {
      if (::WaitForSingleObject(stop_.get(), static_cast<DWORD>(wait / 10'000 + 1)) == WAIT_OBJECT_0) return;
    } else if (::WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0) {
      return;
    }
    wakeups_.fetch_add(1);
  }
}

}  // namespace clk::win32

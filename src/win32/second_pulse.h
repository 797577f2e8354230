// Wakes the clock right after each second of the system clock: a thread waits on a high-resolution
// waitable timer for the next boundary and posts one message to the window. One wakeup a second,
// a few hundred microseconds after the second has changed, and posted messages are dispatched by
// every modal loop (menus, dialogs, message boxes) as well as the main one.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

#include "win32/handles.h"
#include "win32/system_functions.h"

namespace clk::win32 {

class SecondPulse {
 public:
  // The time whose seconds the pulse follows, in 100 ns units: the system clock, or the system
  // clock corrected by a known offset. Called on the pulse's own thread.
  using ReadTicks = std::function<long long()>;

  // Throws Error with the system's text when its events or its thread cannot be had: a pulse
  // without them would spin or never stop.
  SecondPulse(HWND target, UINT message, ReadTicks now = PreciseNow100ns, MakeEvent makeEvent = NewEvent);
  ~SecondPulse();
  SecondPulse(const SecondPulse&) = delete;
  SecondPulse& operator=(const SecondPulse&) = delete;

  // The system clock was set: the wait for the next boundary is computed afresh at once, so the
  // next second does not come late.
  void Resync();

  // Figures for the benchmark: wakeups of the thread and messages posted.
  long Wakeups() const { return wakeups_.load(); }
  long Posts() const { return posts_.load(); }

 private:
  void Run();

  HWND target_;
  UINT message_;
  ReadTicks now_;
  unique_handle stop_;
  unique_handle resync_;
  unique_handle timer_;
  std::atomic<long> wakeups_{0};
  std::atomic<long> posts_{0};
  std::thread thread_;
};

}  // namespace clk::win32

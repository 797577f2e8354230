// System functions that newer Windows versions have and Windows 7 SP1 lacks. Importing them would keep
// clock.exe from starting there at all, so they are looked up at run time, once, and the layer uses
// the table it is handed, with a fallback for each function the table lacks. Tests hand in a table
// without them (and a clock that moves in steps, as Windows 7's does) to run the fallbacks here.
#pragma once
#include <windows.h>

#include <cstdint>

namespace clk::win32 {

struct SystemFunctions {
  // The window's dpi: Windows 10 1607 and later. Fallback: the screen's one dpi.
  UINT(WINAPI* getDpiForWindow)(HWND) = nullptr;
  // The system time to the tick of the performance counter: Windows 8 and later. Fallback:
  // readSystemTime.
  void(WINAPI* readPreciseSystemTime)(LPFILETIME) = nullptr;
  // The system time as every Windows has it, in steps of the system timer.
  void(WINAPI* readSystemTime)(LPFILETIME) = ::GetSystemTimeAsFileTime;
  // The step in which readSystemTime moves, in 100 ns ticks (15.625 ms on a default Windows 7).
  std::int64_t systemTimeStep = 156'250;
};

// The functions as this Windows has them.
SystemFunctions LookUpSystemFunctions();
// The table the layer uses: LookUpSystemFunctions()'s, looked up at first use, unless one was
// handed in before.
const SystemFunctions& ActiveSystemFunctions();
// Hands the layer the table to use for the rest of the process: before any thread reads it.
void UseSystemFunctions(const SystemFunctions& functions);

// The window's dpi; 0 when it cannot be read.
int WindowDpi(HWND window);

// The system time as precisely as the system reads it, as 100 ns ticks since 1601-01-01 UTC;
// second boundaries of UTC and local time coincide.
long long PreciseNow100ns();
// The step in which PreciseNow100ns moves: 0 where it reads the performance counter, the system
// timer's step where it falls back (two readings a round trip apart may then be equal).
std::int64_t PcClockStep100ns();

}  // namespace clk::win32

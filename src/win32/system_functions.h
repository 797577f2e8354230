// System functions that newer Windows versions have and Windows 7 SP1 lacks. Importing them would keep
// clock.exe from starting there at all, so they are looked up at run time, once, with a fallback.
#pragma once
#include <windows.h>

namespace clk::win32 {

// The window's dpi (GetDpiForWindow, Windows 10 1607 and later); elsewhere the screen's one dpi, which
// is what every window has on a system without per-monitor dpi. 0 when neither can be read.
int WindowDpi(HWND window);

// The system time to the tick of the performance counter (GetSystemTimePreciseAsFileTime, Windows 8
// and later); elsewhere GetSystemTimeAsFileTime, which moves in steps of the system timer (1-16 ms).
FILETIME PreciseSystemTimeAsFileTime();
// The same as 100 ns ticks since 1601-01-01 UTC; second boundaries of UTC and local time coincide.
long long PreciseNow100ns();

}  // namespace clk::win32

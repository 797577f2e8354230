// How soon after the system clock's second changes does the time on the clock change, and how
// often does the clock wake up to get there? Runs the clock's second pulse and plain 50 ms polling
// side by side on one GUI thread for a while and prints, for each, the delay from each second
// boundary to the caption change (median, p99, max) and the wakeups per second.
//
//   wine wine_tick.exe [seconds]     (default 20)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/clock/time_format.h"
#include "win32/browser.h"
#include "win32/dialogs.h"
#include "win32/files.h"
#include "win32/screen.h"
#include "win32/system_time_source.h"
#include "win32/second_pulse.h"

namespace {

using clk::win32::PreciseNow100ns;

struct Measure {
  const char* name;
  std::u16string caption;
  std::vector<double> delaysMs;
  long wakeups = 0;
};

clk::win32::SystemTimeSource g_time;
Measure g_pulse{"second pulse", {}, {}, 0};
Measure g_poll{"50 ms polling", {}, {}, 0};
constexpr UINT kPulseMessage = WM_APP + 1;

// What the clock's tick does: format the time; when the text changed, note how long after the
// second's boundary that happened.
void Tick(Measure& m) {
  ++m.wakeups;
  const std::u16string text = clk::FormatDateTime(clk::kFormatTime, g_time.Now(), g_time.CurrentLocale());
  if (text == m.caption) return;
  const long long now = PreciseNow100ns();
  if (!m.caption.empty()) m.delaysMs.push_back(static_cast<double>(now % 10'000'000) / 10'000.0);
  m.caption = text;
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kPulseMessage) { Tick(g_pulse); return 0; }
  if (msg == WM_TIMER) { Tick(g_poll); return 0; }
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int seconds = argc > 1 ? std::max(3, _wtoi(argv[1])) : 20;
  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TickBench";
  ::RegisterClassW(&wc);
  const HWND pulseWindow = ::CreateWindowW(L"TickBench", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  const HWND pollWindow = ::CreateWindowW(L"TickBench", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  long pulseThreadWakeups = 0;
  {
    clk::win32::SecondPulse pulse(pulseWindow, kPulseMessage);
    ::SetTimer(pollWindow, 1, 50, nullptr);
    const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    MSG msg;
    while (::GetTickCount64() < end) {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    }
    ::KillTimer(pollWindow, 1);
    pulseThreadWakeups = pulse.Wakeups();
  }
  std::printf("tick benchmark over %d s (delay from the second's boundary to the caption change)\n", seconds);
  std::printf("%-14s %8s %8s %8s %8s %12s\n", "mechanism", "changes", "median", "p99", "max", "wakeups/s");
  for (Measure* m : {&g_pulse, &g_poll}) {
    // The pulse wakes its own thread and then the window thread; both count.
    const long wakeups = m == &g_pulse ? m->wakeups + pulseThreadWakeups : m->wakeups;
    std::printf("%-14s %8zu %6.2fms %6.2fms %6.2fms %12.2f\n", m->name, m->delaysMs.size(),
                Percentile(m->delaysMs, 0.5), Percentile(m->delaysMs, 0.99),
                m->delaysMs.empty() ? 0.0 : *std::max_element(m->delaysMs.begin(), m->delaysMs.end()),
                static_cast<double>(wakeups) / seconds);
  }
  const double ratio = Percentile(g_poll.delaysMs, 0.5) / std::max(0.001, Percentile(g_pulse.delaysMs, 0.5));
  std::printf("median delay: pulse is %.1fx lower than polling\n", ratio);
  ::DestroyWindow(pulseWindow);
  ::DestroyWindow(pollWindow);
  return 0;
}

// What one repaint of the clock costs, opaque and see-through: the opaque mode paints through an
// off-screen bitmap, the see-through mode composes the premultiplied picture from the labels'
// coverage and hands it to the layered window. The clock repaints once a second (and on a layout,
// colour or font change), so this is the tick's drawing cost. Prints, for each mode, the wall time
// of a repaint (median, p99, max) and the process's CPU time per repaint; for the see-through mode
// also the part spent composing the picture.
//
//   wine wine_paint.exe [repaints]     (default 500 per mode)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "win32/browser.h"
#include "win32/clock_window.h"
#include "win32/dialogs.h"
#include "win32/files.h"
#include "win32/gdi.h"
#include "win32/screen.h"
#include "win32/system_time_source.h"
#include "win32/wide_text.h"

namespace {

double Now100ns() {
  LARGE_INTEGER counter, frequency;
  ::QueryPerformanceCounter(&counter);
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<double>(counter.QuadPart) * 1e7 / static_cast<double>(frequency.QuadPart);
}

double ProcessCpu100ns() {
  FILETIME created, exited, kernel, user;
  ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto value = [](FILETIME t) { return static_cast<double>((ULONGLONG{t.dwHighDateTime} << 32) | t.dwLowDateTime); };
  return value(kernel) + value(user);
}

void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

template <class Repaint>
void Measure(const char* mode, int repaints, Repaint repaint) {
  std::vector<double> us;
  us.reserve(repaints);
  const double cpuStart = ProcessCpu100ns();
  for (int i = 0; i < repaints; ++i) {
    const double start = Now100ns();
    repaint();
    us.push_back((Now100ns() - start) / 10.0);
  }
  const double cpuUs = (ProcessCpu100ns() - cpuStart) / 10.0 / repaints;
  std::sort(us.begin(), us.end());
  const auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<size_t>(q * us.size()))]; };
  std::printf("%-28s wall us: median %7.1f  p99 %7.1f  max %7.1f   cpu us: %7.1f\n", mode,
              at(0.5), at(0.99), us.back(), cpuUs);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int repaints = argc > 1 ? std::max(10, _wtoi(argv[1])) : 500;
  clk::win32::SystemTimeSource time;
  clk::win32::Win32Screen screen;
  clk::win32::Win32Dialogs dialogs;
  clk::win32::Win32Files files;
  clk::win32::ShellBrowser browser;
  struct NoFee : clk::FeePort {
    bool Busy() override { return true; }  // no lookups: only the drawing is measured
    void Start(std::u16string, std::function<void(clk::FeePollResult)>) override {}
  } fee;
  const clk::Ports ports{.time = &time, .screen = &screen, .dialogs = &dialogs, .files = &files,
                         .browser = &browser, .fee = &fee};
  auto window = clk::win32::ClockWindow::Create(::GetModuleHandleW(nullptr), ports, u"www.veltrano.example");
  if (!window) {
    std::printf("cannot create the clock window\n");
    return 1;
  }
  window->Start();
  window->Show();
  Pump();
  clk::ClockModel& model = window->Model();
  RECT r;
  ::GetWindowRect(window->Handle(), &r);
  std::printf("clock window %ldx%ld px, time \"%ls\", %d repaints per mode\n", r.right - r.left, r.bottom - r.top,
              clk::win32::W(model.TimeLabel().Caption()), repaints);
  const auto repaint = [&] {
    window->Invalidate();
    ::UpdateWindow(window->Handle());  // the paint routine, at once
  };
  for (int round = 0; round < 2; ++round) {
    const bool seeThrough = model.Transparent();
    Measure(seeThrough ? "see-through repaint" : "opaque repaint", repaints, repaint);
    if (seeThrough) {
      // Of which: composing the picture, without handing it to the window.
      clk::win32::SeeThroughFrame frame;
      const COLORREF key = clk::win32::ToColorRef(model.WindowLayering().key);
      Measure("  of which composing", repaints,
              [&] { frame.Compose(model, r.right - r.left, r.bottom - r.top, key, 255); });
    }
    model.OnCommand(clk::Command::Transparent);  // the switch saves nothing by itself
    Pump();
  }
  return 0;
}

// A real clock window for the Win32-layer tests, handed the real clock and screen but in-memory
// files and scripted dialogs: no test depends on what an earlier one left in the Wine prefix.
#pragma once
#include <windows.h>

#include <memory>

#include "../unit/clock_fakes.h"
#include "win32/clock_window.h"
#include "win32/screen.h"
#include "win32/system_time_source.h"

namespace clk::win32 {

struct NoFee : FeePort {
  bool Busy() override { return false; }
  void Start(std::u16string, std::function<void(FeePollResult)>) override {}
};

struct WindowRig {
  SystemTimeSource time;
  Win32Screen screen;
  test::FakeDialogs dialogs;
  test::MemFiles files;
  test::FakeBrowser browser;
  StartWithWindowsPort* startWithWindows = nullptr;  // none: the menu has no such line
  // A started clock window on these ports and `fee`, whose task queue posts with `post`.
  std::unique_ptr<ClockWindow> Create(FeePort& fee, WindowTaskQueue::PostCall post = ::PostMessageW) {
    const Ports ports{.time = &time, .screen = &screen, .dialogs = &dialogs, .files = &files, .browser = &browser,
                       .fee = &fee, .startWithWindows = startWithWindows};
    auto window = ClockWindow::Create(::GetModuleHandleW(nullptr), ports, std::u16string(test::kSiteHost), post);
    if (window) window->Start();
    return window;
  }
};

// Runs the thread's messages until none is left.
inline void PumpPending() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

}  // namespace clk::win32

// Program entry: wires the Win32 ports to the clock window and runs the message loop until the
// window has closed. No command line, no check for another running copy.
#include <windows.h>
#include <commctrl.h>

#include "win32/clock_window.h"
#include "win32/fee_worker.h"
#include "win32/net_time.h"
#include "win32/ports.h"
#include "core/ui/text.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&icc);

  clk::win32::Win32Clock clock;
  clk::win32::Win32Screen screen;
  clk::win32::Win32Dialogs dialogs;
  clk::win32::Win32Files files;
  clk::win32::ShellBrowser browser;
  // Declared before the window, so it is stopped after the window has gone; results still under
  // way then find the window's queue closed and are dropped.
  const auto fee = clk::win32::FeeWorker::ForFeeService(clk::FromUtf8(CLOCK_FEE_HOST));
  // Switched on by the clock's start-up when the settings say so.
  const auto netTime = clk::win32::NetTimeClient::ForTimeServer(false, nullptr);
  clock.CorrectBy([net = netTime.get()] { return net->Offset(); });
  auto window = clk::win32::ClockWindow::Create(
      instance, {&clock, &screen, &dialogs, &files, &browser, fee.get(), netTime.get()});
  if (!window) return 1;
  // Boxes of the running clock belong to it; those of its start-up, before it is shown, stand alone.
  dialogs.SetOwner(window->Handle());
  fee->SetTarget(window->Handle(), [tasks = window->Tasks()](auto task) { return tasks->Post(std::move(task)); });
  window->Show();

  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}

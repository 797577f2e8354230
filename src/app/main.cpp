// Program entry: wires the Win32 ports to the clock window and runs the message loop until the
// window has closed. No command line, no check for another running copy.
#include <windows.h>
#include <commctrl.h>

#include "win32/clock_window.h"
#include "win32/fee_worker.h"
#include "win32/ports.h"
#include "core/ui/text.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&icc);

  clk::win32::ShellBrowser browser;
  // Declared before the window, so it is stopped after the window has gone; results still under
  // way then find no window and are dropped.
  const auto fee = clk::win32::FeeWorker::ForFeeService(clk::FromUtf8(CLOCK_FEE_HOST));
  auto window = clk::win32::ClockWindow::Create(instance, {fee.get(), &browser});
  if (!window) return 1;
  fee->SetTarget(window->Handle(),
                 [h = window->Handle()](auto task) { return clk::win32::ClockWindow::PostToWindow(h, std::move(task)); });
  window->Show();

  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}

// Program entry: wires the Win32 ports to the clock window and runs the message loop until the
// window has closed. No command line, no check for another running copy.
#include <windows.h>
#include <commctrl.h>

#include "platform/win32/clock_window.h"
#include "platform/win32/ports.h"

namespace {
// Until the fee worker lands the fee poll does nothing.
class IdleFee final : public clk::FeePort {
 public:
  bool Busy() override { return false; }
  void Start(std::u16string, std::function<void(clk::FeePollResult)>) override {}
};
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&icc);

  clk::win32::ShellBrowser browser;
  IdleFee fee;
  auto window = clk::win32::ClockWindow::Create(instance, {&fee, &browser});
  if (!window) return 1;
  window->Show();

  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}

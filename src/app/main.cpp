// Program entry, and the one place that builds and wires the program: the Win32 ports, the two
// workers (fee lookup, network time), the clock window with its model, and the message loop that
// runs until the window has closed. No command line. One clock per user session: a second start
// brings the running clock into view and ends.
#include <windows.h>
#include <commctrl.h>

#include "core/clock/names.h"
#include "core/nettime/schedule.h"
#include "core/ui/text.h"
#include "service_hosts.h"
#include "win32/browser.h"
#include "win32/clock_window.h"
#include "win32/dialogs.h"
#include "win32/fee_worker.h"
#include "win32/files.h"
#include "win32/net_time.h"
#include "win32/run_key.h"
#include "win32/screen.h"
#include "win32/single_instance.h"
#include "win32/system_functions.h"
#include "win32/system_time_source.h"
#include "win32/task_queue.h"
#include "win32/wide_text.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  using namespace clk;
  using namespace clk::win32;
  // Held until the program ends. Whether or not the running clock answers, a second start ends here,
  // before it makes a window or touches a file.
  const auto onlyClock = SingleInstance::Claim();
  if (!onlyClock) {
    BringRunningClockIntoView(W(kWindowClassName));
    return 0;
  }
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&icc);
  // The newer system functions as this Windows has them, before any thread reads the time.
  UseSystemFunctions(LookUpSystemFunctions());

  // The workers are made before the window, so they are stopped after it has gone; results still
  // under way then find the window's queue closed and are dropped.
  const auto fee = FeeWorker::ForFeeService(FromUtf8(app::kFeeServiceHost));
  NetTimeClient netTime(FromUtf8(app::kTimeServerHost));  // switched on by the model's start-up
  SystemTimeSource time;
  time.CorrectBy([&netTime] { return netTime.Offset(); });
  Win32Screen screen;
  Win32Dialogs dialogs;
  Win32Files files;
  ShellBrowser browser;
  RunKeyEntry startWithWindows;
  const Ports ports{.time = &time, .screen = &screen, .dialogs = &dialogs, .files = &files, .browser = &browser,
                     .fee = fee.get(), .netTime = &netTime, .startWithWindows = &startWithWindows};
  const auto window = ClockWindow::Create(instance, ports, FromUtf8(app::kSiteHost));
  if (!window) return 1;

  // Boxes of the running clock belong to it; those of its start-up, before it is shown, stand alone.
  dialogs.SetOwner(window->Handle());
  // Both workers hand their results to the window's thread the same way, through its task queue.
  const PostToWindowThread post = WindowTaskQueue::Poster(window->Tasks());
  // A reported change in the terminal that shows a new contract: the fee is polled now rather than
  // at the fee timer's next tick.
  fee->SetTarget(window->Handle(), post, [&model = window->Model()] { model.OnTimer(Timer::FeePoll); });
  netTime.SetTarget(post, [&model = window->Model()](const NetTimeClient::Update& update) {
    model.OnNetTimeUpdate(NetTimeStatusText(update.status, update.offset));
  });
  window->Start();
  window->Show();

  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}

// How steadily the time ticks while the fee poll waits on the outside world: the real clock window
// with the real fee worker (or, for comparison, the same poll run inside the fee timer's handler on
// the window's thread), against whatever quote terminal and fee service are running. Prints the gaps
// between changes of the displayed time and how many polls finished. Figures only.
//
//   wine_fee_gaps.exe SECONDS worker|inline
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/fee/poll.h"
#include "win32/clock_window.h"
#include "win32/fee_worker.h"
#include "win32/http_client.h"
#include "win32/browser.h"
#include "win32/dialogs.h"
#include "win32/files.h"
#include "win32/screen.h"
#include "win32/system_time_source.h"
#include "win32/window_tree.h"
#include "core/ui/text.h"

namespace {

using Stopwatch = std::chrono::steady_clock;

// Counts the polls that hand a result back to the window.
class CountingFee final : public clk::FeePort {
 public:
  explicit CountingFee(clk::FeePort& inner) : inner_(inner) {}
  bool Busy() override { return inner_.Busy(); }
  void Start(std::u16string last, std::function<void(clk::FeePollResult)> done) override {
    inner_.Start(std::move(last), [this, done](clk::FeePollResult r) {
      ++finished;
      if (!r.reply.empty()) ++replies;
      done(std::move(r));
    });
  }
  int finished = 0, replies = 0;

 private:
  clk::FeePort& inner_;
};

// The poll inside the timer handler, on the window's thread: what the clock would do without the
// worker.
class InlineFee final : public clk::FeePort {
 public:
  explicit InlineFee(std::u16string_view host) : client_(host) {}
  void SetTarget(HWND hwnd) { anchor_ = hwnd; }
  bool Busy() override { return false; }
  void Start(std::u16string last, std::function<void(clk::FeePollResult)> done) override {
    clk::win32::Win32WindowTree tree(anchor_);
    done(clk::RunFeePoll(tree, last, [&](std::u16string_view code) { return client_.Get(code); }));
  }

 private:
  clk::win32::FeeHttpClient client_;
  HWND anchor_ = nullptr;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const double seconds = argc > 1 ? std::wcstod(argv[1], nullptr) : 15.0;
  const std::string mode = argc > 2 && std::wstring(argv[2]) == L"inline" ? "inline" : "worker";
  const std::u16string host = clk::FromUtf8(BENCH_FEE_HOST);

  std::unique_ptr<clk::win32::FeeWorker> worker;
  std::unique_ptr<InlineFee> inlineFee;
  clk::FeePort* fee = nullptr;
  if (mode == "inline") {
    inlineFee = std::make_unique<InlineFee>(host);
    fee = inlineFee.get();
  } else {
    worker = clk::win32::FeeWorker::ForFeeService(host);
    fee = worker.get();
  }
  CountingFee counting(*fee);
  clk::win32::SystemTimeSource time;
  clk::win32::Win32Screen screen;
  clk::win32::Win32Dialogs dialogs;
  clk::win32::Win32Files files;
  clk::win32::ShellBrowser browser;
  const clk::Ports ports{.time = &time, .screen = &screen, .dialogs = &dialogs, .files = &files,
                         .browser = &browser, .fee = &counting};
  auto window = clk::win32::ClockWindow::Create(::GetModuleHandleW(nullptr), ports, u"www.veltrano.example");
  if (!window) {
    std::printf("cannot create the clock window\n");
    return 1;
  }
  if (worker) worker->SetTarget(window->Handle(), clk::win32::WindowTaskQueue::Poster(window->Tasks()));
  if (inlineFee) inlineFee->SetTarget(window->Handle());
  window->Start();
  clk::ClockModel& form = window->Model();
  if (!form.ShowsFee()) form.OnCommand(clk::Command::ShowFee);
  window->Show();

  const auto start = Stopwatch::now();
  const auto end = start + std::chrono::duration_cast<Stopwatch::duration>(std::chrono::duration<double>(seconds));
  std::u16string caption = form.TimeLabel().Caption();
  Stopwatch::time_point lastChange{};
  double maxGap = 0, sumGap = 0;
  int gaps = 0, over = 0;
  while (Stopwatch::now() < end) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG m;
    // Messages keep coming while a poll blocks the thread: the time limit is checked after each.
    while (Stopwatch::now() < end && ::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
      if (form.TimeLabel().Caption() == caption) continue;
      caption = form.TimeLabel().Caption();
      const auto now = Stopwatch::now();
      if (lastChange != Stopwatch::time_point{}) {
        const double gap = std::chrono::duration<double, std::milli>(now - lastChange).count();
        maxGap = std::max(maxGap, gap);
        sumGap += gap;
        ++gaps;
        over += gap > 1100.0;
      }
      lastChange = now;
    }
  }
  std::printf("%-6s %5.1f s: %3d time changes, gap max %7.1f ms, mean %7.1f ms, %d over 1100 ms; "
              "%d polls finished, %d with a reply; fee '%s'\n",
              mode.c_str(), seconds, gaps + 1, maxGap, gaps ? sumGap / gaps : 0.0, over, counting.finished,
              counting.replies, clk::ToUtf8(form.FeeLabel().Caption()).c_str());
  return 0;
}

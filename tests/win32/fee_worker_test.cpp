// The fee worker with a real clock window and a fake terminal and service: results reach `done` on
// the window's thread, one poll at a time; the clock shows the fee; results for a window that has
// gone are dropped; shutdown cancels a poll under way and never waits long for one that does not
// listen.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "../unit/fee_fakes.h"
#include "window_rig.h"
#include "win32/clock_window.h"
#include "win32/fee_worker.h"

namespace clk::win32 {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// The terminal's contract and the service's reply, shared with the worker thread.
struct Outside {
  std::mutex mutex;
  std::u16string code = u"rb2410";
  std::u16string reply = u"x|y";
  std::vector<HWND> anchors;
  std::atomic<int> lookups{0};
  std::atomic<DWORD> lookupThread{0};

  void SetCode(std::u16string c) {
    std::lock_guard lock(mutex);
    code = std::move(c);
  }
  std::unique_ptr<FeeWorker> MakeWorker() {
    return std::make_unique<FeeWorker>(
        [this](HWND anchor, std::stop_token) {
          std::lock_guard lock(mutex);
          anchors.push_back(anchor);
          return std::make_unique<test::OneEditTerminal>(code);
        },
        [this](std::u16string_view, std::stop_token) {
          lookupThread = ::GetCurrentThreadId();
          ++lookups;
          std::lock_guard lock(mutex);
          return reply;
        });
  }
};

// Results reach the window's thread the way the program hands them over: through its task queue.
PostToWindowThread PostTo(std::shared_ptr<WindowTaskQueue> queue) {
  return [queue = std::move(queue)](std::function<void()> task) { return queue->Post(std::move(task)); };
}

// Runs this thread's messages until `done` holds or the time is up; answers whether it holds.
bool PumpUntil(const std::function<bool()>& done, SteadyClock::duration limit) {
  const auto until = SteadyClock::now() + limit;
  while (!done()) {
    if (SteadyClock::now() >= until) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    }
  }
  return true;
}
void PumpFor(SteadyClock::duration d) { PumpUntil([] { return false; }, d); }

TEST(FeeWorker, HandsTheResultToTheWindowThreadOnePollAtATime) {
  Outside outside;
  NoFee none;
  WindowRig rig;
  auto window = rig.Create(none);
  ASSERT_TRUE(window);
  const auto worker = outside.MakeWorker();
  worker->SetTarget(window->Handle(), PostTo(window->Tasks()));

  std::vector<FeePollResult> results;
  DWORD doneThread = 0;
  const auto done = [&](FeePollResult r) {
    doneThread = ::GetCurrentThreadId();
    results.push_back(std::move(r));
  };
  worker->Start(u"", done);
  EXPECT_TRUE(worker->Busy());
  worker->Start(u"", done);  // one is under way: nothing starts
  ASSERT_TRUE(PumpUntil([&] { return !results.empty(); }, 5s));
  EXPECT_FALSE(worker->Busy());
  EXPECT_EQ(doneThread, ::GetCurrentThreadId());
  EXPECT_NE(outside.lookupThread.load(), ::GetCurrentThreadId());
  EXPECT_EQ(results[0].code, u"rb2410");
  EXPECT_EQ(results[0].reply, u"x|y");
  EXPECT_EQ(outside.anchors.at(0), window->Handle());  // the search starts from the clock's window
  PumpFor(300ms);
  EXPECT_EQ(results.size(), 1u);
  EXPECT_EQ(outside.lookups, 1);

  // The contract on display: searched, not asked for.
  worker->Start(u"rb2410", done);
  ASSERT_TRUE(PumpUntil([&] { return results.size() == 2; }, 5s));
  EXPECT_EQ(results[1].code, u"rb2410");
  EXPECT_EQ(results[1].reply, u"");
  EXPECT_EQ(outside.lookups, 1);
}

TEST(FeeWorker, TheClockShowsTheFeeOfEachNewContract) {
  Outside outside;
  outside.reply = u"3.5元|螺纹钢 手续费";
  const auto worker = outside.MakeWorker();
  WindowRig rig;  // no settings file: the fee is on
  auto window = rig.Create(*worker);
  ASSERT_TRUE(window);
  worker->SetTarget(window->Handle(), PostTo(window->Tasks()));
  const ClockModel& f = window->Model();
  ASSERT_TRUE(f.ShowsFee());

  ASSERT_TRUE(PumpUntil([&] { return f.ShownContract() == u"rb2410"; }, 5s));
  EXPECT_EQ(f.FeeLabel().Caption(), u"3.5元");
  EXPECT_EQ(f.FeeNoteLabel().Caption(), u"螺纹钢 手续费");
  PumpFor(1200ms);  // two more fee ticks while the terminal stays on the contract
  EXPECT_EQ(outside.lookups, 1);

  outside.SetCode(u"ag2412");
  ASSERT_TRUE(PumpUntil([&] { return f.ShownContract() == u"ag2412"; }, 5s));
  EXPECT_EQ(outside.lookups, 2);
}

TEST(FeeWorker, DropsTheResultWhenTheWindowHasGone) {
  Outside outside;
  const auto worker = outside.MakeWorker();
  HWND gone = ::CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  auto results = std::make_shared<WindowTaskQueue>(gone, WM_APP);
  ::DestroyWindow(gone);
  results->Close();  // as the clock window does when it is destroyed
  worker->SetTarget(gone, PostTo(results));
  bool called = false;
  worker->Start(u"", [&](FeePollResult) { called = true; });
  ASSERT_TRUE(PumpUntil([&] { return !worker->Busy(); }, 5s));
  PumpFor(200ms);
  EXPECT_FALSE(called);
  EXPECT_EQ(outside.lookups, 1);
}

TEST(FeeWorker, ShutdownCancelsAPollUnderWay) {
  NoFee none;
  WindowRig rig;
  auto window = rig.Create(none);
  ASSERT_TRUE(window);
  std::atomic<bool> entered{false}, sawStop{false};
  auto worker = std::make_unique<FeeWorker>(
      [](HWND, std::stop_token) { return std::make_unique<test::OneEditTerminal>(u"rb2410"); },
      [&](std::u16string_view, std::stop_token stop) {
        entered = true;
        const auto until = SteadyClock::now() + 20s;
        while (!stop.stop_requested() && SteadyClock::now() < until) std::this_thread::sleep_for(10ms);
        sawStop = stop.stop_requested();
        return std::u16string(u"x|y");
      });
  worker->SetTarget(window->Handle(), PostTo(window->Tasks()));
  bool called = false;
  worker->Start(u"", [&](FeePollResult) { called = true; });
  ASSERT_TRUE(PumpUntil([&] { return entered.load(); }, 5s));

  const auto start = SteadyClock::now();
  worker.reset();
  EXPECT_LT(SteadyClock::now() - start, 1s);
  EXPECT_TRUE(sawStop);
  PumpFor(200ms);
  EXPECT_FALSE(called);
}

TEST(FeeWorker, ShutdownDoesNotWaitLongForALookupThatIgnoresTheStop) {
  NoFee none;
  WindowRig rig;
  auto window = rig.Create(none);
  ASSERT_TRUE(window);
  // Shared with the worker's thread, which outlives this test for a while.
  auto entered = std::make_shared<std::atomic<bool>>(false);
  auto worker = std::make_unique<FeeWorker>(
      [](HWND, std::stop_token) { return std::make_unique<test::OneEditTerminal>(u"rb2410"); },
      [entered](std::u16string_view, std::stop_token) {
        *entered = true;
        std::this_thread::sleep_for(3s);  // a lookup stuck where no stop request reaches it
        return std::u16string(u"x|y");
      });
  worker->SetTarget(window->Handle(), PostTo(window->Tasks()));
  bool called = false;
  worker->Start(u"", [&](FeePollResult) { called = true; });
  ASSERT_TRUE(PumpUntil([&] { return entered->load(); }, 5s));

  const auto start = SteadyClock::now();
  worker.reset();
  const auto took = SteadyClock::now() - start;
  EXPECT_GE(took, FeeWorker::kShutdownWait - 50ms);
  EXPECT_LT(took, FeeWorker::kShutdownWait + 400ms);
  PumpFor(3500ms);  // the lookup ends meanwhile; its result is not delivered
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace clk::win32

// The fee poll off the window's thread: one worker thread searches the quote terminal's windows and
// asks the fee service, one poll at a time, and hands the result to the clock window's thread. The
// window thread never waits on the terminal or the network, so the time keeps ticking whatever
// they do.
#pragma once
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "core/fee/contract.h"
#include "core/ports.h"
#include "win32/task_queue.h"

namespace clk::win32 {

class FeeWorker final : public FeePort {
 public:
  // A fresh window tree for each search; `anchor` is the clock's window (may be null).
  using TreeFactory = std::function<std::unique_ptr<WindowTree>(HWND anchor)>;
  // One fee lookup: the reply text, empty on failure; it should give up soon once `stop` is set.
  using Lookup = std::function<std::u16string(std::u16string_view code, std::stop_token stop)>;

  FeeWorker(TreeFactory makeTree, Lookup lookup);
  // Stops the worker: a search or lookup under way is cancelled and its result dropped; waits for
  // the thread, which the limits of the window reads and of the lookup keep short.
  ~FeeWorker() override;
  FeeWorker(const FeeWorker&) = delete;
  FeeWorker& operator=(const FeeWorker&) = delete;

  // The real thing: the window manager's tree and the fee service at `feeHost` ("host[:port]").
  static std::unique_ptr<FeeWorker> ForFeeService(std::u16string_view feeHost);

  // The clock's window, the anchor of the window search, and the queue of its thread that receives
  // the results. Results that the queue no longer takes (the window is gone) are dropped.
  void SetTarget(HWND window, std::shared_ptr<WindowTaskQueue> results);

  // True from Start until the result has been handed to `done` on the window's thread (or dropped).
  bool Busy() override { return busy_->load(); }
  // Starts one poll unless one is under way (then the call does nothing).
  void Start(std::u16string lastContract, std::function<void(FeePollResult)> done) override;

 private:
  struct Job {
    std::u16string lastContract;
    std::function<void(FeePollResult)> done;
  };
  void Loop(std::stop_token stop);

  TreeFactory makeTree_;
  Lookup lookup_;
  std::mutex targetMutex_;
  HWND target_ = nullptr;
  std::shared_ptr<WindowTaskQueue> results_;
  // Shared with the results in flight, which clear it on the window's thread.
  std::shared_ptr<std::atomic<bool>> busy_ = std::make_shared<std::atomic<bool>>(false);
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::optional<Job> job_;
  std::jthread thread_;  // last: it starts once everything it uses is in place
};

}  // namespace clk::win32

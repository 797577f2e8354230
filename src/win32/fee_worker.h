// The fee poll off the window's thread: one worker thread searches the quote terminal's windows and
// asks the fee service, one poll at a time, and hands the result to the clock window's thread. The
// window thread never waits on the terminal or the network, so the time keeps ticking whatever
// they do.
#pragma once
#include <windows.h>

#include <atomic>
#include <chrono>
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
  // A fresh window tree for each search; `anchor` is the clock's window (may be null). The search
  // should end soon once `stop` is requested.
  using TreeFactory = std::function<std::unique_ptr<WindowTree>(HWND anchor, std::stop_token stop)>;
  // One fee lookup: the reply text, empty on failure; it should give up soon once `stop` is set.
  using Lookup = std::function<std::u16string(std::u16string_view code, std::stop_token stop)>;
  // How long closing waits for a search or lookup under way to notice the stop request. Past it the
  // thread is left to end with the process, which then no longer waits for the terminal or the
  // network; it owns everything it still uses.
  static constexpr std::chrono::milliseconds kShutdownWait{500};

  FeeWorker(TreeFactory makeTree, Lookup lookup);
  // Stops the worker: a search or lookup under way is cancelled and its result dropped.
  ~FeeWorker() override;
  FeeWorker(const FeeWorker&) = delete;
  FeeWorker& operator=(const FeeWorker&) = delete;

  // The real thing: the window manager's tree and the fee service at `feeHost` ("host[:port]").
  static std::unique_ptr<FeeWorker> ForFeeService(std::u16string_view feeHost);

  // The window that anchors the window search, and how results reach its thread. Without a way to
  // post, results are dropped. `post` is called under the worker's lock, so once SetTarget(nullptr,
  // {}) has returned it is never called again.
  void SetTarget(HWND window, PostToWindowThread post);

  // True from Start until the result has been handed to `done` on the window's thread (or dropped).
  bool Busy() override { return busy_->load(); }
  // Starts one poll unless one is under way (then the call does nothing).
  void Start(std::u16string lastContract, std::function<void(FeePollResult)> done) override;

 private:
  struct Job {
    std::u16string lastContract;
    std::function<void(FeePollResult)> done;
  };
  // Everything the thread uses, shared with it so that it stays valid if the thread outlives the
  // worker at shutdown.
  struct State {
    TreeFactory makeTree;
    Lookup lookup;
    std::stop_source stop;
    std::mutex mutex;
    std::condition_variable_any wake;   // a job, or stop
    std::condition_variable finished;   // the thread has ended
    std::optional<Job> job;             // under mutex
    HWND anchor = nullptr;              // under mutex
    PostToWindowThread post;            // under mutex
    bool ended = false;                 // under mutex
  };
  static void Loop(const std::shared_ptr<State>& state, const std::shared_ptr<std::atomic<bool>>& busy);

  std::shared_ptr<State> state_;
  // Shared with the results in flight, which clear it on the window's thread.
  std::shared_ptr<std::atomic<bool>> busy_ = std::make_shared<std::atomic<bool>>(false);
  std::thread thread_;
};

}  // namespace clk::win32

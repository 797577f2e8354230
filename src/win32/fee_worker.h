// The fee poll off the window's thread: one worker thread searches the quote terminal's windows and
// asks the fee service, one poll at a time, and hands the result to the clock window's thread. The
// window thread never waits on the terminal or the network, so the time keeps ticking whatever
// they do.
//
// Between polls the worker follows the terminal instead of walking its windows every time: with
// reports of changes (TerminalEventHooks) it remembers each terminal window's layout (ContractMemory)
// and a poll replays it, reading only the texts that can count; a reported change makes it search at
// once (TreeWatchSchedule) and, when the contract changed, ask the window for a poll right away. A
// terminal window is remembered only while its process was hooked before its walk began; without
// reports every poll walks, as it must.
#pragma once
#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "core/fee/contract.h"
#include "core/fee/watch_schedule.h"
#include "core/ports.h"
#include "win32/task_queue.h"

namespace clk::win32 {

class TerminalEventHooks;

// How the fee worker follows the terminal between polls: `reports` hooks the terminal's processes
// for reports of changes (without them every poll walks the terminal's windows).
struct TerminalWatch {
  bool reports = false;
  TreeWatchTiming timing;
};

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

  // What the searches did so far, for tests and benchmarks.
  struct Counts {
    std::size_t searches = 0;       // polls' and reported changes' searches
    std::size_t changeSearches = 0; // of those, made for reported changes
    std::size_t walks = 0;          // terminal windows walked
    std::size_t replays = 0;        // terminal windows replayed from memory
    std::size_t pollsAsked = 0;     // times the window was asked for a poll
  };

  FeeWorker(TreeFactory makeTree, Lookup lookup, TerminalWatch watch = {});
  // Stops the worker: a search or lookup under way is cancelled and its result dropped.
  ~FeeWorker() override;
  FeeWorker(const FeeWorker&) = delete;
  FeeWorker& operator=(const FeeWorker&) = delete;

  // The real thing: the window manager's tree and the fee service at `feeHost` ("host[:port]").
  static std::unique_ptr<FeeWorker> ForFeeService(std::u16string_view feeHost);

  // The window that anchors the window search, and how results reach its thread. Without a way to
  // post, results are dropped. `post` is called under the worker's lock, so once SetTarget(nullptr,
  // {}) has returned it is never called again. `pollNow`, posted the same way, asks the window's
  // side for a poll at once (when a reported change showed a new contract).
  void SetTarget(HWND window, PostToWindowThread post, std::function<void()> pollNow = {});

  Counts counts() const;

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
    std::condition_variable wake;       // a job, a report, or stop
    std::condition_variable finished;   // the thread has ended
    std::optional<Job> job;             // under mutex
    HWND anchor = nullptr;              // under mutex
    PostToWindowThread post;            // under mutex
    std::function<void()> pollNow;      // under mutex
    bool ended = false;                 // under mutex
    bool reportsWaiting = false;        // under mutex
    Counts counts;                      // under mutex
    TerminalWatch watch;
    std::shared_ptr<TerminalEventHooks> hooks;  // with reports only
  };
  static void Loop(const std::shared_ptr<State>& state, const std::shared_ptr<std::atomic<bool>>& busy);

  std::shared_ptr<State> state_;
  // Shared with the results in flight, which clear it on the window's thread.
  std::shared_ptr<std::atomic<bool>> busy_ = std::make_shared<std::atomic<bool>>(false);
  std::thread thread_;
};

}  // namespace clk::win32

// The fee worker thread and the hand-over of its results to the window's thread.
#include "win32/fee_worker.h"

#include <utility>

#include "core/fee/poll.h"
#include "win32/http_client.h"
#include "win32/window_tree.h"

namespace clk::win32 {

FeeWorker::FeeWorker(TreeFactory makeTree, Lookup lookup) : state_(std::make_shared<State>()) {
  state_->makeTree = std::move(makeTree);
  state_->lookup = std::move(lookup);
  thread_ = std::thread([state = state_, busy = busy_] { Loop(state, busy); });
}

FeeWorker::~FeeWorker() {
  state_->stop.request_stop();  // also wakes the thread from its wait for a job
  std::unique_lock lock(state_->mutex);
  const bool ended = state_->finished.wait_for(lock, kShutdownWait, [this] { return state_->ended; });
  // Nothing is posted from here on, even by a thread that is left running.
  state_->post = nullptr;
  lock.unlock();
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

std::unique_ptr<FeeWorker> FeeWorker::ForFeeService(std::u16string_view feeHost) {
  auto client = std::make_shared<FeeHttpClient>(feeHost);
  return std::make_unique<FeeWorker>(
      [](HWND anchor, std::stop_token stop) {
        return std::make_unique<Win32WindowTree>(anchor, WindowTextLimits{}, std::move(stop));
      },
      [client](std::u16string_view code, std::stop_token stop) { return client->Get(code, std::move(stop)); });
}

void FeeWorker::SetTarget(HWND window, PostToWindowThread post) {
  std::lock_guard lock(state_->mutex);
  state_->anchor = window;
  state_->post = std::move(post);
}

void FeeWorker::Start(std::u16string lastContract, std::function<void(FeePollResult)> done) {
  bool idle = false;
  if (!busy_->compare_exchange_strong(idle, true)) return;  // one poll at a time
  {
    std::lock_guard lock(state_->mutex);
    state_->job = Job{std::move(lastContract), std::move(done)};
  }
  state_->wake.notify_one();
}

void FeeWorker::Loop(const std::shared_ptr<State>& state, const std::shared_ptr<std::atomic<bool>>& busy) {
  const std::stop_token stop = state->stop.get_token();
  for (;;) {
    Job job;
    HWND anchor = nullptr;
    {
      std::unique_lock lock(state->mutex);
      if (!state->wake.wait(lock, stop, [&] { return state->job.has_value(); })) break;  // stopped
      job = std::move(*state->job);
      state->job.reset();
      anchor = state->anchor;
    }
    FeePollResult result;
    if (const std::unique_ptr<WindowTree> tree = state->makeTree ? state->makeTree(anchor, stop) : nullptr) {
      result = RunFeePoll(*tree, job.lastContract, [&](std::u16string_view code) {
        return state->lookup ? state->lookup(code, stop) : std::u16string();
      });
    }
    if (stop.stop_requested()) break;  // shutting down: nobody waits for the result
    // The result goes to the window's thread; Busy() ends there, just before `done` runs, so the
    // next poll starts from the contract on display that this result may have changed.
    std::unique_lock lock(state->mutex);
    const bool posted = state->post && state->post([busy, done = std::move(job.done), r = std::move(result)] {
      busy->store(false);
      if (done) done(r);
    });
    lock.unlock();
    if (!posted) busy->store(false);  // no window to take it: the result is dropped
  }
  {
    std::lock_guard lock(state->mutex);
    state->ended = true;
  }
  state->finished.notify_all();
}

}  // namespace clk::win32

// The fee worker thread and the hand-over of its results to the window's thread.
#include "win32/fee_worker.h"

#include <utility>

#include "core/fee/poll.h"
#include "win32/http_client.h"
#include "win32/window_tree.h"

namespace clk::win32 {

void FeeWorker::SetTarget(HWND window, std::shared_ptr<WindowTaskQueue> results) {
  std::lock_guard lock(targetMutex_);
  target_ = window;
  results_ = std::move(results);
}

FeeWorker::FeeWorker(TreeFactory makeTree, Lookup lookup)
    : makeTree_(std::move(makeTree)), lookup_(std::move(lookup)), thread_([this](std::stop_token stop) { Loop(stop); }) {}

FeeWorker::~FeeWorker() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

std::unique_ptr<FeeWorker> FeeWorker::ForFeeService(std::u16string_view feeHost) {
  auto client = std::make_shared<FeeHttpClient>(feeHost);
  return std::make_unique<FeeWorker>(
      [](HWND anchor) { return std::make_unique<Win32WindowTree>(anchor); },
      [client](std::u16string_view code, std::stop_token stop) { return client->Get(code, std::move(stop)); });
}

void FeeWorker::Start(std::u16string lastContract, std::function<void(FeePollResult)> done) {
  bool idle = false;
  if (!busy_->compare_exchange_strong(idle, true)) return;  // one poll at a time
  {
    std::lock_guard lock(mutex_);
    job_ = Job{std::move(lastContract), std::move(done)};
  }
  wake_.notify_one();
}

void FeeWorker::Loop(std::stop_token stop) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      if (!wake_.wait(lock, stop, [this] { return job_.has_value(); })) return;  // stopped
      job = std::move(*job_);
      job_.reset();
    }
    HWND target;
    std::shared_ptr<WindowTaskQueue> results;
    {
      std::lock_guard lock(targetMutex_);
      target = target_;
      results = results_;
    }
    FeePollResult result;
    if (const std::unique_ptr<WindowTree> tree = makeTree_ ? makeTree_(target) : nullptr) {
      result = RunFeePoll(*tree, job.lastContract, [&](std::u16string_view code) {
        return lookup_ ? lookup_(code, stop) : std::u16string();
      });
    }
    if (stop.stop_requested()) return;  // shutting down: nobody waits for the result
    // The result goes to the window's thread; Busy() ends there, just before `done` runs, so the
    // next poll starts from the LastContract that this result may have changed.
    const bool posted = results && results->Post([busy = busy_, done = std::move(job.done), r = std::move(result)] {
      busy->store(false);
      if (done) done(r);
    });
    if (!posted) busy_->store(false);  // the window is gone: the result is dropped
  }
}

}  // namespace clk::win32

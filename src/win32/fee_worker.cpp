// The fee worker thread, its following of the terminal between polls, and the hand-over of its
// results to the window's thread.
#include "win32/fee_worker.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/fee/contract_memory.h"
#include "core/fee/poll.h"
#include "win32/http_client.h"
#include "win32/terminal_events.h"
#include "win32/window_tree.h"

namespace clk::win32 {

namespace {

DWORD ProcessOfWindow(WindowHandle h) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(ToHwnd(h), &process);
  return process;  // 0 for a window that has gone
}

}  // namespace

FeeWorker::FeeWorker(TreeFactory makeTree, Lookup lookup, TerminalWatch watch) : state_(std::make_shared<State>()) {
  state_->makeTree = std::move(makeTree);
  state_->lookup = std::move(lookup);
  state_->watch = watch;
  if (watch.reports) {
    // Reports wake the worker; they reach a state that may be going away, so through a weak pointer.
    state_->hooks = std::make_shared<TerminalEventHooks>([weak = std::weak_ptr<State>(state_)] {
      if (const std::shared_ptr<State> state = weak.lock()) {
        {
          std::lock_guard lock(state->mutex);
          state->reportsWaiting = true;
        }
        state->wake.notify_one();
      }
    });
  }
  thread_ = std::thread([state = state_, busy = busy_] { Loop(state, busy); });
}

FeeWorker::~FeeWorker() {
  state_->stop.request_stop();
  // Taking the lock orders the request before the thread's next look at it, so the notification
  // cannot be lost: the thread either sees the stop or is waiting when it comes. (A stop token given
  // to the wait itself would register a std::stop_callback, which can stay blocked for good in this
  // toolchain.)
  std::unique_lock lock(state_->mutex);
  state_->wake.notify_all();
  const bool ended = state_->finished.wait_for(lock, kShutdownWait, [this] { return state_->ended; });
  // Nothing is posted from here on, even by a thread that is left running.
  state_->post = nullptr;
  state_->pollNow = nullptr;
  lock.unlock();
  // No more reports; a thread left running finds the hooks stopped and hooks nothing more.
  if (state_->hooks) state_->hooks->Stop();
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
      [client](std::u16string_view code, std::stop_token stop) { return client->Get(code, std::move(stop)); },
      TerminalWatch{true, {}});
}

void FeeWorker::SetTarget(HWND window, PostToWindowThread post, std::function<void()> pollNow) {
  std::lock_guard lock(state_->mutex);
  state_->anchor = window;
  state_->post = std::move(post);
  state_->pollNow = std::move(pollNow);
}

FeeWorker::Counts FeeWorker::counts() const {
  std::lock_guard lock(state_->mutex);
  return state_->counts;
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
  using SteadyClock = std::chrono::steady_clock;
  const std::stop_token stop = state->stop.get_token();
  ContractMemory memory;
  TreeWatchSchedule schedule(state->watch.timing);
  std::vector<DWORD> hooked;  // the processes hooked when the search under way began
  bool watching = false;      // polls come: reports are taken and the memory kept
  std::u16string lastFound;
  for (;;) {
    std::optional<Job> job;
    HWND anchor = nullptr;
    {
      std::unique_lock lock(state->mutex);
      const auto ready = [&] { return stop.stop_requested() || state->job.has_value() || state->reportsWaiting; };
      std::optional<SteadyClock::time_point> wakeAt = schedule.ChangeSearchAt();
      if (const auto ends = schedule.WatchEndsAt(); watching && ends && (!wakeAt || *ends < *wakeAt)) wakeAt = ends;
      if (wakeAt) {
        state->wake.wait_until(lock, *wakeAt, ready);
      } else {
        state->wake.wait(lock, ready);
      }
      if (stop.stop_requested()) break;
      job = std::exchange(state->job, std::nullopt);
      state->reportsWaiting = false;
      anchor = state->anchor;
    }
    const auto now = SteadyClock::now();
    if (state->hooks) {
      const TerminalEventHooks::Taken taken = state->hooks->Take();
      if (watching) {
        for (const TreeEvent& event : taken.events)
          if (memory.Apply(event)) schedule.OnChange(now);
        if (taken.overflowed) {
          memory.ForgetAll();
          schedule.OnChange(now);
        }
      }
    }
    if (job) schedule.OnPoll(now);
    if (!schedule.Watching(now)) {
      // No polls come (the fee display is off): nothing is followed, and what is remembered would
      // go stale unwatched.
      if (watching) {
        if (state->hooks) state->hooks->Watch({});
        hooked.clear();
        memory.ForgetAll();
        schedule = TreeWatchSchedule(state->watch.timing);
        watching = false;
      }
      continue;
    }
    watching = true;
    const std::optional<SteadyClock::time_point> changeAt = schedule.ChangeSearchAt();
    if (!job && !(changeAt && *changeAt <= now)) continue;
    if (job && schedule.SafetyWalkDue(now)) memory.ForgetAll();

    const std::size_t walksBefore = memory.walks(), replaysBefore = memory.replays();
    std::optional<std::u16string> found;
    const auto start = SteadyClock::now();
    if (const std::unique_ptr<WindowTree> tree = state->makeTree ? state->makeTree(anchor, stop) : nullptr)
      found = memory.Search(*tree);
    schedule.OnSearched(start, SteadyClock::now(), found.has_value() && memory.replays() == replaysBefore);
    // A terminal window is remembered only if its process was hooked before its walk began: a
    // change between the walk and the hook would go unreported. The others are walked again by the
    // next search, by when their processes are hooked.
    std::vector<DWORD> processes;
    for (const WindowHandle terminal : std::vector<WindowHandle>(memory.Terminals())) {
      const DWORD process = ProcessOfWindow(terminal);
      processes.push_back(process);
      if (std::find(hooked.begin(), hooked.end(), process) == hooked.end()) memory.Forget(terminal);
    }
    hooked = state->hooks ? state->hooks->Watch(processes) : std::vector<DWORD>{};
    {
      std::lock_guard lock(state->mutex);
      ++state->counts.searches;
      if (!job) ++state->counts.changeSearches;
      state->counts.walks += memory.walks() - walksBefore;
      state->counts.replays += memory.replays() - replaysBefore;
    }
    if (stop.stop_requested()) break;  // shutting down: nobody waits for the result

    if (!job) {
      // A reported change: when it shows a new contract, the window's side polls now rather than
      // at its next tick (it knows the contract on display, and whether the fee is shown at all).
      if (!found) continue;
      const bool changed = !found->empty() && *found != lastFound;
      lastFound = *found;
      if (!changed) continue;
      std::lock_guard lock(state->mutex);
      if (state->post && state->pollNow && state->post([pollNow = state->pollNow] { pollNow(); }))
        ++state->counts.pollsAsked;
      continue;
    }
    if (found) lastFound = *found;
    FeePollResult result = LookUpFee(std::move(found), job->lastContract, [&](std::u16string_view code) {
      return state->lookup ? state->lookup(code, stop) : std::u16string();
    });
    if (stop.stop_requested()) break;
    // The result goes to the window's thread; Busy() ends there, just before `done` runs, so the
    // next poll starts from the contract on display that this result may have changed.
    std::unique_lock lock(state->mutex);
    const bool posted = state->post && state->post([busy, done = std::move(job->done), r = std::move(result)] {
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

// The WinEvent hooks on the quote terminal's processes and their thread.
#include "win32/terminal_events.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "win32/window_tree.h"

namespace clk::win32 {

namespace {

// The event ranges hooked: each a few events, so that the frequent ones in between (shown, hidden,
// focus, selection, state, location) are never sent here at all.
struct EventRange {
  DWORD first, last;
};
constexpr EventRange kHookedRanges[] = {
    {EVENT_OBJECT_CREATE, EVENT_OBJECT_DESTROY},
    {EVENT_OBJECT_REORDER, EVENT_OBJECT_REORDER},
    {EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE},
    {EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_PARENTCHANGE},
};

constexpr UINT kApplyWatchMessage = WM_APP + 1;  // a thread message: hook the processes now wanted
constexpr auto kWatchWait = std::chrono::seconds(2);

}  // namespace

struct TerminalEventHooks::Shared {
  std::function<void()> onReports;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<TreeEvent> waiting;  // under mutex, as every field below
  bool overflowed = false;
  DWORD threadId = 0;
  bool running = false;
  bool stopped = false;
  std::vector<DWORD> wanted;
  std::uint64_t wantedRound = 0, appliedRound = 0;
  std::vector<DWORD> hooked;
  std::thread thread;
  std::once_flag stopOnce;
};

namespace {

// The shared state of the hooks whose thread this is: the callback has no other way to find it.
thread_local TerminalEventHooks::Shared* t_reportsTo = nullptr;

}  // namespace

std::optional<TreeEvent> ToTreeEvent(DWORD event, HWND hwnd, LONG objectId, LONG childId, HWND desktop) {
  TreeEvent e;
  switch (event) {
    case EVENT_OBJECT_CREATE: e.kind = TreeEvent::Created; break;
    case EVENT_OBJECT_DESTROY: e.kind = TreeEvent::Destroyed; break;
    case EVENT_OBJECT_REORDER: e.kind = TreeEvent::Reordered; break;
    case EVENT_OBJECT_PARENTCHANGE: e.kind = TreeEvent::ParentChanged; break;
    case EVENT_OBJECT_NAMECHANGE:
    case EVENT_OBJECT_VALUECHANGE: e.kind = TreeEvent::TextChanged; break;
    default: return std::nullopt;
  }
  // A window's name and value, and the order of its children, may be reported for the window or for
  // its client area (an "Edit" reports its value for OBJID_CLIENT); its coming, going and moving
  // only for the window itself. A child id other than CHILDID_SELF names an item inside a control.
  const bool bothObjects = e.kind == TreeEvent::TextChanged || e.kind == TreeEvent::Reordered;
  e.aboutWindow = childId == CHILDID_SELF && (objectId == OBJID_WINDOW || (bothObjects && objectId == OBJID_CLIENT));
  e.window = hwnd == desktop ? kNoWindow : FromHwnd(hwnd);
  if (e.aboutWindow && e.window != kNoWindow && (e.kind == TreeEvent::Created || e.kind == TreeEvent::ParentChanged))
    e.root = FromHwnd(::GetAncestor(hwnd, GA_ROOT));
  return e;
}

TerminalEventHooks::TerminalEventHooks(std::function<void()> onReports) : shared_(std::make_shared<Shared>()) {
  shared_->onReports = std::move(onReports);
  shared_->thread = std::thread([shared = shared_] { Run(shared); });
  std::unique_lock lock(shared_->mutex);
  shared_->changed.wait(lock, [this] { return shared_->running || shared_->stopped; });
}

TerminalEventHooks::~TerminalEventHooks() { Stop(); }

void TerminalEventHooks::Stop() {
  std::call_once(shared_->stopOnce, [this] {
    DWORD thread = 0;
    {
      std::lock_guard lock(shared_->mutex);
      shared_->stopped = true;
      thread = shared_->threadId;
    }
    shared_->changed.notify_all();
    if (thread) ::PostThreadMessageW(thread, WM_QUIT, 0, 0);
    // The thread never waits on anything but its own messages, so it ends at once.
    if (shared_->thread.joinable()) shared_->thread.join();
  });
}

std::vector<DWORD> TerminalEventHooks::Watch(std::vector<DWORD> processIds) {
  std::sort(processIds.begin(), processIds.end());
  processIds.erase(std::unique(processIds.begin(), processIds.end()), processIds.end());
  processIds.erase(std::remove(processIds.begin(), processIds.end(), DWORD{0}), processIds.end());
  std::unique_lock lock(shared_->mutex);
  if (shared_->stopped || !shared_->running) return {};
  if (processIds == shared_->wanted && shared_->appliedRound == shared_->wantedRound) return shared_->hooked;
  shared_->wanted = std::move(processIds);
  const std::uint64_t round = ++shared_->wantedRound;
  if (!::PostThreadMessageW(shared_->threadId, kApplyWatchMessage, 0, 0)) return shared_->hooked;
  shared_->changed.wait_for(lock, kWatchWait, [&] { return shared_->appliedRound >= round || shared_->stopped; });
  return shared_->stopped ? std::vector<DWORD>{} : shared_->hooked;
}

TerminalEventHooks::Taken TerminalEventHooks::Take() {
  Taken taken;
  std::lock_guard lock(shared_->mutex);
  taken.events.swap(shared_->waiting);
  taken.overflowed = std::exchange(shared_->overflowed, false);
  return taken;
}

void TerminalEventHooks::Run(const std::shared_ptr<Shared>& shared) {
  t_reportsTo = shared.get();
  MSG m;
  ::PeekMessageW(&m, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // this thread's message queue, for Watch
  {
    std::lock_guard lock(shared->mutex);
    shared->threadId = ::GetCurrentThreadId();
    shared->running = !shared->stopped;
  }
  shared->changed.notify_all();

  std::map<DWORD, std::vector<HWINEVENTHOOK>> hooks;  // by process
  const auto unhook = [](std::vector<HWINEVENTHOOK>& list) {
    for (HWINEVENTHOOK h : list) ::UnhookWinEvent(h);
    list.clear();
  };
  // Out-of-context reports are delivered inside GetMessageW, to OnWinEvent on this thread.
  while (::GetMessageW(&m, nullptr, 0, 0) > 0) {
    if (m.hwnd || m.message != kApplyWatchMessage) continue;
    std::vector<DWORD> wanted;
    std::uint64_t round = 0;
    {
      std::lock_guard lock(shared->mutex);
      wanted = shared->wanted;
      round = shared->wantedRound;
    }
    for (auto it = hooks.begin(); it != hooks.end();) {
      if (std::binary_search(wanted.begin(), wanted.end(), it->first)) {
        ++it;
      } else {
        unhook(it->second);
        it = hooks.erase(it);
      }
    }
    for (DWORD process : wanted) {
      if (hooks.count(process)) continue;
      std::vector<HWINEVENTHOOK> set;
      for (const EventRange& r : kHookedRanges) {
        if (HWINEVENTHOOK h = ::SetWinEventHook(r.first, r.last, nullptr, OnWinEvent, process, 0, WINEVENT_OUTOFCONTEXT)) {
          set.push_back(h);
        } else {
          unhook(set);  // a process hooked in part is not hooked: its reports would be incomplete
          break;
        }
      }
      if (!set.empty()) hooks.emplace(process, std::move(set));
    }
    {
      std::lock_guard lock(shared->mutex);
      shared->hooked.clear();
      for (const auto& [process, list] : hooks) shared->hooked.push_back(process);
      shared->appliedRound = round;
    }
    shared->changed.notify_all();
  }
  for (auto& [process, list] : hooks) unhook(list);
  {
    std::lock_guard lock(shared->mutex);
    shared->hooked.clear();
    shared->running = false;
  }
  shared->changed.notify_all();
  t_reportsTo = nullptr;
}

void CALLBACK TerminalEventHooks::OnWinEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG objectId, LONG childId,
                                            DWORD, DWORD) {
  Shared* shared = t_reportsTo;
  if (!shared) return;
  const std::optional<TreeEvent> report = ToTreeEvent(event, hwnd, objectId, childId, ::GetDesktopWindow());
  if (!report) return;
  bool wake = false;
  {
    std::lock_guard lock(shared->mutex);
    if (shared->stopped) return;
    if (shared->waiting.size() >= kMaxWaiting) {
      wake = !shared->overflowed && shared->waiting.empty();
      shared->overflowed = true;
    } else {
      wake = shared->waiting.empty() && !shared->overflowed;
      shared->waiting.push_back(*report);
    }
  }
  if (wake && shared->onReports) shared->onReports();
}

}  // namespace clk::win32

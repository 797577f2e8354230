// Following the terminal between polls, on the real window manager: the WinEvent hooks report what
// the window system raises (Wine 8.0 raises window creation itself; the text events Windows raises
// are raised here with NotifyWinEvent, as Windows' DefWindowProc and edit control do), polls replay
// the remembered layout instead of walking, a reported change is searched at once and asks the
// window for a poll, and without polls nothing is watched.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "window_rig.h"
#include "win32/fee_worker.h"
#include "win32/handles.h"
#include "win32/task_queue.h"
#include "win32/terminal_events.h"
#include "win32/window_tree.h"

namespace clk::win32 {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

bool PumpUntil(const std::function<bool()>& done, SteadyClock::duration limit) {
  const auto until = SteadyClock::now() + limit;
  while (!done()) {
    if (SteadyClock::now() >= until) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    PumpPending();
  }
  return true;
}
void PumpFor(SteadyClock::duration d) { PumpUntil([] { return false; }, d); }

constexpr wchar_t kPanelClass[] = L"WatchTestPanel";

// A terminal-like tree on this thread: a panel of 300 Statics and, last, the contract "Edit".
struct WatchedTerminal {
  unique_hwnd frame;
  HWND panel = nullptr, contract = nullptr;
  std::vector<HWND> statics;
  WatchedTerminal() {
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = ::DefWindowProcW;
      wc.hInstance = ::GetModuleHandleW(nullptr);
      wc.lpszClassName = kPanelClass;
      ::RegisterClassW(&wc);
      return true;
    }();
    (void)registered;
    frame.reset(Make(kPanelClass, L"文华财经 跟随", nullptr, WS_OVERLAPPEDWINDOW));
    panel = Make(kPanelClass, L"", frame.get());
    for (int i = 0; i < 300; ++i) statics.push_back(Make(L"Static", L"成交量 " + std::to_wstring(i), panel));
    contract = Make(L"Edit", L"rb2410", panel);
  }
  static HWND Make(const wchar_t* cls, const std::wstring& text, HWND parent, DWORD style = WS_CHILD) {
    return ::CreateWindowExW(0, cls, text.c_str(), style, 0, 0, 40, 20, parent, nullptr, ::GetModuleHandleW(nullptr),
                             nullptr);
  }
  // A new contract in the field, with the reports Windows' edit control makes of it.
  void ShowContract(const wchar_t* code) const {
    ::SetWindowTextW(contract, code);
    ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, contract, OBJID_WINDOW, CHILDID_SELF);
    ::NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, contract, OBJID_CLIENT, CHILDID_SELF);
  }
};

// The worker with reports on, polled by the test as the clock's fee timer would poll it.
struct WatchRig {
  NoFee none;
  WindowRig rig;
  std::unique_ptr<ClockWindow> window = rig.Create(none);
  std::unique_ptr<FeeWorker> worker;
  int pollsAsked = 0;  // on this thread

  explicit WatchRig(TreeWatchTiming timing = {}) {
    worker = std::make_unique<FeeWorker>(
        [](HWND anchor, std::stop_token stop) {
          return std::make_unique<Win32WindowTree>(anchor, WindowTextLimits{}, std::move(stop));
        },
        [](std::u16string_view code, std::stop_token) { return u"fee of " + std::u16string(code) + u"|x"; },
        TerminalWatch{true, timing});
    worker->SetTarget(window->Handle(), WindowTaskQueue::Poster(window->Tasks()), [this] { ++pollsAsked; });
  }
  // One poll, its result once it is back on this thread.
  FeePollResult Poll(std::u16string shown = u"") {
    std::optional<FeePollResult> result;
    worker->Start(std::move(shown), [&](FeePollResult r) { result = std::move(r); });
    EXPECT_TRUE(PumpUntil([&] { return result.has_value(); }, 5s));
    return result.value_or(FeePollResult{});
  }
  // Polls until the terminal's process is hooked and its layout remembered: a poll that replays.
  void Settle(const std::u16string& shown) {
    for (int i = 0; i < 20 && worker->counts().replays == 0; ++i) {
      Poll(shown);
      PumpFor(50ms);
    }
    ASSERT_GT(worker->counts().replays, 0u) << "the polls never replayed";
  }
};

TEST(FeeTerminalWatch, PollsReplayTheLayoutAndFollowAnUnreportedText) {
  WatchedTerminal t;
  WatchRig r;
  EXPECT_EQ(r.Poll().code, u"rb2410");
  // The first walk came before the terminal's process was hooked, so the next poll walks again; from
  // then on polls replay.
  r.Settle(u"rb2410");
  const FeeWorker::Counts settled = r.worker->counts();
  EXPECT_EQ(settled.walks, 2u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.Poll(u"rb2410").code, u"rb2410");
  EXPECT_EQ(r.worker->counts().walks, settled.walks);
  EXPECT_EQ(r.worker->counts().replays, settled.replays + 4);

  // A text changed without any report (a terminal that keeps its texts to itself) is found by the
  // next poll's replay.
  ::SendMessageW(t.contract, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"ag2412"));
  const FeePollResult next = r.Poll(u"rb2410");
  EXPECT_EQ(next.code, u"ag2412");
  EXPECT_EQ(next.reply, u"fee of ag2412|x");
  EXPECT_EQ(r.worker->counts().walks, settled.walks);
}

TEST(FeeTerminalWatch, AReportedChangeIsSearchedAtOnceAndAsksTheWindowForAPoll) {
  WatchedTerminal t;
  WatchRig r;
  r.Settle(u"rb2410");
  const FeeWorker::Counts before = r.worker->counts();
  t.ShowContract(L"cu2501");
  // No poll is made here: the request for one comes from the worker.
  ASSERT_TRUE(PumpUntil([&] { return r.pollsAsked > 0; }, 5s));
  const FeeWorker::Counts after = r.worker->counts();
  EXPECT_GT(after.changeSearches, before.changeSearches);
  EXPECT_EQ(after.walks, before.walks) << "a text that can count is re-read, not walked for";
  EXPECT_EQ(r.Poll(u"rb2410").code, u"cu2501");

  // The same code again asks for nothing more.
  const int asked = r.pollsAsked;
  t.ShowContract(L"cu2501");
  PumpFor(300ms);
  EXPECT_EQ(r.pollsAsked, asked);
}

TEST(FeeTerminalWatch, ANewWindowInTheTerminalIsWalkedAtOnce) {
  WatchedTerminal t;
  WatchRig r;
  r.Settle(u"rb2410");
  const std::size_t walks = r.worker->counts().walks;
  // Window creation is reported by Wine 8.0 as by Windows. The new "Edit" comes last on its level.
  WatchedTerminal::Make(L"Edit", L"IF2412", t.panel);
  ASSERT_TRUE(PumpUntil([&] { return r.pollsAsked > 0; }, 5s));
  EXPECT_GT(r.worker->counts().walks, walks);
  EXPECT_EQ(r.Poll(u"rb2410").code, u"IF2412");
}

TEST(FeeTerminalWatch, ReportsOfTextsThatCannotCountAskForNothing) {
  WatchedTerminal t;
  WatchRig r;
  r.Settle(u"rb2410");
  const std::size_t searches = r.worker->counts().changeSearches;
  for (int i = 0; i < 20; ++i) {
    ::SetWindowTextW(t.statics[i], L"ag2412");
    ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, t.statics[i], OBJID_WINDOW, CHILDID_SELF);
  }
  PumpFor(400ms);
  EXPECT_EQ(r.worker->counts().changeSearches, searches);
  EXPECT_EQ(r.pollsAsked, 0);
}

TEST(FeeTerminalWatch, WithoutPollsNothingIsWatched) {
  WatchedTerminal t;
  TreeWatchTiming timing;
  timing.idleAfter = 300ms;
  WatchRig r(timing);
  r.Settle(u"rb2410");
  PumpFor(600ms);  // no polls: the fee display is off
  const FeeWorker::Counts idle = r.worker->counts();
  t.ShowContract(L"m2501");
  PumpFor(400ms);
  EXPECT_EQ(r.worker->counts().searches, idle.searches);
  EXPECT_EQ(r.pollsAsked, 0);
  // The next poll walks: what was remembered went unwatched.
  EXPECT_EQ(r.Poll(u"rb2410").code, u"m2501");
  EXPECT_GT(r.worker->counts().walks, idle.walks);
}

TEST(FeeTerminalWatch, TheSafetyWalkComesWithoutAnyReport) {
  WatchedTerminal t;
  TreeWatchTiming timing;
  timing.minSafetyInterval = 300ms;
  timing.safetyCostFactor = 1;
  WatchRig r(timing);
  r.Settle(u"rb2410");
  const FeeWorker::Counts settled = r.worker->counts();
  for (int i = 0; i < 15; ++i) {
    r.Poll(u"rb2410");
    PumpFor(100ms);
  }
  const FeeWorker::Counts later = r.worker->counts();
  EXPECT_GE(later.walks - settled.walks, 2u) << "about one walk each 300 ms of polling";
  EXPECT_GT(later.replays, settled.replays) << "and replays between them";
}

// ---- the hooks themselves ----

TEST(TerminalEventHooks, ReportWhatTheWindowSystemRaisesInTheWatchedProcesses) {
  std::atomic<int> wakes{0};
  TerminalEventHooks hooks([&] { ++wakes; });
  const DWORD self = ::GetCurrentProcessId();
  EXPECT_EQ(hooks.Watch({self, self, 0}), std::vector<DWORD>{self});
  WatchedTerminal t;  // its windows' creation is reported
  ::SetWindowTextW(t.contract, L"ag2412");
  ::NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, t.contract, OBJID_CLIENT, CHILDID_SELF);
  ::NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, t.contract, OBJID_WINDOW, CHILDID_SELF);  // not hooked
  const auto hasValueChange = [&](const std::vector<TreeEvent>& events) {
    return std::any_of(events.begin(), events.end(), [&](const TreeEvent& e) {
      return e.kind == TreeEvent::TextChanged && e.window == FromHwnd(t.contract) && e.aboutWindow;
    });
  };
  std::vector<TreeEvent> got;
  ASSERT_TRUE(PumpUntil([&] {
    for (const TreeEvent& e : hooks.Take().events) got.push_back(e);
    return hasValueChange(got);
  }, 5s));
  EXPECT_GT(wakes.load(), 0);
  const auto created = std::find_if(got.begin(), got.end(), [&](const TreeEvent& e) {
    return e.kind == TreeEvent::Created && e.window == FromHwnd(t.contract);
  });
  ASSERT_NE(created, got.end());
  EXPECT_EQ(created->root, FromHwnd(t.frame.get()));

  // Too many waiting: the rest are dropped, and the taker is told.
  for (std::size_t i = 0; i < TerminalEventHooks::kMaxWaiting + 100; ++i)
    ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, t.statics[0], OBJID_WINDOW, CHILDID_SELF);
  std::this_thread::sleep_for(2s);  // for the hooks' thread to take them all, while nobody takes from it
  const TerminalEventHooks::Taken taken = hooks.Take();
  EXPECT_TRUE(taken.overflowed);
  EXPECT_EQ(taken.events.size(), TerminalEventHooks::kMaxWaiting);

  // Unwatched, and then stopped: nothing more is reported.
  EXPECT_TRUE(hooks.Watch({}).empty());
  PumpFor(200ms);
  hooks.Take();
  ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, t.contract, OBJID_WINDOW, CHILDID_SELF);
  PumpFor(200ms);
  EXPECT_TRUE(hooks.Take().events.empty());
  hooks.Stop();
  EXPECT_TRUE(hooks.Watch({self}).empty());
}

TEST(ToTreeEvent, Table) {
  WatchedTerminal t;
  const HWND desktop = ::GetDesktopWindow();
  const WindowHandle frame = FromHwnd(t.frame.get()), edit = FromHwnd(t.contract);
  struct Case {
    const char* name;
    DWORD event;
    HWND hwnd;
    LONG object, child;
    std::optional<TreeEvent> want;
  };
  const Case cases[] = {
      {"a child created", EVENT_OBJECT_CREATE, t.contract, OBJID_WINDOW, CHILDID_SELF,
       TreeEvent{TreeEvent::Created, edit, frame, true}},
      {"a top-level window created", EVENT_OBJECT_CREATE, t.frame.get(), OBJID_WINDOW, CHILDID_SELF,
       TreeEvent{TreeEvent::Created, frame, frame, true}},
      {"a caret created", EVENT_OBJECT_CREATE, t.contract, OBJID_CARET, CHILDID_SELF,
       TreeEvent{TreeEvent::Created, edit, kNoWindow, false}},
      {"destroyed", EVENT_OBJECT_DESTROY, t.contract, OBJID_WINDOW, CHILDID_SELF,
       TreeEvent{TreeEvent::Destroyed, edit, kNoWindow, true}},
      {"an Edit's value", EVENT_OBJECT_VALUECHANGE, t.contract, OBJID_CLIENT, CHILDID_SELF,
       TreeEvent{TreeEvent::TextChanged, edit, kNoWindow, true}},
      {"a name", EVENT_OBJECT_NAMECHANGE, t.contract, OBJID_WINDOW, CHILDID_SELF,
       TreeEvent{TreeEvent::TextChanged, edit, kNoWindow, true}},
      {"an item's name", EVENT_OBJECT_NAMECHANGE, t.contract, OBJID_CLIENT, 3,
       TreeEvent{TreeEvent::TextChanged, edit, kNoWindow, false}},
      {"a panel's children reordered", EVENT_OBJECT_REORDER, t.panel, OBJID_CLIENT, CHILDID_SELF,
       TreeEvent{TreeEvent::Reordered, FromHwnd(t.panel), kNoWindow, true}},
      {"the top-level windows reordered", EVENT_OBJECT_REORDER, desktop, OBJID_WINDOW, CHILDID_SELF,
       TreeEvent{TreeEvent::Reordered, kNoWindow, kNoWindow, true}},
      {"a new parent", EVENT_OBJECT_PARENTCHANGE, t.contract, OBJID_WINDOW, CHILDID_SELF,
       TreeEvent{TreeEvent::ParentChanged, edit, frame, true}},
      {"a move, not followed", EVENT_OBJECT_LOCATIONCHANGE, t.contract, OBJID_WINDOW, CHILDID_SELF, std::nullopt},
      {"shown, not followed", EVENT_OBJECT_SHOW, t.contract, OBJID_WINDOW, CHILDID_SELF, std::nullopt},
  };
  const auto same = [](const std::optional<TreeEvent>& a, const std::optional<TreeEvent>& b) {
    if (!a || !b) return a.has_value() == b.has_value();
    return a->kind == b->kind && a->window == b->window && a->root == b->root && a->aboutWindow == b->aboutWindow;
  };
  for (const Case& c : cases)
    EXPECT_TRUE(same(ToTreeEvent(c.event, c.hwnd, c.object, c.child, desktop), c.want)) << c.name;
}

}  // namespace
}  // namespace clk::win32

// The Win32 layer under a real window system: the clock window's class, styles and owner, its
// layered mode, its painting, the popup menu built from the model's lines, the task queue and the
// second pulse.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>

#include "window_rig.h"
#include "win32/clock_window.h"
#include "win32/gdi.h"
#include "win32/second_pulse.h"
#include "win32/system_error.h"
#include "win32/wide_text.h"

namespace clk::win32 {
namespace {

struct Window : ::testing::Test {
  NoFee fee;
  WindowRig rig;
  std::unique_ptr<ClockWindow> window;
  void SetUp() override {
    window = rig.Create(fee);
    ASSERT_TRUE(window);
  }
  HWND hwnd() const { return window->Handle(); }
  void Pump() { PumpPending(); }
};

TEST_F(Window, ClassStylesAndNoTaskbarButton) {
  wchar_t cls[64];
  ::GetClassNameW(hwnd(), cls, 64);
  EXPECT_STREQ(cls, L"Tclockform");
  EXPECT_EQ(::GetWindowLongPtrW(hwnd(), GWL_STYLE) & (WS_POPUP | WS_CAPTION | WS_THICKFRAME), WS_POPUP);
  window->Show();
  for (int round = 0; round < 2; ++round) {  // also after being hidden and shown again
    const LONG_PTR ex = ::GetWindowLongPtrW(hwnd(), GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_LAYERED);
    EXPECT_EQ(ex, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    EXPECT_EQ(::GetWindow(hwnd(), GW_OWNER), nullptr);
    EXPECT_TRUE(::IsWindowVisible(hwnd()));
    ::ShowWindow(hwnd(), SW_HIDE);
    ::ShowWindow(hwnd(), SW_SHOWNOACTIVATE);
  }
}

TEST_F(Window, SizedToTheTimeLabel) {
  window->Show();
  const ClockModel& f = window->Model();
  Pump();  // the first tick
  EXPECT_EQ(f.LaidOutFormat(), f.TimeFormat());
  RECT r;
  ::GetWindowRect(hwnd(), &r);
  EXPECT_EQ(r.right - r.left, f.TimeLabel().Width() + 5);
  EXPECT_EQ(r.bottom - r.top, f.TimeLabel().Height());  // no fee text yet: the time alone
  EXPECT_GT(f.TimeLabel().Width(), 0);
  EXPECT_EQ(r.left, f.Bounds().left);
  EXPECT_EQ(r.top, f.Bounds().top);
}

TEST_F(Window, TransparentModeMakesALayeredWindowWithPerPixelAlpha) {
  window->Show();
  ClockModel& f = window->Model();
  const bool was = f.Transparent();
  EXPECT_FALSE(was);  // no settings file: opaque
  f.OnCommand(Command::Transparent);
  const auto layered = [&] { return (::GetWindowLongPtrW(hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED) != 0; };
  EXPECT_EQ(layered(), !was);
  EXPECT_EQ(window->SeeThroughPicture() != nullptr, !was);
  if (layered()) {
    // The picture is handed over with its alpha (UpdateLayeredWindow), not keyed by a colour: such
    // a window has no layered attributes to read.
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    EXPECT_FALSE(::GetLayeredWindowAttributes(hwnd(), &key, &alpha, &flags));
  }
  f.OnCommand(Command::Transparent);
  EXPECT_EQ(layered(), was);
}

TEST_F(Window, PaintsTheTimeInItsColorOnTheBackground) {
  window->Show();
  const ClockModel& f = window->Model();
  Pump();  // the first tick
  RECT rc;
  ::GetClientRect(hwnd(), &rc);
  HDC screen = ::GetDC(nullptr);
  unique_hdc mem(::CreateCompatibleDC(screen));
  unique_hbitmap bmp(::CreateCompatibleBitmap(screen, rc.right, rc.bottom));
  ::ReleaseDC(nullptr, screen);
  {
    select_object sel(mem.get(), bmp.get());
    ::SendMessageW(hwnd(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem.get()), PRF_CLIENT);
    const COLORREF text = ToColorRef(f.TimeLabel().GetFont().color);
    const COLORREF back = ToColorRef(f.TimeLabel().color);
    int textPixels = 0, backPixels = 0;
    for (int y = 0; y < f.TimeLabel().Height(); ++y)
      for (int x = 0; x < f.TimeLabel().Width(); ++x) {
        const COLORREF c = ::GetPixel(mem.get(), x, y);
        textPixels += c == text;
        backPixels += c == back;
      }
    EXPECT_GT(textPixels, 20) << "the digits in the time's colour";
    EXPECT_GT(backPixels, f.TimeLabel().Width() * f.TimeLabel().Height() / 3) << "the label's background";
  }
}

TEST_F(Window, PaintsTheTradingLineUnderTheFeeInTheFeesColor) {
  window->Show();
  ClockModel& f = window->Model();
  Pump();  // the first tick
  f.OnFeeResult({u"rb2605", u"3.5元|螺纹钢2605"});
  f.OnCommand(Command::ShowTradingLine);
  const Label& line = f.TradingLineLabel();
  ASSERT_TRUE(line.visible);
  EXPECT_FALSE(line.Caption().empty());
  EXPECT_EQ(line.top, f.FeeLabel().top + f.FeeLabel().Height());
  RECT rc;
  ::GetClientRect(hwnd(), &rc);
  EXPECT_EQ(rc.bottom, line.top + line.Height()) << "the window ends under the line";
  HDC screen = ::GetDC(nullptr);
  unique_hdc mem(::CreateCompatibleDC(screen));
  unique_hbitmap bmp(::CreateCompatibleBitmap(screen, rc.right, rc.bottom));
  ::ReleaseDC(nullptr, screen);
  select_object sel(mem.get(), bmp.get());
  ::SendMessageW(hwnd(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem.get()), PRF_CLIENT);
  const COLORREF text = ToColorRef(line.GetFont().color);
  EXPECT_EQ(text, ToColorRef(f.FeeLabel().GetFont().color));
  int textPixels = 0;
  for (int y = line.top; y < line.top + line.Height(); ++y)
    for (int x = line.left; x < line.left + line.Width(); ++x) textPixels += ::GetPixel(mem.get(), x, y) == text;
  EXPECT_GT(textPixels, 20) << "the line's text in the fee's colour";
}

TEST_F(Window, ACancelledSessionEndTicksAgain) {
  window->Show();
  const ClockModel& f = window->Model();
  EXPECT_EQ(::SendMessageW(hwnd(), WM_QUERYENDSESSION, 0, 0), TRUE);  // never holds up a shutdown
  EXPECT_FALSE(f.Ticking());
  EXPECT_EQ(rig.files.writes.size(), 2u);  // saved
  ::SendMessageW(hwnd(), WM_ENDSESSION, FALSE, 0);  // the log-off was cancelled
  EXPECT_TRUE(f.Ticking());
  EXPECT_TRUE(::IsWindow(hwnd()));
  EXPECT_TRUE(rig.dialogs.messages.empty());
}

TEST_F(Window, ADpiChangeTakesTheSuggestedPlaceAndRescalesTheTooltip) {
  window->Show();
  const ClockModel& f = window->Model();
  Pump();
  RECT suggested{300, 200, 600, 350};
  ::SendMessageW(hwnd(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  RECT r;
  ::GetWindowRect(hwnd(), &r);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.top, 200);
  EXPECT_EQ(f.TimeLabel().GetFont().height, -48);  // 24 pt at 144 dpi
  const HWND tip = ::FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr);
  HWND ours = nullptr;
  for (HWND w = tip; w; w = ::FindWindowExW(nullptr, w, TOOLTIPS_CLASSW, nullptr))
    if (::GetWindow(w, GW_OWNER) == hwnd()) ours = w;
  ASSERT_TRUE(ours);
  LOGFONTW lf{};
  ASSERT_TRUE(::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(ours, WM_GETFONT, 0, 0)), sizeof lf, &lf));
  EXPECT_EQ(lf.lfHeight, -20);  // 10 pt at 144 dpi
}

TEST(PopupMenu, ItemsOrderCaptionsChecksAndNoAccessKeys) {
  test::Rig rig;
  ClockModel& f = rig.Start();
  f.OnCommand(Command::Transparent);
  std::vector<MenuEntry> entries = f.Menu();
  entries[0].caption = u"A&B";
  unique_hmenu menu = BuildPopupMenu(entries);
  ASSERT_EQ(::GetMenuItemCount(menu.get()), 18);
  const std::set<int> separators{1, 4, 8, 16};
  for (int i = 0; i < 18; ++i) {
    MENUITEMINFOW mii{};
    wchar_t text[256] = {};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
    mii.dwTypeData = text;
    mii.cch = 256;
    ASSERT_TRUE(::GetMenuItemInfoW(menu.get(), i, TRUE, &mii));
    const MenuEntry& item = entries[i];
    if (separators.count(i)) {
      EXPECT_TRUE(mii.fType & MFT_SEPARATOR) << i;
      continue;
    }
    EXPECT_EQ(mii.wID, MenuId(*item.command));
    EXPECT_EQ(CommandFromMenuId(mii.wID), item.command);
    EXPECT_EQ((mii.fState & MFS_CHECKED) != 0, item.checked) << i;
    if (i == 0) {
      EXPECT_STREQ(text, L"A&&B");  // an ampersand is shown, never an access key
    } else {
      EXPECT_EQ(U16(text), item.caption) << i;
    }
  }
}

TEST(PopupMenu, TheTransparentLineIsChecked) {
  test::Rig rig;
  ClockModel& f = rig.Start();
  f.OnCommand(Command::Transparent);
  unique_hmenu menu = BuildPopupMenu(f.Menu());
  EXPECT_TRUE(::GetMenuState(menu.get(), MenuId(Command::Transparent), MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(CommandFromMenuId(0));
  EXPECT_FALSE(CommandFromMenuId(MenuId(Command::Exit) + 1));
}

TEST(TaskQueue, RunsTasksOnTheWindowThreadAndDropsThemOnceClosed) {
  const HWND sink = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(sink);
  auto queue = std::make_shared<WindowTaskQueue>(sink, WM_APP + 8);
  std::vector<int> ran;
  DWORD ranOn = 0;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) queue->Post([&, i] { ran.push_back(i); ranOn = ::GetCurrentThreadId(); });
  });
  worker.join();
  EXPECT_TRUE(ran.empty());  // nothing runs until the window's thread takes the message
  int messages = 0;
  MSG msg;
  while (::PeekMessageW(&msg, sink, WM_APP + 8, WM_APP + 8, PM_REMOVE)) {
    if (msg.message != WM_APP + 8) continue;  // a WM_QUIT left by an earlier test's window passes any filter
    ++messages;
    queue->RunPending();
  }
  EXPECT_EQ(messages, 1);  // one message for the three tasks
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ranOn, ::GetCurrentThreadId());

  // A task whose captured state must be released even though it never runs.
  auto held = std::make_shared<int>(7);
  std::weak_ptr<int> watch = held;
  EXPECT_TRUE(queue->Post([h = std::move(held)] {}));
  queue->Close();
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(queue->Post([&] { ran.push_back(9); }));
  queue->RunPending();
  EXPECT_EQ(ran.size(), 3u);
  ::DestroyWindow(sink);
}

// A window's message queue that is full: posts of the task message fail while this is above zero.
std::atomic<int> taskPostsToRefuse{0};
BOOL WINAPI PostUnlessFull(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_APP_TASKS && taskPostsToRefuse.load() > 0) {
    --taskPostsToRefuse;
    ::SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return FALSE;
  }
  return ::PostMessageW(window, message, wp, lp);
}

// A result whose message could not be posted (the queue was full) is not lost: the window's next
// timer runs it, without waiting for another result that may never come.
TEST(TaskQueue, ATaskWhoseMessageCouldNotBePostedRunsAtTheNextTimer) {
  NoFee fee;
  WindowRig rig;
  const auto window = rig.Create(fee, &PostUnlessFull);
  ASSERT_TRUE(window);
  taskPostsToRefuse = 1;
  std::atomic<bool> ran{false};
  std::thread worker([&] { window->Tasks()->Post([&] { ran = true; }); });
  worker.join();
  EXPECT_EQ(taskPostsToRefuse, 0) << "the post was refused";
  const ULONGLONG deadline = ::GetTickCount64() + 3000;
  while (!ran && ::GetTickCount64() < deadline) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    PumpPending();
  }
  EXPECT_TRUE(ran) << "the task still waits for its message";
}

TEST(SecondPulse, PostsOncePerSecondAfterTheSecondHasChanged) {
  const HWND sink = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(sink);
  std::vector<long long> seconds;
  std::vector<long long> msIntoSecond;  // of the system's precise clock, whatever the pulse reads
  {
    SecondPulse pulse(sink, WM_APP + 7);
    const ULONGLONG deadline = ::GetTickCount64() + 5000;
    while (seconds.size() < 3 && ::GetTickCount64() < deadline) {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
      MSG msg;
      // Other tests' windows may have left a WM_QUIT behind: only the pulse's messages count.
      while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message != WM_APP + 7) continue;
        seconds.push_back(PreciseNow100ns() / 10'000'000);
        FILETIME precise;
        ::GetSystemTimePreciseAsFileTime(&precise);
        const long long ticks = static_cast<long long>(
            (static_cast<unsigned long long>(precise.dwHighDateTime) << 32) | precise.dwLowDateTime);
        msIntoSecond.push_back(ticks % 10'000'000 / 10'000);
      }
    }
  }
  ::DestroyWindow(sink);
  ASSERT_EQ(seconds.size(), 3u);
  EXPECT_NE(seconds[0], seconds[1]);
  EXPECT_NE(seconds[1], seconds[2]);
  EXPECT_LE(seconds[2] - seconds[0], 3);
  // Each post comes just after the boundary: never before it, and on a clock that moves in steps at
  // most a step late, with room for a busy machine.
  for (const long long ms : msIntoSecond) EXPECT_LT(ms, 200 + PcClockStep100ns() / 10'000) << "ms into the second";
}

TEST(SecondPulse, ASetClockIsFollowedAtOnce) {
  // The pulse follows a clock that the test sets: 0.1 s before a second boundary after the first
  // post. Told at once, the pulse posts that boundary about 0.1 s later; left alone it would still
  // sleep out the wait it computed before, almost a second.
  const HWND sink = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(sink);
  std::atomic<long long> shift{0};
  SecondPulse pulse(sink, WM_APP + 9, [&] { return PreciseNow100ns() + shift.load(); });
  const auto waitPost = [&](ULONGLONG limitMs) {
    const ULONGLONG deadline = ::GetTickCount64() + limitMs;
    while (::GetTickCount64() < deadline) {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
      MSG msg;
      while (::PeekMessageW(&msg, sink, WM_APP + 9, WM_APP + 9, PM_REMOVE)) return true;
    }
    return false;
  };
  ASSERT_TRUE(waitPost(2500));
  const long long now = PreciseNow100ns() + shift.load();
  shift += (now / 10'000'000 + 1) * 10'000'000 - 1'000'000 - now;  // 0.1 s before the next second
  pulse.Resync();
  const ULONGLONG resynced = ::GetTickCount64();
  ASSERT_TRUE(waitPost(2500));
  EXPECT_LT(::GetTickCount64() - resynced, 600u) << "the boundary 0.1 s away came late";
  ::DestroyWindow(sink);
}

HANDLE NoEvent(bool) {
  ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

// Without its events the pulse would spin at full speed and its destructor would wait for good: it
// does not start, and says why in the system's words.
TEST(SecondPulse, WithoutItsEventsItDoesNotStart) {
  const HWND sink = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(sink);
  // On a thread of its own, so that a pulse that hangs fails the test instead of stopping the run.
  struct Outcome {
    std::atomic<bool> done{false};
    std::u16string error;
  };
  auto outcome = std::make_shared<Outcome>();
  std::thread attempt([outcome, sink] {
    try {
      SecondPulse pulse(sink, WM_APP + 10, PreciseNow100ns, &NoEvent);
    } catch (const Error& e) {
      outcome->error = e.text();
    }
    outcome->done = true;
  });
  for (int i = 0; i < 300 && !outcome->done; ++i) ::Sleep(10);
  if (!outcome->done) {
    attempt.detach();
    FAIL() << "the pulse without its events neither failed nor stopped within 3 s";
  }
  attempt.join();
  EXPECT_EQ(outcome->error, SystemErrorText(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_FALSE(outcome->error.empty());
  ::DestroyWindow(sink);
}

}  // namespace
}  // namespace clk::win32

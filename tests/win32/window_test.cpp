// The Win32 layer under a real window system: the clock window's class, styles and owner, its
// layered mode, its painting, the popup menu built from the form's items, and the second pulse.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>

#include "../unit/form_fakes.h"
#include "win32/clock_window.h"
#include "win32/gdi.h"
#include "win32/second_pulse.h"

namespace clk::win32 {
namespace {

struct NoFee : FeePort {
  bool Busy() override { return false; }
  void Start(std::u16string, std::function<void(FeePollResult)>) override {}
};

struct Window : ::testing::Test {
  NoFee fee;
  test::FakeBrowser browser;
  std::unique_ptr<ClockWindow> window;
  void SetUp() override {
    window = ClockWindow::Create(::GetModuleHandleW(nullptr), {&fee, &browser});
    ASSERT_TRUE(window);
  }
  HWND hwnd() const { return window->Handle(); }
  void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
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
  Tclockform& f = window->Form();
  Pump();
  f.Timer1Timer();
  RECT r;
  ::GetWindowRect(hwnd(), &r);
  EXPECT_EQ(r.right - r.left, f.lbltime.Width() + 5);
  const int expectedHeight = f.lblfee.visible && !f.lblfee.Caption().empty()
                                 ? f.lbltime.Height() + f.lblfee.Height()
                                 : f.lbltime.Height();
  EXPECT_EQ(r.bottom - r.top, expectedHeight);
  EXPECT_GT(f.lbltime.Width(), 0);
  EXPECT_EQ(r.left, f.Left);
  EXPECT_EQ(r.top, f.Top);
}

TEST_F(Window, TransparentModeMakesAColourKeyedLayeredWindow) {
  window->Show();
  Tclockform& f = window->Form();
  const bool was = f.menutouming.checked;
  f.menutoumingClick();
  const auto layered = [&] { return (::GetWindowLongPtrW(hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED) != 0; };
  EXPECT_EQ(layered(), !was);
  if (layered()) {
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(::GetLayeredWindowAttributes(hwnd(), &key, &alpha, &flags));
    EXPECT_EQ(key, ToColorRef(f.TransparentColorValue));
    EXPECT_EQ(alpha, 255);
    EXPECT_TRUE(flags & LWA_COLORKEY);
  }
  f.menutoumingClick();
  EXPECT_EQ(layered(), was);
}

TEST_F(Window, PaintsTheTimeInItsColourOnTheBackground) {
  window->Show();
  Tclockform& f = window->Form();
  f.Timer1Timer();
  Pump();
  RECT rc;
  ::GetClientRect(hwnd(), &rc);
  HDC screen = ::GetDC(nullptr);
  unique_hdc mem(::CreateCompatibleDC(screen));
  unique_hbitmap bmp(::CreateCompatibleBitmap(screen, rc.right, rc.bottom));
  ::ReleaseDC(nullptr, screen);
  {
    select_object sel(mem.get(), bmp.get());
    ::SendMessageW(hwnd(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem.get()), PRF_CLIENT);
    const COLORREF text = ToColorRef(f.lbltime.GetFont().color);
    const COLORREF back = ToColorRef(f.lbltime.color);
    int textPixels = 0, backPixels = 0;
    for (int y = 0; y < f.lbltime.Height(); ++y)
      for (int x = 0; x < f.lbltime.Width(); ++x) {
        const COLORREF c = ::GetPixel(mem.get(), x, y);
        textPixels += c == text;
        backPixels += c == back;
      }
    EXPECT_GT(textPixels, 20) << "the digits in the time's colour";
    EXPECT_GT(backPixels, f.lbltime.Width() * f.lbltime.Height() / 3) << "the label's background";
  }
}

TEST(PopupMenu, ItemsOrderCaptionsChecksAndNoAccessKeys) {
  test::Rig rig;
  Tclockform& f = rig.Start();
  f.menutouming.checked = true;
  f.N6.caption = u"A&B";
  unique_hmenu menu = BuildPopupMenu(f.PopupMenu1);
  ASSERT_EQ(::GetMenuItemCount(menu.get()), 15);
  const std::set<int> separators{1, 4, 8, 13};
  for (int i = 0; i < 15; ++i) {
    MENUITEMINFOW mii{};
    wchar_t text[256] = {};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
    mii.dwTypeData = text;
    mii.cch = 256;
    ASSERT_TRUE(::GetMenuItemInfoW(menu.get(), i, TRUE, &mii));
    const MenuItem& item = *f.PopupMenu1[i];
    if (separators.count(i)) {
      EXPECT_TRUE(mii.fType & MFT_SEPARATOR) << i;
      continue;
    }
    EXPECT_EQ(mii.wID, static_cast<UINT>(item.id));
    EXPECT_EQ((mii.fState & MFS_CHECKED) != 0, item.checked) << i;
    if (i == 0) {
      EXPECT_STREQ(text, L"A&&B");  // an ampersand is shown, never an access key
    } else {
      EXPECT_EQ(U16(text), item.caption) << i;
    }
  }
}

TEST(SecondPulse, PostsOncePerSecondAfterTheSecondHasChanged) {
  const HWND sink = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(sink);
  std::vector<long long> seconds;
  {
    SecondPulse pulse(sink, WM_APP + 7);
    const ULONGLONG deadline = ::GetTickCount64() + 5000;
    while (seconds.size() < 3 && ::GetTickCount64() < deadline) {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
      MSG msg;
      // Other tests' windows may have left a WM_QUIT behind: only the pulse's messages count.
      while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message == WM_APP + 7) seconds.push_back(PreciseNow100ns() / 10'000'000);
    }
  }
  ::DestroyWindow(sink);
  ASSERT_EQ(seconds.size(), 3u);
  EXPECT_NE(seconds[0], seconds[1]);
  EXPECT_NE(seconds[1], seconds[2]);
  EXPECT_LE(seconds[2] - seconds[0], 3);
}

}  // namespace
}  // namespace clk::win32

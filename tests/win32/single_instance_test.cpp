// One clock per session: the claim on the session's mutex, and the request that brings the running
// clock into view, which only a window that answers as the clock does takes.
#include <gtest/gtest.h>
#include <windows.h>

#include "win32/gdi.h"
#include "win32/single_instance.h"
#include "window_rig.h"

namespace clk::win32 {
namespace {

// A name of the tests' own, so that a clock running in the session is not disturbed.
constexpr wchar_t kTestMutexName[] = L"Local\\veltrano-clock-test";

TEST(SingleInstance, TheSecondClaimFailsWhileTheFirstIsHeld) {
  auto first = SingleInstance::Claim(kTestMutexName);
  ASSERT_TRUE(first);
  EXPECT_FALSE(SingleInstance::Claim(kTestMutexName));
  EXPECT_FALSE(SingleInstance::Claim(kTestMutexName)) << "and again";
  first.reset();
  EXPECT_TRUE(SingleInstance::Claim(kTestMutexName)) << "free again once the first clock has ended";
}

TEST(SingleInstance, TheMutexLivesInTheSessionsNamespace) {
  EXPECT_EQ(std::wstring_view(kSingleInstanceMutexName), L"Local\\veltrano-clock");
  auto claim = SingleInstance::Claim();
  ASSERT_TRUE(claim);
  // The same object under the session's namespace, opened by name as another process would.
  unique_handle opened(::OpenMutexW(SYNCHRONIZE, FALSE, L"Local\\veltrano-clock"));
  EXPECT_TRUE(opened);
}

// A top-level window of its own class that answers the request as `answer` says.
struct Responder {
  static inline int requests = 0;
  static inline LRESULT answer = 0;
  HWND hwnd = nullptr;
  explicit Responder(const wchar_t* className) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == ComeIntoViewMessage()) {
        ++requests;
        return answer;
      }
      return ::DefWindowProcW(h, m, w, l);
    };
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    ::RegisterClassW(&wc);
    hwnd = ::CreateWindowExW(0, className, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
  }
  ~Responder() { ::DestroyWindow(hwnd); }
};

TEST(SingleInstance, TheRequestReachesTheWindowThatAnswersAsTheClock) {
  Responder::requests = 0;
  Responder::answer = kComeIntoViewAnswer;
  Responder clock(L"SingleInstanceTestClock");
  ASSERT_TRUE(clock.hwnd);
  EXPECT_TRUE(BringRunningClockIntoView(L"SingleInstanceTestClock", 500));
  EXPECT_EQ(Responder::requests, 1);
}

TEST(SingleInstance, AWindowOfTheSameClassThatDoesNotAnswerIsPassedOverWithinTheTimeLimit) {
  Responder::requests = 0;
  Responder::answer = 0;  // another program's window of that class
  Responder foreign(L"SingleInstanceTestForeign");
  ASSERT_TRUE(foreign.hwnd);
  const ULONGLONG start = ::GetTickCount64();
  EXPECT_FALSE(BringRunningClockIntoView(L"SingleInstanceTestForeign", 300));
  const ULONGLONG took = ::GetTickCount64() - start;
  EXPECT_GE(Responder::requests, 1);
  EXPECT_GE(took, 250u) << "it waited for a clock to answer";
  EXPECT_LT(took, 5000u) << "the limit ends the wait";
}

TEST(SingleInstance, NoWindowAtAllEndsTheWaitAtTheLimit) {
  const ULONGLONG start = ::GetTickCount64();
  EXPECT_FALSE(BringRunningClockIntoView(L"SingleInstanceTestNoSuchClass", 200));
  EXPECT_LT(::GetTickCount64() - start, 5000u) << "the limit ends the wait";
}

// Pixels of the time label, drawn as the window paints, in the time's colour.
int TimePixelsInTheTimesColor(ClockWindow& window) {
  const ClockModel& model = window.Model();
  const int w = model.TimeLabel().Width(), h = model.TimeLabel().Height();
  HDC screen = ::GetDC(nullptr);
  unique_hdc mem(::CreateCompatibleDC(screen));
  unique_hbitmap bitmap(::CreateCompatibleBitmap(screen, w, h));
  ::ReleaseDC(nullptr, screen);
  select_object selected(mem.get(), bitmap.get());
  ::SendMessageW(window.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem.get()), PRF_CLIENT);
  const COLORREF timeColour = ToColorRef(model.TimeLabel().GetFont().color);
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) n += ::GetPixel(mem.get(), x, y) == timeColour;
  return n;
}

TEST(SingleInstance, TheClockWindowComesBackIntoViewFlashesAndAnswers) {
  NoFee fee;
  WindowRig rig;
  const auto window = rig.Create(fee);
  ASSERT_TRUE(window);
  window->Show();
  PumpPending();
  const HWND hwnd = window->Handle();
  const ClockModel& model = window->Model();
  const int area = model.TimeLabel().Width() * model.TimeLabel().Height();
  EXPECT_LT(TimePixelsInTheTimesColor(*window), area / 2) << "as usual: digits on the background";

  RECT before;
  ::GetWindowRect(hwnd, &before);
  ::SetWindowPos(hwnd, nullptr, 4000, 3000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::ShowWindow(hwnd, SW_HIDE);
  PumpPending();

  EXPECT_TRUE(BringRunningClockIntoView(L"Tclockform", 2000));
  EXPECT_TRUE(::IsWindowVisible(hwnd));
  RECT r;
  ::GetWindowRect(hwnd, &r);
  const int middleX = ::GetSystemMetrics(SM_CXSCREEN) / 2, middleY = ::GetSystemMetrics(SM_CYSCREEN) / 2;
  EXPECT_EQ(r.left, middleX);
  EXPECT_EQ(r.top, middleY);
  EXPECT_EQ(r.right - r.left, before.right - before.left);
  EXPECT_TRUE(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  ASSERT_TRUE(model.TimeReversed());
  EXPECT_GT(TimePixelsInTheTimesColor(*window), area / 2) << "reversed: the label in the time's colour";

  // The flash's phases come from the window's timer; it ends by itself with the time as usual.
  int reversals = 1;
  bool reversed = true;
  const ULONGLONG start = ::GetTickCount64();
  while (::GetTickCount64() - start < 3000) {
    PumpPending();
    if (model.TimeReversed() != reversed) {
      reversed = model.TimeReversed();
      reversals += reversed;
    }
    ::Sleep(10);
  }
  EXPECT_FALSE(model.TimeReversed());
  EXPECT_EQ(reversals, kFlashTimes);
  EXPECT_LT(TimePixelsInTheTimesColor(*window), area / 2);
}

}  // namespace
}  // namespace clk::win32

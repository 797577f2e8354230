// The contract search on the real window manager: terminal-like windows built in this process, walked
// by the Win32 window tree in Z order, with "Edit" children, the window at position 124, hidden
// windows, texts longer than the bound, and terminals whose thread stops answering or answers slowly.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/fee/contract.h"
#include "core/fee/poll.h"
#include "win32/handles.h"
#include "win32/window_tree.h"

namespace clk::win32 {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr wchar_t kPanelClass[] = L"FeeTestPanel";
constexpr wchar_t kClaimClass[] = L"FeeTestClaim";  // claims a text of a thousand million units

LRESULT CALLBACK ClaimProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_GETTEXTLENGTH) return 1 << 30;
  return ::DefWindowProcW(h, msg, wp, lp);
}

void RegisterClasses() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kPanelClass;
    ::RegisterClassW(&wc);
    wc.lpfnWndProc = ClaimProc;
    wc.lpszClassName = kClaimClass;
    ::RegisterClassW(&wc);
    return true;
  }();
  (void)registered;
}

// A hidden top-level window and its descendants, added in depth-first pre-order.
class Terminal {
 public:
  explicit Terminal(const std::wstring& title = L"文华财经 测试") {
    RegisterClasses();
    frame_.reset(::CreateWindowExW(0, kPanelClass, title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr));
  }
  HWND frame() const { return frame_.get(); }
  // A child of `parent` (the frame when null), below the children it already has.
  HWND Add(HWND parent, const wchar_t* cls, const std::wstring& text, bool visible = true) {
    HWND h = ::CreateWindowExW(0, cls, text.c_str(), WS_CHILD | (visible ? WS_VISIBLE : 0), 0, 0, 50, 20,
                               parent ? parent : frame(), nullptr, ::GetModuleHandleW(nullptr), nullptr);
    windows_.push_back(h);
    return h;
  }
  const std::vector<HWND>& windows() const { return windows_; }

 private:
  unique_hwnd frame_;
  std::vector<HWND> windows_;
};

// 126 descendants: 0 panel, 1..60 Static, 61 panel, 62 hidden Edit, 63..123 Static, 124 Static,
// 125 Edit.
void BuildLayout(Terminal& t, const std::wstring& hiddenEdit, const std::wstring& at124,
                 const std::wstring& lastEdit) {
  HWND p0 = t.Add(nullptr, kPanelClass, L"");
  for (int i = 1; i <= 60; ++i) t.Add(p0, L"Static", L"成交量 " + std::to_wstring(i));
  HWND p1 = t.Add(nullptr, kPanelClass, L"");
  t.Add(p1, L"Edit", hiddenEdit, /*visible=*/false);
  for (int i = 63; i <= 123; ++i) t.Add(p1, L"Static", L"ab" + std::to_wstring(i) + L" 最新");  // codes, not read
  t.Add(p1, L"Static", at124);
  t.Add(p1, L"Edit", lastEdit);
}

void Walk(Win32WindowTree& tree, WindowHandle parent, std::vector<HWND>& out) {
  for (WindowHandle c = tree.FirstChild(parent); c != kNoWindow; c = tree.NextSibling(c)) {
    out.push_back(ToHwnd(c));
    Walk(tree, c, out);
  }
}

TEST(FeeWindowTree, WalksInCreationOrderAndReadsTitlesClassesAndTexts) {
  Terminal t;
  BuildLayout(t, L"ag2412", L"cu2501", L" rb2410 ");
  Win32WindowTree tree(t.frame());

  std::vector<HWND> walked;
  Walk(tree, FromHwnd(t.frame()), walked);
  EXPECT_EQ(walked, t.windows());

  bool frameAmongTopLevel = false;
  for (WindowHandle w = tree.FirstTopLevel(); w != kNoWindow; w = tree.NextSibling(w))
    frameAmongTopLevel |= ToHwnd(w) == t.frame();
  EXPECT_TRUE(frameAmongTopLevel);

  EXPECT_EQ(tree.Title(FromHwnd(t.frame())), u"文华财经 测试");
  EXPECT_EQ(tree.ClassName(FromHwnd(t.windows()[0])), u"FeeTestPanel");
  EXPECT_EQ(tree.ClassName(FromHwnd(t.windows()[62])), u"Edit");
  EXPECT_EQ(tree.Text(FromHwnd(t.windows()[62])), u"ag2412");  // hidden, read all the same
  EXPECT_EQ(tree.Text(FromHwnd(t.windows()[125])), u" rb2410 ");
  EXPECT_EQ(tree.Text(FromHwnd(t.windows()[0])), u"");

  // A title is read into 255 units: 254 characters.
  Terminal longTitle(std::wstring(300, L'x'));
  EXPECT_EQ(tree.Title(FromHwnd(longTitle.frame())), std::u16string(254, u'x'));
}

TEST(FeeWindowTree, FindsTheCodeReadingOnlyTextsThatCanMatter) {
  struct Case {
    std::wstring hiddenEdit, at124, lastEdit;
    std::u16string expected;
  };
  const Case cases[] = {
      {L"ag2412", L"cu2501", L" rb2410 ", u"cu2501"},  // position 124 wins within its level
      {L"ag2412", L"成交量", L" rb2410 ", u"rb2410"},   // no code at 124: the later "Edit"
      {L"ag2412", L"成交量", L"", u"ag2412"},           // the hidden "Edit"
      {L"", L"成交量", L"螺纹钢2410", u""},             // no code anywhere
  };
  for (const Case& c : cases) {
    Terminal t;
    BuildLayout(t, c.hiddenEdit, c.at124, c.lastEdit);
    Win32WindowTree tree(t.frame());
    EXPECT_EQ(FindQuoteContract(tree), c.expected) << c.expected.size();
    // Three texts can decide (62, 124, 125), two messages each; the 120 Static texts are never asked.
    EXPECT_GT(tree.messagesSent(), 0u);
    EXPECT_LE(tree.messagesSent(), 6u);
    EXPECT_EQ(tree.unanswered(), 0u);
  }
}

TEST(FeeWindowTree, TextsAreBoundedInSize) {
  Terminal t;
  std::wstring huge;
  for (int i = 0; i < 5000; ++i) huge += static_cast<wchar_t>(L'a' + i % 26);
  HWND longText = t.Add(nullptr, L"Static", huge);
  HWND claims = t.Add(nullptr, kClaimClass, L"rb2410");
  HWND digits = t.Add(nullptr, L"Static", L"0123456789abcdefXYZ");

  Win32WindowTree tree(t.frame());
  const std::u16string got = tree.Text(FromHwnd(longText));
  ASSERT_EQ(got.size(), 4096u);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), huge.begin()));
  EXPECT_EQ(tree.Text(FromHwnd(claims)), u"rb2410");  // read into a bounded buffer, not 2 GB

  Win32WindowTree small(t.frame(), WindowTextLimits{200, 16});
  EXPECT_EQ(small.Text(FromHwnd(digits)), u"0123456789abcdef");

  // A window that has gone reads as empty, costs no message and silences nobody.
  HWND gone = t.Add(nullptr, L"Edit", L"rb2410");
  ::DestroyWindow(gone);
  const std::size_t before = small.messagesSent();
  EXPECT_EQ(small.Text(FromHwnd(gone)), u"");
  EXPECT_EQ(small.messagesSent(), before);
  EXPECT_EQ(small.Text(FromHwnd(digits)), u"0123456789abcdef");
}

// The pause of a slow terminal's "Edit" windows before they answer the length query (only that one:
// a WM_GETTEXT answered after the reader gave up would write into its freed buffer, within one
// process).
std::atomic<int> g_slowEditMs{0};
WNDPROC g_editProc = nullptr;

LRESULT CALLBACK SlowEditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_GETTEXTLENGTH) ::Sleep(static_cast<DWORD>(g_slowEditMs.load()));
  return ::CallWindowProcW(g_editProc, h, msg, wp, lp);
}

// A terminal on its own thread with `edits` windows of class "Edit" reading `code`. It either stops
// taking messages until released, or answers each length query after `slowMs`.
class ThreadTerminal {
 public:
  enum Mode { Hung, Slow };
  ThreadTerminal(Mode mode, int edits, const std::wstring& code, int slowMs = 0)
      : ready_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        release_(::CreateEventW(nullptr, TRUE, mode == Slow, nullptr)),
        end_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    g_slowEditMs = slowMs;
    thread_ = std::thread([this, mode, edits, code] {
      Terminal t(mode == Hung ? L"文华财经 hung" : L"文华财经 slow");
      for (int i = 0; i < edits; ++i) {
        HWND e = t.Add(nullptr, L"Edit", code);
        if (mode == Slow) {
          const auto old = reinterpret_cast<WNDPROC>(
              ::SetWindowLongPtrW(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SlowEditProc)));
          if (old != SlowEditProc) g_editProc = old;
        }
      }
      ::SetEvent(ready_.get());
      ::WaitForSingleObject(release_.get(), 20000);  // takes no messages meanwhile
      HANDLE end = end_.get();
      while (::MsgWaitForMultipleObjects(1, &end, FALSE, 20000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG m;
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&m);
      }
    });
    ::WaitForSingleObject(ready_.get(), 10000);
  }
  ~ThreadTerminal() {
    ::SetEvent(release_.get());
    ::SetEvent(end_.get());
    thread_.join();
  }
  void Release() { ::SetEvent(release_.get()); }

 private:
  unique_handle ready_, release_, end_;
  std::thread thread_;
};

TEST(FeeWindowTree, AHungTerminalCostsOneTimeoutPerSearchAndGivesNoAnswer) {
  ThreadTerminal hung(ThreadTerminal::Hung, 3, L"rb2410");
  for (int search = 0; search < 2; ++search) {
    Win32WindowTree tree(nullptr, WindowTextLimits{200, 4096});
    const auto start = SteadyClock::now();
    EXPECT_EQ(FindQuoteContract(tree), std::nullopt);
    const auto took = SteadyClock::now() - start;
    EXPECT_EQ(tree.messagesSent(), 1u);  // the first length query; nothing is asked after it
    EXPECT_EQ(tree.unanswered(), 1u);
    EXPECT_TRUE(tree.CutShort());
    EXPECT_GE(took, 150ms);
    EXPECT_LT(took, 1s);
  }
  hung.Release();
  Win32WindowTree tree(nullptr);
  EXPECT_EQ(FindQuoteContract(tree), u"rb2410");
  EXPECT_EQ(tree.unanswered(), 0u);
  EXPECT_FALSE(tree.CutShort());
}

// An answering terminal shows an old code while a second, hung one would have given the current
// one: the poll must neither ask for the old code nor report it.
TEST(FeeWindowTree, APollWhoseSearchWasCutShortAsksForNothing) {
  ThreadTerminal hung(ThreadTerminal::Hung, 1, L"ag2412");
  Terminal answering;
  answering.Add(nullptr, L"Edit", L"rb2410");
  Win32WindowTree tree(nullptr, WindowTextLimits{200, 4096});
  int lookups = 0;
  const FeePollResult r = RunFeePoll(tree, u"", [&](std::u16string_view) {
    ++lookups;
    return std::u16string(u"x|y");
  });
  EXPECT_EQ(tree.unanswered(), 1u);
  EXPECT_EQ(lookups, 0);
  EXPECT_EQ(r.code, u"");
  EXPECT_EQ(r.reply, u"");
}

// Windows that each answer within the message limit, but slowly: the search as a whole still ends
// at its budget, and gives no answer then.
TEST(FeeWindowTree, ASlowTerminalCostsAtMostTheSearchBudget) {
  ThreadTerminal slow(ThreadTerminal::Slow, 20, L"rb2410", 150);  // 20 reads of 150 ms: 3 s
  Win32WindowTree tree(nullptr, WindowTextLimits{200, 4096, 1000});
  const auto start = SteadyClock::now();
  const std::optional<std::u16string> code = FindQuoteContract(tree);
  const auto took = SteadyClock::now() - start;
  EXPECT_EQ(code, std::nullopt);
  EXPECT_TRUE(tree.CutShort());
  EXPECT_GE(took, 900ms);
  EXPECT_LT(took, 1300ms);
  EXPECT_LE(tree.messagesSent(), 16u);  // about 7 reads of two messages fit in the budget

  // Given the time, the same terminal gives its code (once it has answered the length query that
  // the first search stopped waiting for).
  std::this_thread::sleep_for(300ms);
  Win32WindowTree patient(nullptr, WindowTextLimits{200, 4096, 10000});
  EXPECT_EQ(FindQuoteContract(patient), u"rb2410");

  // A stop request ends the search at the next message, long before the budget.
  std::stop_source stop;
  Win32WindowTree stoppable(nullptr, WindowTextLimits{200, 4096, 60000}, stop.get_token());
  std::thread stopper([&] {
    std::this_thread::sleep_for(200ms);
    stop.request_stop();
  });
  const auto stopStart = SteadyClock::now();
  EXPECT_EQ(FindQuoteContract(stoppable), std::nullopt);
  EXPECT_LT(SteadyClock::now() - stopStart, 600ms);
  stopper.join();
}

}  // namespace
}  // namespace clk::win32

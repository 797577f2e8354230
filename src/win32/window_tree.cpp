// Reading the quote terminal's windows for the contract search.
#include "win32/window_tree.h"

#include <algorithm>
#include <cwchar>
#include <utility>
#include <vector>

#include "win32/handles.h"
#include "win32/wide_text.h"

namespace clk::win32 {
namespace {

constexpr int kTitleUnits = 255;
constexpr int kClassNameUnits = 256;

DWORD ProcessOf(HWND h) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(h, &pid);
  return pid;  // 0 once the window is gone
}

}  // namespace

Win32WindowTree::Win32WindowTree(HWND anchor, WindowTextLimits limits, std::stop_token stop)
    : anchor_(anchor),
      limits_(limits),
      stop_(std::move(stop)),
      deadline_(SteadyClock::now() + std::chrono::milliseconds(limits.searchBudgetMs)) {}

bool Win32WindowTree::CutShort() {
  return unanswered_ > 0 || stop_.stop_requested() || SteadyClock::now() >= deadline_;
}

WindowHandle Win32WindowTree::FirstTopLevel() {
  return FromHwnd(anchor_ ? ::GetWindow(anchor_, GW_HWNDFIRST) : ::GetWindow(::GetDesktopWindow(), GW_CHILD));
}

WindowHandle Win32WindowTree::NextSibling(WindowHandle h) { return FromHwnd(::GetWindow(ToHwnd(h), GW_HWNDNEXT)); }

WindowHandle Win32WindowTree::FirstChild(WindowHandle h) { return FromHwnd(::GetWindow(ToHwnd(h), GW_CHILD)); }

std::u16string Win32WindowTree::Title(WindowHandle h) {
  const HWND hwnd = ToHwnd(h);
  wchar_t buf[kTitleUnits] = {};
  // GetWindowTextW reads another program's title without asking it; for a window of this process
  // it sends WM_GETTEXT to the window's thread, which may be the window thread that is waiting for
  // this search to end. The stored title is what DefWindowProc would answer for our own windows.
  const int n = ProcessOf(hwnd) == ::GetCurrentProcessId() ? ::InternalGetWindowText(hwnd, buf, kTitleUnits)
                                                           : ::GetWindowTextW(hwnd, buf, kTitleUnits);
  return n > 0 ? U16(buf, static_cast<std::size_t>(std::min(n, kTitleUnits - 1))) : std::u16string();
}

std::u16string Win32WindowTree::ClassName(WindowHandle h) {
  wchar_t buf[kClassNameUnits] = {};
  const int n = ::GetClassNameW(ToHwnd(h), buf, kClassNameUnits);
  return n > 0 ? U16(buf, static_cast<std::size_t>(std::min(n, kClassNameUnits - 1))) : std::u16string();
}

bool Win32WindowTree::Send(HWND h, UINT msg, WPARAM wp, LPARAM lp, DWORD_PTR& result) {
  result = 0;
  if (CutShort()) return false;  // nothing more is asked once the answer can no longer count
  // The message's own limit, and for the length query never past the search's budget. WM_GETTEXT
  // keeps the full limit: a window of this process that answered after we gave up would write into
  // a buffer that is gone (another process's answer is copied back by the system, and only then).
  UINT timeout = limits_.timeoutMs;
  if (msg == WM_GETTEXTLENGTH) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - SteadyClock::now()).count();
    timeout = static_cast<UINT>(std::clamp<long long>(left, 1, limits_.timeoutMs));
  }
  ++messages_;
  // ABORTIFHUNG: a thread that has stopped taking messages fails at once; BLOCK: this thread takes
  // no sent messages meanwhile (it has no windows anyway).
  if (::SendMessageTimeoutW(h, msg, wp, lp, SMTO_ABORTIFHUNG | SMTO_BLOCK, timeout, &result)) return true;
  // A window that vanished meanwhile has no text to miss; any other failure leaves a text unread.
  if (::IsWindow(h)) ++unanswered_;
  return false;
}

std::u16string Win32WindowTree::Text(WindowHandle h) {
  const HWND hwnd = ToHwnd(h);
  if (ProcessOf(hwnd) == 0) return {};  // gone
  DWORD_PTR length = 0;
  if (!Send(hwnd, WM_GETTEXTLENGTH, 0, 0, length)) return {};
  if (length == 0) return {};
  length = std::min<DWORD_PTR>(length, limits_.maxUnits);
  std::vector<wchar_t> buf(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!Send(hwnd, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(buf.data()), copied)) return {};
  // The text ends at the first NUL; a window that wrote none is cut at the buffer's end.
  return U16(buf.data(), ::wcsnlen(buf.data(), length));
}

}  // namespace clk::win32

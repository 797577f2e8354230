// Reading the quote terminal's windows for the contract search.
#include "win32/window_tree.h"

#include <algorithm>
#include <cwchar>

#include "win32/handles.h"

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

Win32WindowTree::Win32WindowTree(HWND anchor, WindowTextLimits limits) : anchor_(anchor), limits_(limits) {}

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
  ++messages_;
  result = 0;
  // ABORTIFHUNG: a thread that has stopped taking messages fails at once; BLOCK: this thread takes
  // no sent messages meanwhile (it has no windows anyway).
  if (::SendMessageTimeoutW(h, msg, wp, lp, SMTO_ABORTIFHUNG | SMTO_BLOCK, limits_.timeoutMs, &result)) return true;
  ++unanswered_;
  return false;
}

std::u16string Win32WindowTree::Text(WindowHandle h) {
  const HWND hwnd = ToHwnd(h);
  const DWORD pid = ProcessOf(hwnd);
  if (pid == 0) return {};
  if (std::find(silentProcesses_.begin(), silentProcesses_.end(), pid) != silentProcesses_.end()) return {};
  const auto giveUp = [&] {
    if (::IsWindow(hwnd)) silentProcesses_.push_back(pid);  // a window that vanished is no reason
    return std::u16string();
  };
  DWORD_PTR length = 0;
  if (!Send(hwnd, WM_GETTEXTLENGTH, 0, 0, length)) return giveUp();
  if (length == 0) return {};
  length = std::min<DWORD_PTR>(length, limits_.maxUnits);
  std::vector<wchar_t> buf(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!Send(hwnd, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(buf.data()), copied)) return giveUp();
  // The text ends at the first NUL; a window that wrote none is cut at the buffer's end.
  return U16(buf.data(), ::wcsnlen(buf.data(), length));
}

}  // namespace clk::win32

// The window tree of the contract search, read through the window manager: GetWindow for the walk,
// GetWindowTextW / GetClassNameW for titles and class names, and WM_GETTEXTLENGTH / WM_GETTEXT for
// window texts, which are bounded in time and size because they wait on another program's thread.
// One object serves one search: a process whose window did not answer in time is not asked again
// during that search, so a hung terminal costs at most one timeout per search.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/fee/contract.h"

namespace clk::win32 {

inline HWND ToHwnd(WindowHandle h) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h)); }
inline WindowHandle FromHwnd(HWND h) { return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(h)); }

struct WindowTextLimits {
  UINT timeoutMs = 200;         // for each of the two messages of one text read
  std::size_t maxUnits = 4096;  // a window claiming a longer text is read up to this many units
};

class Win32WindowTree final : public WindowTree {
 public:
  // `anchor` is any top-level window (the clock's own); the walk starts at the first window of its
  // Z order. Without one it starts at the desktop's first child, which is the same window.
  explicit Win32WindowTree(HWND anchor, WindowTextLimits limits = {});

  WindowHandle FirstTopLevel() override;
  WindowHandle NextSibling(WindowHandle h) override;
  WindowHandle FirstChild(WindowHandle h) override;
  std::u16string Title(WindowHandle h) override;
  std::u16string ClassName(WindowHandle h) override;
  std::u16string Text(WindowHandle h) override;

  // Messages sent to windows so far (text reads), and how many of them got no answer in time.
  std::size_t messagesSent() const { return messages_; }
  std::size_t unanswered() const { return unanswered_; }

 private:
  bool Send(HWND h, UINT msg, WPARAM wp, LPARAM lp, DWORD_PTR& result);

  HWND anchor_;
  WindowTextLimits limits_;
  std::vector<DWORD> silentProcesses_;  // processes that did not answer during this search
  std::size_t messages_ = 0;
  std::size_t unanswered_ = 0;
};

}  // namespace clk::win32

// The window tree of the contract search, read through the window manager: GetWindow for the walk,
// GetWindowTextW / GetClassNameW for titles and class names, and WM_GETTEXTLENGTH / WM_GETTEXT for
// window texts, which are bounded in time and size because they wait on another program's thread.
// One object serves one search. The first text read that goes unanswered, a search that runs past
// its time, or a stop request cuts the search short (CutShort): no further message is sent and the
// search gives no answer, so a hung or slow terminal costs at most one search budget, and stopping
// costs at most one message's timeout.
#pragma once
#include <windows.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stop_token>

#include "core/fee/contract.h"

namespace clk::win32 {

inline HWND ToHwnd(WindowHandle h) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h)); }
inline WindowHandle FromHwnd(HWND h) { return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(h)); }

struct WindowTextLimits {
  UINT timeoutMs = 200;         // for each of the two messages of one text read
  std::size_t maxUnits = 4096;  // a window claiming a longer text is read up to this many units
  // The whole search, from the tree's creation: a terminal whose windows each answer within the
  // message limit, but slowly, must not hold the search for long either.
  UINT searchBudgetMs = 1000;
};

class Win32WindowTree final : public WindowTree {
 public:
  // `anchor` is any top-level window (the clock's own); the walk starts at the first window of its
  // Z order. Without one it starts at the desktop's first child, which is the same window.
  // `stop` cuts the search short between two messages.
  explicit Win32WindowTree(HWND anchor, WindowTextLimits limits = {}, std::stop_token stop = {});

  WindowHandle FirstTopLevel() override;
  WindowHandle NextSibling(WindowHandle h) override;
  WindowHandle FirstChild(WindowHandle h) override;
  std::u16string Title(WindowHandle h) override;
  std::u16string ClassName(WindowHandle h) override;
  std::u16string Text(WindowHandle h) override;
  bool CutShort() override;

  // Messages sent to windows so far (text reads), and how many of them got no answer in time.
  std::size_t messagesSent() const { return messages_; }
  std::size_t unanswered() const { return unanswered_; }

 private:
  using SteadyClock = std::chrono::steady_clock;
  bool Send(HWND h, UINT msg, WPARAM wp, LPARAM lp, DWORD_PTR& result);

  HWND anchor_;
  WindowTextLimits limits_;
  std::stop_token stop_;
  SteadyClock::time_point deadline_;
  std::size_t messages_ = 0;
  std::size_t unanswered_ = 0;
};

}  // namespace clk::win32

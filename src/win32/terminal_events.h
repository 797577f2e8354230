// Reports of changes in the quote terminal's windows, as the window system makes them: out-of-context
// WinEvent hooks (SetWinEventHook) limited to the terminal's processes, for windows created,
// destroyed and reordered, parents changed, names (texts, titles) and values (an "Edit"'s text)
// changed. The hooks live on a thread of their own that only takes the reports and queues them, so
// that they are taken at once whatever the fee worker is doing; the worker takes them when it wakes.
// The watched program never waits for this thread: out-of-context reports are posted to it.
#pragma once
#include <windows.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/fee/contract_memory.h"

namespace clk::win32 {

class TerminalEventHooks {
 public:
  // `onReports` runs on the hooks' thread when reports begin to wait after a Take; it should only
  // wake whoever takes them.
  explicit TerminalEventHooks(std::function<void()> onReports);
  ~TerminalEventHooks();
  TerminalEventHooks(const TerminalEventHooks&) = delete;
  TerminalEventHooks& operator=(const TerminalEventHooks&) = delete;

  // Hooks exactly these processes, unhooking the others; answers the processes hooked once it has
  // been done (a process that cannot be hooked is left out). After Stop it hooks nothing.
  std::vector<DWORD> Watch(std::vector<DWORD> processIds);

  struct Taken {
    std::vector<TreeEvent> events;
    bool overflowed = false;  // more were waiting than kept (kMaxWaiting): some were dropped
  };
  // The reports since the last Take.
  Taken Take();

  // Unhooks everything and ends the thread; nothing is reported afterwards. Also done on destruction.
  void Stop();

  static constexpr std::size_t kMaxWaiting = 4096;

  struct Shared;  // what the hooks' thread shares with this object (in the .cpp)

 private:
  static void Run(const std::shared_ptr<Shared>& shared);
  static void CALLBACK OnWinEvent(HWINEVENTHOOK hook, DWORD event, HWND hwnd, LONG objectId, LONG childId,
                                  DWORD thread, DWORD timeMs);
  std::shared_ptr<Shared> shared_;
};

// The report an out-of-context WinEvent makes, or nullopt for events the contract search does not
// follow. `hwnd` and the object and child ids are the callback's arguments; `desktop` is the
// desktop window. The top-level ancestor is asked of the window system only where it is needed.
std::optional<TreeEvent> ToTreeEvent(DWORD event, HWND hwnd, LONG objectId, LONG childId, HWND desktop);

}  // namespace clk::win32

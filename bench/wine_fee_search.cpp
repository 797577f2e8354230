// The contract search on the real window manager, under Wine: a terminal-like window with 2,000
// descendants (20 of them "Edit") in a second process of this program, searched through the Win32
// window tree. Prints the time per search and the messages sent to the terminal per search, for the
// search as built (texts read only where they can decide the result) and for a walk that reads every
// window's text, and the walk alone without any text. Figures only; nothing is asserted.
//
//   wine_fee_search.exe [LAZY_RUNS] [FULL_RUNS]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/fee/contract.h"
#include "win32/handles.h"
#include "win32/window_tree.h"

namespace {

using clk::WindowHandle;
using SteadyClock = std::chrono::steady_clock;

constexpr int kPanels = 40;
constexpr int kPerPanel = 49;  // 40 panels of 1 + 49 windows: 2,000 descendants
constexpr wchar_t kPanelClass[] = L"BenchPanel";

// ---- the terminal, in the child process ----

int RunTerminal(const std::wstring& readyName, const std::wstring& quitName) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = ::DefWindowProcW;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = kPanelClass;
  ::RegisterClassW(&wc);
  HWND frame = ::CreateWindowExW(0, kPanelClass, L"文华财经 bench", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                 nullptr, wc.hInstance, nullptr);
  int edits = 0;
  for (int p = 0; p < kPanels; ++p) {
    HWND panel = ::CreateWindowExW(0, kPanelClass, L"", WS_CHILD, 0, 0, 400, 300, frame, nullptr, wc.hInstance,
                                   nullptr);
    for (int i = 0; i < kPerPanel; ++i) {
      const bool edit = i == 7 && p % 2 == 0;
      edits += edit;
      const std::wstring text = edit ? L" m" + std::to_wstring(2400 + p) + L"\r\n" : L"成交量 " + std::to_wstring(i);
      ::CreateWindowExW(0, edit ? L"Edit" : (i % 3 ? L"Static" : L"Button"), text.c_str(), WS_CHILD, 0, 0, 40,
                        20, panel, nullptr, wc.hInstance, nullptr);
    }
  }
  std::printf("terminal: %d descendants, %d Edit\n", kPanels * (kPerPanel + 1), edits);
  std::fflush(stdout);
  clk::win32::unique_handle ready(::OpenEventW(EVENT_MODIFY_STATE, FALSE, readyName.c_str()));
  clk::win32::unique_handle quit(::OpenEventW(SYNCHRONIZE, FALSE, quitName.c_str()));
  if (!ready || !quit) return 1;
  ::SetEvent(ready.get());
  HANDLE q = quit.get();
  while (::MsgWaitForMultipleObjects(1, &q, FALSE, 120000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&m);
  }
  ::DestroyWindow(frame);
  return 0;
}

// ---- the searches, in the parent ----

// The walk that reads every window's text, once, as a search without the shortcut does.
class ReadEveryText final : public clk::WindowTree {
 public:
  explicit ReadEveryText(clk::win32::Win32WindowTree& inner) : inner_(inner) {}
  WindowHandle FirstTopLevel() override { return inner_.FirstTopLevel(); }
  WindowHandle NextSibling(WindowHandle h) override { return inner_.NextSibling(h); }
  WindowHandle FirstChild(WindowHandle h) override { return inner_.FirstChild(h); }
  std::u16string Title(WindowHandle h) override { return inner_.Title(h); }
  std::u16string ClassName(WindowHandle h) override {
    texts_[h] = inner_.Text(h);  // every window visited has its class name read: read its text too
    return inner_.ClassName(h);
  }
  std::u16string Text(WindowHandle h) override {
    const auto it = texts_.find(h);
    return it != texts_.end() ? it->second : inner_.Text(h);
  }
  bool CutShort() override { return inner_.CutShort(); }

 private:
  clk::win32::Win32WindowTree& inner_;
  std::map<WindowHandle, std::u16string> texts_;
};

// The walk alone: titles, children and class names, no text read at all.
class NoTexts final : public clk::WindowTree {
 public:
  explicit NoTexts(clk::win32::Win32WindowTree& inner) : inner_(inner) {}
  WindowHandle FirstTopLevel() override { return inner_.FirstTopLevel(); }
  WindowHandle NextSibling(WindowHandle h) override { return inner_.NextSibling(h); }
  WindowHandle FirstChild(WindowHandle h) override { return inner_.FirstChild(h); }
  std::u16string Title(WindowHandle h) override { return inner_.Title(h); }
  std::u16string ClassName(WindowHandle h) override { return inner_.ClassName(h); }
  std::u16string Text(WindowHandle) override { return {}; }
  bool CutShort() override { return inner_.CutShort(); }

 private:
  clk::win32::Win32WindowTree& inner_;
};

struct Figures {
  double medianMs = 0, meanMs = 0;
  std::size_t messages = 0;
  std::u16string code;
};

struct Series {
  std::vector<double> ms;
  Figures f;

  template <class Search>
  void Run(Search search) {
    // A budget far beyond the program's, so that even the search that reads every text finishes.
    clk::win32::Win32WindowTree tree(nullptr, clk::win32::WindowTextLimits{200, 4096, 60000});
    const auto start = SteadyClock::now();
    f.code = search(tree).value_or(u"(cut short)");
    ms.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
    f.messages = tree.messagesSent();
  }
  Figures Done() {
    std::sort(ms.begin(), ms.end());
    f.medianMs = ms[ms.size() / 2];
    for (double m : ms) f.meanMs += m / static_cast<double>(ms.size());
    return f;
  }
};

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 4 && std::wstring(argv[1]) == L"--terminal") return RunTerminal(argv[2], argv[3]);
  const int lazyRuns = argc > 1 ? std::max(1, _wtoi(argv[1])) : 50;
  const int fullRuns = argc > 2 ? std::max(1, _wtoi(argv[2])) : 5;

  const std::string tag = std::to_string(::GetCurrentProcessId());
  const std::string readyName = "clock-bench-terminal-ready-" + tag, quitName = "clock-bench-terminal-quit-" + tag;
  clk::win32::unique_handle ready(::CreateEventA(nullptr, TRUE, FALSE, readyName.c_str()));
  clk::win32::unique_handle quit(::CreateEventA(nullptr, TRUE, FALSE, quitName.c_str()));
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring cmd = L"\"" + std::wstring(self) + L"\" --terminal " + std::wstring(readyName.begin(), readyName.end()) +
                     L" " + std::wstring(quitName.begin(), quitName.end());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::printf("cannot start the terminal process\n");
    return 1;
  }
  clk::win32::unique_handle process(pi.hProcess), thread(pi.hThread);
  if (::WaitForSingleObject(ready.get(), 60000) != WAIT_OBJECT_0) {
    std::printf("the terminal process did not get ready\n");
    ::TerminateProcess(process.get(), 1);
    return 1;
  }

  // The kinds of search take turns, so that a change in the machine's load touches them alike.
  Series lazySeries, fullSeries, walkSeries;
  const auto lazySearch = [](clk::win32::Win32WindowTree& t) { return clk::FindQuoteContract(t); };
  const auto fullSearch = [](clk::win32::Win32WindowTree& t) {
    ReadEveryText every(t);
    return clk::FindQuoteContract(every);
  };
  const auto walkOnly = [](clk::win32::Win32WindowTree& t) {
    NoTexts none(t);
    return clk::FindQuoteContract(none);
  };
  for (int i = 0; i < std::max(lazyRuns, fullRuns); ++i) {
    if (i < lazyRuns) lazySeries.Run(lazySearch);
    if (i < lazyRuns) walkSeries.Run(walkOnly);
    if (i < fullRuns) fullSeries.Run(fullSearch);
  }
  const Figures lazy = lazySeries.Done(), full = fullSeries.Done(), walk = walkSeries.Done();
  ::SetEvent(quit.get());
  ::WaitForSingleObject(process.get(), 10000);

  std::printf("search as built:     %8.2f ms median, %8.2f ms mean, %6zu messages per search (%d runs), code '%s'\n",
              lazy.medianMs, lazy.meanMs, lazy.messages, lazyRuns, Narrow(lazy.code).c_str());
  std::printf("reading every text:  %8.2f ms median, %8.2f ms mean, %6zu messages per search (%d runs), code '%s'\n",
              full.medianMs, full.meanMs, full.messages, fullRuns, Narrow(full.code).c_str());
  std::printf("walk without texts:  %8.2f ms median, %8.2f ms mean (GetWindow and GetClassNameW only)\n",
              walk.medianMs, walk.meanMs);
  std::printf("ratio: %.1fx fewer messages, %.1fx faster (median)\n",
              static_cast<double>(full.messages) / static_cast<double>(std::max<std::size_t>(lazy.messages, 1)),
              full.medianMs / std::max(lazy.medianMs, 1e-6));
  return lazy.code == full.code ? 0 : 1;
}

// Which window events reach a watcher in another process? This program starts a copy of itself as a
// terminal-like target (a top-level window with panels, an "Edit", a "Static", a button and a window
// of its own class), hooks the target's process with an out-of-context SetWinEventHook over the whole
// event range, and has the target make one change at a time: texts set on each kind of window, a text
// that changes without WM_SETTEXT, the title, windows created, destroyed, shown, hidden, moved in the
// Z order, moved, given another parent, top-level windows created and destroyed. For each change it
// prints the events that arrived (event, object, window) and how long after the change. It also
// times the target's text changes with the watcher not taking its messages, to show whether a slow
// watcher holds up the target. Findings only; nothing is asserted.
//
//   wine wine_win_events.exe
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "win32/handles.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr wchar_t kTargetClass[] = L"WinEventsTarget";
constexpr wchar_t kOwnTextClass[] = L"WinEventsOwnText";  // answers WM_GETTEXT from its own variable
constexpr wchar_t kTargetTitle[] = L"\u6587\u534E events target";
constexpr UINT kStepMessage = WM_APP + 1;  // wParam: the step; answered when the change is made

// Control ids of the target's child windows, which both processes know.
enum ChildId : int {
  kPanelA = 100, kPanelB, kEdit, kStatic, kButton, kPlain, kOwnText, kHiddenEdit, kMover, kTree,
  kCreated = 200,
};

// The changes, in the order they are made; the target's handler has one case per entry.
enum StepId : int {
  kEditSetText, kEditSameText, kEditReplaceSel, kEditTypedChar, kHiddenEditSetText, kStaticSetText,
  kButtonSetText, kPlainSetText, kOwnTextChanged, kTitleSetText, kChildCreated, kChildDestroyed,
  kChildHidden, kChildShown, kChildToBottom, kChildToTop, kChildMoved, kChildReparented,
  kPanelWithChildrenDestroyed, kTopLevelCreated, kTopLevelTitle, kTopLevelDestroyed, kRaisedNameChange,
  kRaisedValueChange, kStepCount,
};

const char* const kStepNames[kStepCount] = {
    "Edit: SetWindowTextW",
    "Edit: SetWindowTextW, the same text again",
    "Edit: EM_REPLACESEL (as pasted)",
    "Edit: WM_CHAR 'x' (as typed)",
    "hidden Edit: SetWindowTextW",
    "Static: SetWindowTextW",
    "Button: SetWindowTextW",
    "own class (DefWindowProc): SetWindowTextW",
    "own class: WM_GETTEXT answer changed, no WM_SETTEXT",
    "top-level title: SetWindowTextW",
    "child created (CreateWindowExW)",
    "child destroyed (DestroyWindow)",
    "child hidden (ShowWindow SW_HIDE)",
    "child shown (ShowWindow SW_SHOWNA)",
    "child to the bottom of its siblings (SetWindowPos)",
    "child to the top of its siblings (SetWindowPos)",
    "child moved (SetWindowPos, no Z order)",
    "child given another parent (SetParent)",
    "panel with 3 children destroyed",
    "top-level window created",
    "top-level window's title set",
    "top-level window destroyed",
    "Static: NotifyWinEvent(NAMECHANGE) by the target",
    "Edit: NotifyWinEvent(VALUECHANGE, CLIENT) by the target",
};

// ---- the target, in the child process ----

std::wstring g_ownText = L"rb2410";
HWND g_frame = nullptr;
HWND g_created = nullptr;
HWND g_topLevel = nullptr;

HWND Find(int id) {
  // Direct children of the frame or of a panel.
  if (HWND h = ::GetDlgItem(g_frame, id)) return h;
  for (int panel : {kPanelA, kPanelB})
    if (HWND p = ::GetDlgItem(g_frame, panel))
      if (HWND h = ::GetDlgItem(p, id)) return h;
  return nullptr;
}

LRESULT CALLBACK OwnTextProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(g_ownText.size());
  if (msg == WM_GETTEXT && wp > 0) {
    const size_t n = std::min<size_t>(g_ownText.size(), wp - 1);
    std::wmemcpy(reinterpret_cast<wchar_t*>(lp), g_ownText.data(), n);
    reinterpret_cast<wchar_t*>(lp)[n] = L'\0';
    return static_cast<LRESULT>(n);
  }
  return ::DefWindowProcW(h, msg, wp, lp);
}

HWND MakeChild(HWND parent, const wchar_t* cls, const wchar_t* text, int id, bool visible = true) {
  return ::CreateWindowExW(0, cls, text, WS_CHILD | (visible ? WS_VISIBLE : 0), 0, 0, 60, 20, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
}

void MakeStep(int step) {
  HWND panelA = Find(kPanelA);
  switch (step) {
    case kEditSetText: ::SetWindowTextW(Find(kEdit), L"ag2412"); break;
    case kEditSameText: ::SetWindowTextW(Find(kEdit), L"ag2412"); break;
    case kEditReplaceSel:
      ::SendMessageW(Find(kEdit), EM_SETSEL, 0, -1);
      ::SendMessageW(Find(kEdit), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"cu2501"));
      break;
    case kEditTypedChar: ::SendMessageW(Find(kEdit), WM_CHAR, L'x', 1); break;
    case kHiddenEditSetText: ::SetWindowTextW(Find(kHiddenEdit), L"IF2412"); break;
    case kStaticSetText: ::SetWindowTextW(Find(kStatic), L"m2501"); break;
    case kButtonSetText: ::SetWindowTextW(Find(kButton), L"TA501"); break;
    case kPlainSetText: ::SetWindowTextW(Find(kPlain), L"SR501"); break;
    case kOwnTextChanged:
      g_ownText = L"au2412";
      ::InvalidateRect(Find(kOwnText), nullptr, TRUE);
      break;
    case kTitleSetText: ::SetWindowTextW(g_frame, L"\u6587\u534E events target, renamed"); break;
    case kChildCreated: g_created = MakeChild(panelA, L"Static", L"new", kCreated); break;
    case kChildDestroyed: ::DestroyWindow(g_created); break;
    case kChildHidden: ::ShowWindow(Find(kMover), SW_HIDE); break;
    case kChildShown: ::ShowWindow(Find(kMover), SW_SHOWNA); break;
    case kChildToBottom:
      ::SetWindowPos(Find(kMover), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      break;
    case kChildToTop:
      ::SetWindowPos(Find(kMover), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      break;
    case kChildMoved:
      ::SetWindowPos(Find(kMover), nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    case kChildReparented: ::SetParent(Find(kMover), Find(kPanelB)); break;
    case kPanelWithChildrenDestroyed: ::DestroyWindow(Find(kTree)); break;
    case kTopLevelCreated:
      g_topLevel = ::CreateWindowExW(0, kTargetClass, L"second", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                     nullptr, ::GetModuleHandleW(nullptr), nullptr);
      break;
    case kTopLevelTitle: ::SetWindowTextW(g_topLevel, L"second, renamed"); break;
    case kTopLevelDestroyed: ::DestroyWindow(g_topLevel); break;
    case kRaisedNameChange: ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, Find(kStatic), OBJID_WINDOW, CHILDID_SELF); break;
    case kRaisedValueChange: ::NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, Find(kEdit), OBJID_CLIENT, CHILDID_SELF); break;
  }
}

// How long the target takes for `count` text changes of its Static, in microseconds each.
LRESULT TimeTextChanges(int count, bool raiseEvent) {
  HWND target = Find(kStatic);
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    ::SetWindowTextW(target, (L"v" + std::to_wstring(i)).c_str());
    if (raiseEvent) ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, target, OBJID_WINDOW, CHILDID_SELF);
  }
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  return static_cast<LRESULT>(us * 100 / count);  // hundredths of a microsecond
}

// wParam: how many text changes, lParam: nonzero to raise NAMECHANGE after each; answers their cost.
constexpr UINT kTimeMessage = WM_APP + 2;

LRESULT CALLBACK TargetProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (h == g_frame && msg == kStepMessage) {
    MakeStep(static_cast<int>(wp));
    return 1;
  }
  if (h == g_frame && msg == kTimeMessage) return TimeTextChanges(static_cast<int>(wp), lp != 0);
  if (h == g_frame && msg == WM_DESTROY) ::PostQuitMessage(0);
  return ::DefWindowProcW(h, msg, wp, lp);
}

int RunTarget(const wchar_t* readyName) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = TargetProc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = kTargetClass;
  ::RegisterClassW(&wc);
  wc.lpfnWndProc = OwnTextProc;
  wc.lpszClassName = kOwnTextClass;
  ::RegisterClassW(&wc);
  g_frame = ::CreateWindowExW(0, kTargetClass, kTargetTitle, WS_OVERLAPPEDWINDOW, 100, 100, 400, 300, nullptr,
                              nullptr, wc.hInstance, nullptr);
  HWND panelA = MakeChild(g_frame, kTargetClass, L"", kPanelA);
  MakeChild(g_frame, kTargetClass, L"", kPanelB);
  MakeChild(panelA, L"Edit", L"rb2410", kEdit);
  MakeChild(panelA, L"Static", L"rb2410", kStatic);
  MakeChild(panelA, L"Button", L"rb2410", kButton);
  MakeChild(panelA, kTargetClass, L"rb2410", kPlain);
  MakeChild(panelA, kOwnTextClass, L"", kOwnText);
  MakeChild(panelA, L"Edit", L"", kHiddenEdit, /*visible=*/false);
  MakeChild(panelA, L"Static", L"mover", kMover);
  HWND tree = MakeChild(panelA, kTargetClass, L"", kTree);
  for (int i = 0; i < 3; ++i) MakeChild(tree, L"Static", L"leaf", 300 + i);
  ::ShowWindow(g_frame, SW_SHOWNOACTIVATE);
  clk::win32::unique_handle ready(::OpenEventW(EVENT_MODIFY_STATE, FALSE, readyName));
  if (!ready) return 1;
  ::SetEvent(ready.get());
  MSG m;
  while (::GetMessageW(&m, nullptr, 0, 0) > 0) ::DispatchMessageW(&m);
  return 0;
}

// ---- the watcher, in the parent ----

struct Received {
  DWORD event;
  HWND hwnd;
  LONG object;
  LONG child;
  DWORD sentAtMs;      // the event's own time stamp
  DWORD receivedAtMs;  // GetTickCount when the callback ran
};
std::vector<Received> g_received;

void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD time) {
  g_received.push_back({event, hwnd, object, child, time, ::GetTickCount()});
}

const char* EventName(DWORD e) {
  switch (e) {
    case EVENT_OBJECT_CREATE: return "OBJECT_CREATE";
    case EVENT_OBJECT_DESTROY: return "OBJECT_DESTROY";
    case EVENT_OBJECT_SHOW: return "OBJECT_SHOW";
    case EVENT_OBJECT_HIDE: return "OBJECT_HIDE";
    case EVENT_OBJECT_REORDER: return "OBJECT_REORDER";
    case EVENT_OBJECT_FOCUS: return "OBJECT_FOCUS";
    case EVENT_OBJECT_SELECTION: return "OBJECT_SELECTION";
    case EVENT_OBJECT_STATECHANGE: return "OBJECT_STATECHANGE";
    case EVENT_OBJECT_LOCATIONCHANGE: return "OBJECT_LOCATIONCHANGE";
    case EVENT_OBJECT_NAMECHANGE: return "OBJECT_NAMECHANGE";
    case EVENT_OBJECT_DESCRIPTIONCHANGE: return "OBJECT_DESCRIPTIONCHANGE";
    case EVENT_OBJECT_VALUECHANGE: return "OBJECT_VALUECHANGE";
    case EVENT_OBJECT_PARENTCHANGE: return "OBJECT_PARENTCHANGE";
    case EVENT_SYSTEM_FOREGROUND: return "SYSTEM_FOREGROUND";
    case EVENT_SYSTEM_MOVESIZESTART: return "SYSTEM_MOVESIZESTART";
    case EVENT_SYSTEM_MOVESIZEEND: return "SYSTEM_MOVESIZEEND";
    case EVENT_SYSTEM_MINIMIZESTART: return "SYSTEM_MINIMIZESTART";
    case EVENT_SYSTEM_MINIMIZEEND: return "SYSTEM_MINIMIZEEND";
  }
  static char other[16];
  std::snprintf(other, sizeof other, "0x%04lx", static_cast<unsigned long>(e));
  return other;
}

const char* ObjectName(LONG o) {
  switch (o) {
    case OBJID_WINDOW: return "WINDOW";
    case OBJID_CLIENT: return "CLIENT";
    case OBJID_CARET: return "CARET";
    case OBJID_CURSOR: return "CURSOR";
    case OBJID_VSCROLL: return "VSCROLL";
    case OBJID_HSCROLL: return "HSCROLL";
  }
  static char other[16];
  std::snprintf(other, sizeof other, "%ld", static_cast<long>(o));
  return other;
}

// A short name for a window of the target: its class and control id.
std::string WindowName(HWND h, HWND frame) {
  if (!h) return "null";
  if (h == frame) return "frame";
  wchar_t cls[64] = {};
  if (!::GetClassNameW(h, cls, 64)) return "gone";
  const int id = ::GetDlgCtrlID(h);
  std::string out;
  for (const wchar_t* c = cls; *c; ++c) out += *c < 0x80 ? static_cast<char>(*c) : '?';
  if (::GetParent(h) == nullptr) return out + "(top-level)";
  return out + "#" + std::to_string(id);
}

void Pump(DWORD ms) {
  const DWORD end = ::GetTickCount() + ms;
  for (;;) {
    const DWORD now = ::GetTickCount();
    if (static_cast<LONG>(end - now) <= 0) break;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&m);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 3 && std::wstring(argv[1]) == L"--target") return RunTarget(argv[2]);

  const std::wstring readyName = L"win-events-ready-" + std::to_wstring(::GetCurrentProcessId());
  clk::win32::unique_handle ready(::CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring cmd = L"\"" + std::wstring(self) + L"\" --target " + readyName;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::printf("cannot start the target\n");
    return 1;
  }
  clk::win32::unique_handle process(pi.hProcess), thread(pi.hThread);
  if (::WaitForSingleObject(ready.get(), 30000) != WAIT_OBJECT_0) {
    std::printf("the target did not get ready\n");
    ::TerminateProcess(process.get(), 1);
    return 1;
  }
  HWND frame = ::FindWindowW(kTargetClass, kTargetTitle);
  if (!frame) {
    std::printf("no target window\n");
    ::TerminateProcess(process.get(), 1);
    return 1;
  }

  // The target's cost of 2,000 text changes before anyone watches.
  DWORD_PTR unwatchedCost = 0, watchedCost = 0;
  ::SendMessageTimeoutW(frame, kTimeMessage, 2000, 0, SMTO_BLOCK, 30000, &unwatchedCost);

  HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, OnWinEvent, pi.dwProcessId, 0,
                                         WINEVENT_OUTOFCONTEXT);
  std::printf("out-of-context hook on the target's process, events 0x%x..0x%x: %s\n", EVENT_MIN, EVENT_MAX,
              hook ? "set" : "FAILED");
  Pump(300);
  g_received.clear();

  for (int step = 0; step < kStepCount; ++step) {
    DWORD_PTR done = 0;
    const DWORD before = ::GetTickCount();
    ::SendMessageTimeoutW(frame, kStepMessage, static_cast<WPARAM>(step), 0, SMTO_BLOCK, 5000, &done);
    Pump(250);
    std::printf("%-56s", kStepNames[step]);
    if (g_received.empty()) std::printf(" -- nothing");
    for (const Received& r : g_received)
      std::printf(" %s(%s,%s%s)+%lums", EventName(r.event), WindowName(r.hwnd, frame).c_str(), ObjectName(r.object),
                  r.child ? (",child " + std::to_string(r.child)).c_str() : "",
                  static_cast<unsigned long>(r.receivedAtMs - before));
    std::printf("\n");
    g_received.clear();
  }

  // The same 2,000 text changes while the watcher does not take its messages, without and with the
  // target raising NAMECHANGE itself: the target must not wait for the watcher. Then how many of
  // those events were kept for the watcher.
  for (const bool raise : {false, true}) {
    g_received.clear();
    ::SendMessageTimeoutW(frame, kTimeMessage, 2000, raise, SMTO_BLOCK, 30000, &watchedCost);
    Pump(1000);
    std::size_t names = 0;
    for (const Received& r : g_received) names += r.event == EVENT_OBJECT_NAMECHANGE;
    std::printf("target's SetWindowTextW on a Static%s: %.1f us unwatched, %.1f us watched by a watcher that is "
                "not taking messages; %zu of 2000 NAMECHANGE events reached the watcher afterwards\n",
                raise ? " + NotifyWinEvent" : "", static_cast<double>(unwatchedCost) / 100,
                static_cast<double>(watchedCost) / 100, names);
  }

  ::UnhookWinEvent(hook);
  ::PostMessageW(frame, WM_CLOSE, 0, 0);
  if (::WaitForSingleObject(process.get(), 10000) != WAIT_OBJECT_0) ::TerminateProcess(process.get(), 1);
  return 0;
}

// probe: reads what only Win32 can see, for the end-to-end tests, and prints it as key=value lines
// (UTF-8, one line per value; list commands print one line per window with space-separated key=value
// fields and the title last). Exit status 0 on success, 1 when the thing asked for is not there,
// 2 on bad usage.
//
//   probe find CLASS [TITLE]         first top-level window, from the top of the Z order, of class CLASS
//                                    ("*": any) whose title contains TITLE: found hwnd class title pid
//                                    rect(l t r b) client(w h) style exstyle owner topmost visible layered
//                                    and, for a layered window, lwa_flags colorkey alpha
//   probe wait CLASS TIMEOUT_MS [TITLE]  like find, once such a window is visible; found=0 and 1 at timeout
//   probe gone CLASS TIMEOUT_MS      waits until no top-level window of CLASS exists; gone=1, or gone=0 and 1
//   probe tree CLASS [TITLE]         the window's descendants in depth-first pre-order (GW_CHILD/GW_HWNDNEXT),
//                                    one line each: index depth hwnd class visible len (WM_GETTEXTLENGTH,
//                                    "?" when unanswered) text (WM_GETTEXT, at most 4096 units)
//   probe pixel X Y                  colour of a screen pixel from the desktop's DC: pixel=0x00BBGGRR
//   probe at X Y                     WindowFromPoint: hwnd class root root_class title (of the root)
//   probe zorder [--visible]         top-level windows from the top: hwnd class exstyle topmost visible
//                                    rect title
//   probe menu                       the open popup menu (class #32768): probe find's lines, then count=N
//                                    and one line per item (item checked separator text), or
//                                    count=unreadable where the menu belongs to another process (Wine)
//   probe close CLASS                posts WM_CLOSE to every top-level window of CLASS: closed=N (1 if 0)
//   probe move CLASS X Y             moves the first top-level window of CLASS to X Y (SetWindowPos, size
//                                    kept, not activated): rect=l t r b, or found=0 / moved=0 and 1
//   probe foreground                 the foreground window: hwnd class title
//   probe topmost-window X Y W H COLOR [--focus] [--title T] [--seconds S]
//   probe color-window   X Y W H COLOR [--focus] [--title T] [--seconds S]
//                                    a borderless window of class ProbeColorWindow filled with COLOR
//                                    (#RRGGBB or COLORREF 0x00BBGGRR), topmost or not; it does not take the
//                                    focus unless --focus. Prints hwnd= and ready=1, then clicked=X Y (in
//                                    its client area) for each left button press it receives, and stays
//                                    until closed, killed or S seconds (default 600) have passed.
//   probe image-window X Y BMP_PATH [--managed] [--seconds S]
//                                    a borderless window of class ProbeImageWindow showing the bitmap
//                                    file at its size, not topmost, never taking the focus; prints hwnd=
//                                    and ready=1 and stays like a colour window. --managed makes it an
//                                    application window, which Wine hands to the window manager (which
//                                    then stacks it below a topmost window that Wine has handed over too)
//   probe focus-window [X Y W H]     a normal captioned window of class ProbeFocusWindow that takes the
//                                    focus; prints active=1/active=0 on each change of activation and
//                                    stays like a colour window.
//   probe focus-state                asks the focus window: foreground=0|1 (it is the foreground window now)
//                                    lost=N (times it was deactivated since it first became active)
//   probe msgbox TITLE TIMEOUT_MS    waits for a visible dialog (#32770) captioned exactly TITLE and prints
//                                    probe find's lines, then text= (the message, CR as \r, LF as \n, TAB as
//                                    \t, backslash as \\) and buttons= (the buttons' texts joined by |)
//   probe watch CLASS TIMEOUT_MS [--key VK]  presses the virtual key VK (decimal) through SendInput
//                                    unless no --key, then polls the rectangle of the first window of CLASS
//                                    every millisecond until it changes: before= rect= ms= (from the key
//                                    press), or changed=0 and 1 at timeout
//   probe hold PATH [--seconds S]    opens the file for reading and shares it for reading only, so others
//                                    can read it but neither write, replace nor delete it; prints ready=1
//                                    and holds it until killed or S seconds (default 600) have passed
//   probe menu-command CLASS ITEM [TIMEOUT_MS]  opens the context menu of the first window of CLASS as
//                                    the keyboard's menu key would (WM_CONTEXTMENU), just below the window
//                                    so that it covers nothing of it, and chooses the ITEMth selectable
//                                    item (arrow key presses posted to the menu, then Return; 0: Escape,
//                                    nothing chosen); waits until the menu is gone: chosen=ITEM ms=
//                                    (open to gone), or chosen=0 and 1 when the menu did not open or close
//   probe menu-loop CLASS SECONDS ITEM...  menu-command over and over, the items in turn, until SECONDS
//                                    have passed or the window is gone: a line per command (chosen=ITEM
//                                    ms=, or failed=ITEM), then commands=N failed=N
//   probe gaps CLASS SECONDS [--every MS]  grabs the window's pixels from the screen every MS (default 10)
//                                    milliseconds and times each change: changes= gap_max_ms= gap_max_end_ms=
//                                    (when, from the start, the longest gap ended) gap_mean_ms=
//                                    over_1100= (gaps longer than 1.1 s) lost= (1 when the window went away)
//                                    failed_grabs= (grabs that failed; they count as no change)
//                                    rect_start= rect_end= (the window's rectangle as the system reports it)
//                                    blind_max_ms= (the longest time between two grabs: the probe itself
//                                    held up) long_gap=FROM TO BLIND (the first 20 gaps over 1.1 s, ms
//                                    from the start, and the time between the two grabs that ended it)
//   probe phase CLASS SECONDS        grabs the window's pixels every millisecond for SECONDS and notes, at
//                                    each change, how far the system clock was into its second:
//                                    changes= phase_median_ms= phase_min_ms= phase_max_ms=
//   probe text CLASS                 the text (WM_GETTEXT) of the first visible top-level window of CLASS:
//                                    found=1 text= (escaped as msgbox's), or found=0
//   probe screen-text CLASS FACE POINTS TEXT [--bold] [--timeout MS] [--every MS]
//                                    whether the window's pixels on the screen show TEXT drawn in that
//                                    font: found=1 x= y= at_unix_ms= looks=, or found=0 (screen_text.cpp)
#include <windows.h>

#include "screen_text.h"

#include <algorithm>

#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace {

// Writes one line: UTF-8 to a pipe or file, UTF-16 to a real console.
void Out(const std::wstring& line) {
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  const std::wstring text = line + L"\n";
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(h, &mode)) {
    WriteConsoleW(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr,
                      nullptr);
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::wstring Hex(uint64_t v, int width = 8) {
  wchar_t buf[32];
  swprintf(buf, 32, L"0x%0*llx", width, static_cast<unsigned long long>(v));
  return buf;
}
std::wstring Hwnd(HWND h) { return Hex(reinterpret_cast<uintptr_t>(h)); }
std::wstring Num(long long v) { return std::to_wstring(v); }

std::wstring ClassOf(HWND h) {
  wchar_t buf[256] = {};
  GetClassNameW(h, buf, 256);
  return buf;
}

std::wstring TitleOf(HWND h) {
  wchar_t buf[1024] = {};
  GetWindowTextW(h, buf, 1024);
  return buf;
}

// Processes that let a text request time out in this run: their other windows are not asked again,
// so reading a hung program's tree costs one time-out, not one per window (Wine does not shorten
// the wait for a hung program).
std::vector<DWORD> g_silentProcesses;

bool Silent(HWND h) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  for (DWORD p : g_silentProcesses)
    if (p == pid) return true;
  return false;
}

void MarkSilent(HWND h) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (IsWindow(h)) g_silentProcesses.push_back(pid);
}

// The length a window reports for its text (WM_GETTEXTLENGTH), also another process's child.
std::optional<DWORD_PTR> TextLengthOf(HWND h) {
  DWORD_PTR len = 0;
  if (Silent(h)) return std::nullopt;
  if (!SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 1000, &len)) {
    MarkSilent(h);
    return std::nullopt;
  }
  return len;
}

// The text of any window, also another process's child; bounded in time and size.
std::wstring TextOf(HWND h) {
  auto len = TextLengthOf(h);
  if (!len) return L"<no answer>";
  if (*len > 4096) *len = 4096;
  std::wstring buf(*len + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXT, *len + 1, reinterpret_cast<LPARAM>(buf.data()), SMTO_ABORTIFHUNG,
                           1000, &copied)) {
    MarkSilent(h);
    return L"<no answer>";
  }
  buf.resize(wcsnlen(buf.c_str(), *len));
  return buf;
}

std::wstring OneLine(std::wstring s) {
  for (auto& c : s)
    if (c == L'\n' || c == L'\r' || c == L'\t') c = L' ';
  return s;
}

std::wstring RectText(const RECT& r) {
  return Num(r.left) + L" " + Num(r.top) + L" " + Num(r.right) + L" " + Num(r.bottom);
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> all;
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) all.push_back(h);
  return all;
}

bool Matches(HWND h, const std::wstring& cls, const std::wstring& title) {
  if (cls != L"*" && ClassOf(h) != cls) return false;
  return title.empty() || TitleOf(h).find(title) != std::wstring::npos;
}

std::optional<HWND> Find(const std::wstring& cls, const std::wstring& title, bool visible_only) {
  for (HWND h : TopLevelWindows())
    if (Matches(h, cls, title) && (!visible_only || IsWindowVisible(h))) return h;
  return std::nullopt;
}

void Describe(HWND h) {
  RECT r{}, c{};
  GetWindowRect(h, &r);
  GetClientRect(h, &c);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  const auto ex = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_EXSTYLE));
  Out(L"found=1");
  Out(L"hwnd=" + Hwnd(h));
  Out(L"class=" + ClassOf(h));
  Out(L"title=" + OneLine(TitleOf(h)));
  Out(L"pid=" + Num(pid));
  Out(L"rect=" + RectText(r));
  Out(L"client=" + Num(c.right - c.left) + L" " + Num(c.bottom - c.top));
  Out(L"style=" + Hex(static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE))));
  Out(L"exstyle=" + Hex(ex));
  Out(L"owner=" + Hwnd(GetWindow(h, GW_OWNER)));
  Out(L"topmost=" + Num((ex & WS_EX_TOPMOST) != 0));
  Out(L"visible=" + Num(IsWindowVisible(h) != 0));
  Out(L"layered=" + Num((ex & WS_EX_LAYERED) != 0));
  if (ex & WS_EX_LAYERED) {
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    if (GetLayeredWindowAttributes(h, &key, &alpha, &flags)) {
      Out(L"lwa_flags=" + Hex(flags));
      Out(L"colorkey=" + Hex(key));
      Out(L"alpha=" + Num(alpha));
    }
  }
}

int Usage() {
  Out(L"usage: probe find|wait|gone|tree|pixel|at|zorder|menu|close|foreground|topmost-window|color-window|"
      L"image-window|focus-window|focus-state|msgbox|watch|hold|menu-command|menu-loop|gaps ... (see the header of probe.cpp)");
  return 2;
}

std::optional<COLORREF> ParseColor(const std::wstring& s) {
  wchar_t* end = nullptr;
  if (s.size() == 7 && s[0] == L'#') {
    const unsigned long rgb = wcstoul(s.c_str() + 1, &end, 16);
    if (*end) return std::nullopt;
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  }
  if (s.rfind(L"0x", 0) == 0) {
    const unsigned long v = wcstoul(s.c_str(), &end, 16);
    if (*end || v > 0xFFFFFF) return std::nullopt;
    return static_cast<COLORREF>(v);
  }
  return std::nullopt;
}

// --- windows of our own: colour panes and the focus window ----------------------------------------

constexpr UINT kFocusQuery = WM_APP + 1;
int g_lost = 0;
bool g_was_active = false;

LRESULT CALLBACK ColorProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_MOUSEACTIVATE:
      if (GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_NOACTIVATE) return MA_NOACTIVATE;
      break;
    case WM_LBUTTONDOWN:
      Out(L"clicked=" + Num(static_cast<short>(LOWORD(lp))) + L" " + Num(static_cast<short>(HIWORD(lp))));
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

LRESULT CALLBACK FocusProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ACTIVATE: {
      const bool active = LOWORD(wp) != WA_INACTIVE;
      if (active) g_was_active = true;
      else if (g_was_active) ++g_lost;
      Out(L"active=" + Num(active) + L" lost=" + Num(g_lost));
      break;
    }
    case kFocusQuery:
      return (static_cast<LRESULT>(g_lost) << 1) | (GetForegroundWindow() == h ? 1 : 0);
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

int RunWindow(HWND h, int seconds) {
  Out(L"hwnd=" + Hwnd(h));
  Out(L"ready=1");
  SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000, nullptr);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    if (m.message == WM_TIMER && m.hwnd == nullptr) break;  // lifetime over
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}

int ColorWindow(const std::vector<std::wstring>& a, bool topmost) {
  if (a.size() < 7) return Usage();
  const int x = _wtoi(a[2].c_str()), y = _wtoi(a[3].c_str()), w = _wtoi(a[4].c_str()),
            hgt = _wtoi(a[5].c_str());
  const auto color = ParseColor(a[6]);
  if (!color || w <= 0 || hgt <= 0) return Usage();
  bool focus = false;
  std::wstring title = L"probe colour";
  int seconds = 600;
  for (size_t i = 7; i < a.size(); ++i) {
    if (a[i] == L"--focus") focus = true;
    else if (a[i] == L"--title" && i + 1 < a.size()) title = a[++i];
    else if (a[i] == L"--seconds" && i + 1 < a.size()) seconds = _wtoi(a[++i].c_str());
    else return Usage();
  }
  WNDCLASSW wc{};
  wc.lpfnWndProc = ColorProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = CreateSolidBrush(*color);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"ProbeColorWindow";
  RegisterClassW(&wc);
  // A tool window keeps the pane off the taskbar; NOACTIVATE keeps the focus where the test put it.
  DWORD ex = WS_EX_TOOLWINDOW | (topmost ? WS_EX_TOPMOST : 0) | (focus ? 0 : WS_EX_NOACTIVATE);
  HWND h = CreateWindowExW(ex, wc.lpszClassName, title.c_str(), WS_POPUP, x, y, w, hgt, nullptr, nullptr,
                           wc.hInstance, nullptr);
  if (!h) return 1;
  ShowWindow(h, focus ? SW_SHOW : SW_SHOWNOACTIVATE);
  if (focus) SetForegroundWindow(h);
  UpdateWindow(h);
  return RunWindow(h, seconds);
}

HBITMAP g_image = nullptr;

LRESULT CALLBACK ImageProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, g_image);
      RECT r;
      GetClientRect(h, &r);
      BitBlt(dc, 0, 0, r.right, r.bottom, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

int ImageWindow(const std::vector<std::wstring>& a) {
  if (a.size() < 5) return Usage();
  const int x = _wtoi(a[2].c_str()), y = _wtoi(a[3].c_str());
  int seconds = 600;
  bool managed = false;
  for (size_t i = 5; i < a.size(); ++i) {
    if (a[i] == L"--seconds" && i + 1 < a.size()) seconds = _wtoi(a[++i].c_str());
    else if (a[i] == L"--managed") managed = true;
    else return Usage();
  }
  g_image = static_cast<HBITMAP>(LoadImageW(nullptr, a[4].c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  BITMAP bm{};
  if (!g_image || !GetObjectW(g_image, sizeof bm, &bm)) { Out(L"error=" + Num(GetLastError())); return 1; }
  WNDCLASSW wc{};
  wc.lpfnWndProc = ImageProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"ProbeImageWindow";
  RegisterClassW(&wc);
  const DWORD ex = WS_EX_NOACTIVATE | (managed ? WS_EX_APPWINDOW : WS_EX_TOOLWINDOW);
  HWND h = CreateWindowExW(ex, wc.lpszClassName, L"probe image", WS_POPUP, x, y,
                           bm.bmWidth, bm.bmHeight, nullptr, nullptr, wc.hInstance, nullptr);
  if (!h) return 1;
  ShowWindow(h, SW_SHOWNOACTIVATE);
  UpdateWindow(h);
  return RunWindow(h, seconds);
}

int FocusWindow(const std::vector<std::wstring>& a) {
  int x = 100, y = 100, w = 400, hgt = 300;
  if (a.size() >= 6) {
    x = _wtoi(a[2].c_str()); y = _wtoi(a[3].c_str()); w = _wtoi(a[4].c_str()); hgt = _wtoi(a[5].c_str());
  }
  WNDCLASSW wc{};
  wc.lpfnWndProc = FocusProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"ProbeFocusWindow";
  RegisterClassW(&wc);
  HWND h = CreateWindowExW(0, wc.lpszClassName, L"probe focus", WS_OVERLAPPEDWINDOW, x, y, w, hgt, nullptr,
                           nullptr, wc.hInstance, nullptr);
  if (!h) return 1;
  ShowWindow(h, SW_SHOW);
  SetForegroundWindow(h);
  return RunWindow(h, 600);
}

// --- message boxes, resizing, held files ---------------------------------------------------------

std::wstring Escaped(const std::wstring& s) {
  std::wstring out;
  for (wchar_t c : s) {
    switch (c) {
      case L'\r': out += L"\\r"; break;
      case L'\n': out += L"\\n"; break;
      case L'\t': out += L"\\t"; break;
      case L'\\': out += L"\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

int MessageBoxText(const std::wstring& title, DWORD limit) {
  const DWORD start = GetTickCount();
  std::optional<HWND> box;
  for (;;) {
    for (HWND h : TopLevelWindows())
      if (ClassOf(h) == L"#32770" && TitleOf(h) == title && IsWindowVisible(h)) { box = h; break; }
    if (box) break;
    if (GetTickCount() - start >= limit) { Out(L"found=0"); return 1; }
    Sleep(50);
  }
  Describe(*box);
  // The message is the static control with the id 0xFFFF; the icon, when there is one, has its own.
  std::wstring text, buttons;
  for (HWND c = GetWindow(*box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    const std::wstring cls = ClassOf(c);
    if (_wcsicmp(cls.c_str(), L"Static") == 0 && GetDlgCtrlID(c) == 0xFFFF) text = TextOf(c);
    if (_wcsicmp(cls.c_str(), L"Button") == 0) buttons += (buttons.empty() ? L"" : L"|") + TextOf(c);
  }
  Out(L"text=" + Escaped(text));
  Out(L"buttons=" + buttons);
  return 0;
}

int WatchRect(const std::vector<std::wstring>& a) {
  if (a.size() < 4) return Usage();
  const DWORD limit = static_cast<DWORD>(_wtoi(a[3].c_str()));
  int key = 0;
  for (size_t i = 4; i < a.size(); ++i) {
    if (a[i] == L"--key" && i + 1 < a.size()) key = _wtoi(a[++i].c_str());
    else return Usage();
  }
  const auto h = Find(a[2], L"", false);
  if (!h) { Out(L"found=0"); return 1; }
  RECT before{};
  GetWindowRect(*h, &before);
  LARGE_INTEGER freq, t0, now;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&t0);
  if (key) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = static_cast<WORD>(key);
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
  }
  Out(L"before=" + RectText(before));
  for (;;) {
    RECT r{};
    QueryPerformanceCounter(&now);
    const long long ms = (now.QuadPart - t0.QuadPart) * 1000 / freq.QuadPart;
    if (!GetWindowRect(*h, &r)) { Out(L"changed=0"); return 1; }
    if (!EqualRect(&r, &before)) {
      Out(L"changed=1");
      Out(L"rect=" + RectText(r));
      Out(L"ms=" + Num(ms));
      return 0;
    }
    if (ms >= limit) { Out(L"changed=0"); return 1; }
    Sleep(1);
  }
}

int HoldFile(const std::vector<std::wstring>& a) {
  if (a.size() < 3) return Usage();
  int seconds = 600;
  for (size_t i = 3; i < a.size(); ++i) {
    if (a[i] == L"--seconds" && i + 1 < a.size()) seconds = _wtoi(a[++i].c_str());
    else return Usage();
  }
  HANDLE f = CreateFileW(a[2].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) { Out(L"error=" + Num(GetLastError())); return 1; }
  Out(L"ready=1");
  Sleep(static_cast<DWORD>(seconds) * 1000);
  CloseHandle(f);
  return 0;
}

// --- driving the menu, timing what the screen shows ---------------------------------------------

DWORD WindowPid(HWND h) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  return pid;
}

std::optional<HWND> OpenMenuOf(DWORD pid) {
  for (HWND h : TopLevelWindows())
    if (ClassOf(h) == L"#32768" && IsWindowVisible(h) && WindowPid(h) == pid) return h;
  return std::nullopt;
}

void PostKey(HWND h, WPARAM vk) {
  PostMessageW(h, WM_KEYDOWN, vk, 1);
  PostMessageW(h, WM_KEYUP, vk, 0xC0000001);
}

// Opens the menu and chooses ITEM (0: none). Returns the time from the request to the menu being gone,
// or -1 when it did not open or did not close in time.
long long MenuCommand(HWND target, int item, DWORD limit) {
  const DWORD pid = WindowPid(target);
  RECT r{};
  GetWindowRect(target, &r);
  const DWORD start = GetTickCount();
  if (!PostMessageW(target, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target), MAKELPARAM(r.left, r.bottom + 4)))
    return -1;
  std::optional<HWND> menu;
  while (!(menu = OpenMenuOf(pid))) {
    if (GetTickCount() - start >= limit || !IsWindow(target)) return -1;
    Sleep(5);
  }
  for (int i = 0; i < item; ++i) PostKey(*menu, VK_DOWN);
  PostKey(*menu, item > 0 ? VK_RETURN : VK_ESCAPE);
  while (OpenMenuOf(pid)) {
    if (GetTickCount() - start >= limit) return -1;
    Sleep(5);
  }
  return static_cast<long long>(GetTickCount() - start);
}

int MenuCommandCmd(const std::vector<std::wstring>& a) {
  if (a.size() < 4) return Usage();
  const DWORD limit = a.size() > 4 ? static_cast<DWORD>(_wtoi(a[4].c_str())) : 20000;
  const auto h = Find(a[2], L"", true);
  if (!h) { Out(L"found=0"); return 1; }
  const int item = _wtoi(a[3].c_str());
  const long long ms = MenuCommand(*h, item, limit);
  if (ms < 0) { Out(L"chosen=0"); return 1; }
  Out(L"chosen=" + Num(item));
  Out(L"ms=" + Num(ms));
  return 0;
}

int MenuLoop(const std::vector<std::wstring>& a) {
  if (a.size() < 5) return Usage();
  const DWORD seconds = static_cast<DWORD>(_wtoi(a[3].c_str()));
  std::vector<int> items;
  for (size_t i = 4; i < a.size(); ++i) items.push_back(_wtoi(a[i].c_str()));
  const DWORD start = GetTickCount();
  long long commands = 0, failed = 0;
  for (size_t n = 0; GetTickCount() - start < seconds * 1000; ++n) {
    const auto h = Find(a[2], L"", true);
    if (!h) break;
    const int item = items[n % items.size()];
    const long long ms = MenuCommand(*h, item, 5000);
    if (ms < 0) {
      ++failed;
      Out(L"failed=" + Num(item));
    } else {
      ++commands;
      Out(L"chosen=" + Num(item) + L" ms=" + Num(ms));
    }
  }
  Out(L"commands=" + Num(commands));
  Out(L"failed=" + Num(failed));
  return 0;
}

// A checksum of the window's pixels as the screen shows them. The screen DC, the memory DC and the
// bitmap are made once and kept (a new bitmap only when the window's size changes): made afresh for
// every grab, a long run at 100 grabs a second exhausted Wine's GDI objects and the grabs failed.
class ScreenGrabber {
 public:
  ScreenGrabber() : screen_(GetDC(nullptr)), mem_(CreateCompatibleDC(screen_)) {}
  ~ScreenGrabber() {
    if (bmp_) {
      SelectObject(mem_, old_);
      DeleteObject(bmp_);
    }
    DeleteDC(mem_);
    ReleaseDC(nullptr, screen_);
  }
  ScreenGrabber(const ScreenGrabber&) = delete;
  ScreenGrabber& operator=(const ScreenGrabber&) = delete;

  // nullopt when the window is gone or the grab failed.
  std::optional<uint64_t> Hash(HWND h) {
    RECT r{};
    if (!GetWindowRect(h, &r)) return std::nullopt;
    const int w = r.right - r.left, hgt = r.bottom - r.top;
    if (w <= 0 || hgt <= 0) return 0;
    if (w != w_ || hgt != h_) {
      if (bmp_) {
        SelectObject(mem_, old_);
        DeleteObject(bmp_);
        bmp_ = nullptr;
      }
      BITMAPINFO bi{};
      bi.bmiHeader.biSize = sizeof bi.bmiHeader;
      bi.bmiHeader.biWidth = w;
      bi.bmiHeader.biHeight = -hgt;
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 32;
      bi.bmiHeader.biCompression = BI_RGB;
      bmp_ = CreateDIBSection(screen_, &bi, DIB_RGB_COLORS, &bits_, nullptr, 0);
      if (!bmp_) { w_ = h_ = 0; return std::nullopt; }
      old_ = SelectObject(mem_, bmp_);
      w_ = w;
      h_ = hgt;
    }
    if (!BitBlt(mem_, 0, 0, w, hgt, screen_, r.left, r.top, SRCCOPY)) return std::nullopt;
    GdiFlush();
    uint64_t hash = 1469598103934665603ull ^ (static_cast<uint64_t>(w) << 32 | static_cast<uint32_t>(hgt));
    hash ^= static_cast<uint64_t>(static_cast<uint32_t>(r.left)) << 16 ^ static_cast<uint32_t>(r.top);
    const auto* p = static_cast<const uint32_t*>(bits_);
    for (size_t i = 0, n = static_cast<size_t>(w) * hgt; i < n; ++i) hash = (hash ^ (p[i] & 0xFFFFFF)) * 1099511628211ull;
    return hash;
  }

 private:
  HDC screen_;
  HDC mem_;
  HBITMAP bmp_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
  int w_ = 0, h_ = 0;
};

int Gaps(const std::vector<std::wstring>& a) {
  if (a.size() < 4) return Usage();
  const double seconds = _wtof(a[3].c_str());
  DWORD every = 10;
  for (size_t i = 4; i < a.size(); ++i) {
    if (a[i] == L"--every" && i + 1 < a.size()) every = static_cast<DWORD>(_wtoi(a[++i].c_str()));
    else return Usage();
  }
  const auto h = Find(a[2], L"", true);
  if (!h) { Out(L"found=0"); return 1; }
  LARGE_INTEGER freq, t0, now;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&t0);
  auto elapsed_ms = [&] {
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - t0.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
  };
  ScreenGrabber grabber;
  RECT rect_start{};
  GetWindowRect(*h, &rect_start);
  std::optional<uint64_t> last = grabber.Hash(*h);
  double last_change = -1, max_gap = 0, max_gap_end = 0, sum_gap = 0;
  long long changes = 0, gaps = 0, over = 0, failed = 0;
  bool lost = false;
  // A change is seen at the end of a grab but may have come at any time since the grab before it: a
  // probe that was itself held up (by the Wine server or a busy core) sees it late. Each long gap is
  // listed with that blind time, so that a late look is told from a late clock.
  constexpr long long kLongGapsListed = 20;
  struct LongGap { double from, to, blind; };
  std::vector<LongGap> long_gaps;
  double previous_grab = elapsed_ms(), blind_max = 0;
  while (elapsed_ms() < seconds * 1000) {
    Sleep(every);
    if (!IsWindow(*h)) { lost = true; break; }
    const auto hash = grabber.Hash(*h);
    const double t = elapsed_ms();
    const double blind = t - previous_grab;
    previous_grab = t;
    blind_max = std::max(blind_max, blind);
    if (!hash) { ++failed; continue; }
    if (hash == last) continue;
    last = hash;
    ++changes;
    if (last_change >= 0) {
      const double gap = t - last_change;
      if (gap > max_gap) { max_gap = gap; max_gap_end = t; }
      sum_gap += gap;
      ++gaps;
      if (gap > 1100.0 && ++over <= kLongGapsListed) long_gaps.push_back({last_change, t, blind});
    }
    last_change = t;
  }
  // The time since the last change counts as a gap too: a clock that stopped for good has one.
  const double tail = last_change >= 0 ? elapsed_ms() - last_change : elapsed_ms();
  if (tail > max_gap) { max_gap = tail; max_gap_end = elapsed_ms(); }
  if (tail > 1100.0) ++over;
  Out(L"changes=" + Num(changes));
  Out(L"gap_max_ms=" + Num(static_cast<long long>(max_gap)));
  Out(L"gap_max_end_ms=" + Num(static_cast<long long>(max_gap_end)));
  Out(L"gap_mean_ms=" + Num(gaps ? static_cast<long long>(sum_gap / static_cast<double>(gaps)) : 0));
  Out(L"over_1100=" + Num(over));
  Out(L"lost=" + Num(lost));
  Out(L"failed_grabs=" + Num(failed));
  Out(L"blind_max_ms=" + Num(static_cast<long long>(blind_max)));
  for (const auto& g : long_gaps)
    Out(L"long_gap=" + Num(static_cast<long long>(g.from)) + L" " + Num(static_cast<long long>(g.to)) + L" " +
        Num(static_cast<long long>(g.blind)));
  // Where the system placed the window at the start and at the end: a long gap with a rectangle that
  // never moved while the window was dragged or resized says the grab looked at the wrong place.
  RECT rect_end{};
  GetWindowRect(*h, &rect_end);
  Out(L"rect_start=" + RectText(rect_start));
  Out(L"rect_end=" + RectText(rect_end));
  return 0;
}

// How far the shown time's changes lie into the system clock's second: a clock that follows the
// system's seconds changes a few milliseconds after each boundary; one that shows a corrected time
// changes the correction's fraction of a second later.
int Phase(const std::vector<std::wstring>& a) {
  if (a.size() < 4) return Usage();
  const double seconds = _wtof(a[3].c_str());
  const auto h = Find(a[2], L"", true);
  if (!h) { Out(L"found=0"); return 1; }
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
  ScreenGrabber grabber;
  std::optional<uint64_t> last = grabber.Hash(*h);
  std::vector<long long> phases;
  while (GetTickCount64() < end && IsWindow(*h)) {
    Sleep(1);
    const auto hash = grabber.Hash(*h);
    if (!hash || hash == last) continue;
    last = hash;
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    const auto ticks = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    phases.push_back(static_cast<long long>(ticks % 10'000'000ULL / 10'000ULL));
  }
  std::sort(phases.begin(), phases.end());
  Out(L"changes=" + Num(static_cast<long long>(phases.size())));
  if (phases.empty()) return 0;
  Out(L"phase_median_ms=" + Num(phases[phases.size() / 2]));
  Out(L"phase_min_ms=" + Num(phases.front()));
  Out(L"phase_max_ms=" + Num(phases.back()));
  return 0;
}

// --- reading commands ----------------------------------------------------------------------------

void Walk(HWND parent, int depth, int& index) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    const auto len = TextLengthOf(c);
    Out(L"index=" + Num(index) + L" depth=" + Num(depth) + L" hwnd=" + Hwnd(c) + L" class=" + ClassOf(c) +
        L" visible=" + Num(IsWindowVisible(c) != 0) + L" len=" +
        (len ? Num(static_cast<long long>(*len)) : std::wstring(L"?")) + L" text=" + OneLine(TextOf(c)));
    ++index;
    Walk(c, depth + 1, index);
  }
}

int Run(const std::vector<std::wstring>& a) {
  if (a.size() < 2) return Usage();
  const std::wstring& cmd = a[1];
  auto arg = [&](size_t i) { return i < a.size() ? a[i] : std::wstring(); };

  if (cmd == L"find" && a.size() >= 3) {
    const auto h = Find(a[2], arg(3), false);
    if (!h) { Out(L"found=0"); return 1; }
    Describe(*h);
    return 0;
  }
  if (cmd == L"wait" && a.size() >= 4) {
    const DWORD limit = static_cast<DWORD>(_wtoi(a[3].c_str()));
    const DWORD start = GetTickCount();
    for (;;) {
      if (const auto h = Find(a[2], arg(4), true)) { Describe(*h); return 0; }
      if (GetTickCount() - start >= limit) { Out(L"found=0"); return 1; }
      Sleep(50);
    }
  }
  if (cmd == L"gone" && a.size() >= 4) {
    const DWORD limit = static_cast<DWORD>(_wtoi(a[3].c_str()));
    const DWORD start = GetTickCount();
    while (Find(a[2], L"", false)) {
      if (GetTickCount() - start >= limit) { Out(L"gone=0"); return 1; }
      Sleep(50);
    }
    Out(L"gone=1");
    return 0;
  }
  if (cmd == L"tree" && a.size() >= 3) {
    const auto h = Find(a[2], arg(3), false);
    if (!h) { Out(L"found=0"); return 1; }
    int index = 0;
    Walk(*h, 0, index);
    return 0;
  }
  if (cmd == L"pixel" && a.size() >= 4) {
    HWND desktop = GetDesktopWindow();
    HDC dc = GetWindowDC(desktop);
    const COLORREF c = GetPixel(dc, _wtoi(a[2].c_str()), _wtoi(a[3].c_str()));
    ReleaseDC(desktop, dc);
    if (c == CLR_INVALID) { Out(L"pixel=invalid"); return 1; }
    Out(L"pixel=" + Hex(c));
    return 0;
  }
  if (cmd == L"at" && a.size() >= 4) {
    HWND h = WindowFromPoint(POINT{_wtoi(a[2].c_str()), _wtoi(a[3].c_str())});
    if (!h) { Out(L"hwnd=" + Hwnd(nullptr)); return 1; }
    HWND root = GetAncestor(h, GA_ROOT);
    Out(L"hwnd=" + Hwnd(h));
    Out(L"class=" + ClassOf(h));
    Out(L"root=" + Hwnd(root));
    Out(L"root_class=" + ClassOf(root));
    Out(L"title=" + OneLine(TitleOf(root)));
    return 0;
  }
  if (cmd == L"zorder") {
    const bool visible_only = arg(2) == L"--visible";
    for (HWND h : TopLevelWindows()) {
      if (visible_only && !IsWindowVisible(h)) continue;
      RECT r{};
      GetWindowRect(h, &r);
      const auto ex = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_EXSTYLE));
      Out(L"hwnd=" + Hwnd(h) + L" class=" + ClassOf(h) + L" exstyle=" + Hex(ex) + L" topmost=" +
          Num((ex & WS_EX_TOPMOST) != 0) + L" visible=" + Num(IsWindowVisible(h) != 0) + L" rect=" +
          Num(r.left) + L"," + Num(r.top) + L"," + Num(r.right) + L"," + Num(r.bottom) + L" title=" +
          OneLine(TitleOf(h)));
    }
    return 0;
  }
  if (cmd == L"move" && a.size() >= 5) {
    const auto h = Find(a[2], L"", false);
    if (!h) { Out(L"found=0"); return 1; }
    // As another program may: the window is moved without being asked, keeping its size.
    if (!SetWindowPos(*h, nullptr, _wtoi(a[3].c_str()), _wtoi(a[4].c_str()), 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
      Out(L"moved=0");
      return 1;
    }
    RECT r{};
    GetWindowRect(*h, &r);
    Out(L"rect=" + RectText(r));
    return 0;
  }
  if (cmd == L"close" && a.size() >= 3) {
    int n = 0;
    for (HWND h : TopLevelWindows())
      if (ClassOf(h) == a[2] && PostMessageW(h, WM_CLOSE, 0, 0)) ++n;
    Out(L"closed=" + Num(n));
    return n ? 0 : 1;
  }
  if (cmd == L"foreground") {
    HWND h = GetForegroundWindow();
    Out(L"hwnd=" + Hwnd(h));
    Out(L"class=" + (h ? ClassOf(h) : std::wstring()));
    Out(L"title=" + (h ? OneLine(TitleOf(h)) : std::wstring()));
    return h ? 0 : 1;
  }
  if (cmd == L"menu") {
    const auto h = Find(L"#32768", L"", true);
    if (!h) { Out(L"found=0"); return 1; }
    Describe(*h);
    DWORD_PTR menu = 0;
    SendMessageTimeoutW(*h, 0x01E1 /* MN_GETHMENU */, 0, 0, SMTO_ABORTIFHUNG, 1000, &menu);
    HMENU m = reinterpret_cast<HMENU>(menu);
    const int n = m ? GetMenuItemCount(m) : -1;
    if (n < 0) {  // Wine keeps a menu's items in its own process
      Out(L"count=unreadable");
      return 0;
    }
    Out(L"count=" + Num(n));
    for (int i = 0; i < n; ++i) {
      wchar_t text[256] = {};
      MENUITEMINFOW mi{};
      mi.cbSize = sizeof mi;
      mi.fMask = MIIM_STATE | MIIM_FTYPE | MIIM_STRING;
      mi.dwTypeData = text;
      mi.cch = 256;
      GetMenuItemInfoW(m, static_cast<UINT>(i), TRUE, &mi);
      Out(L"item=" + Num(i) + L" checked=" + Num((mi.fState & MFS_CHECKED) != 0) + L" separator=" +
          Num((mi.fType & MFT_SEPARATOR) != 0) + L" text=" + OneLine(text));
    }
    return 0;
  }
  if (cmd == L"msgbox" && a.size() >= 4) return MessageBoxText(a[2], static_cast<DWORD>(_wtoi(a[3].c_str())));
  if (cmd == L"watch") return WatchRect(a);
  if (cmd == L"hold") return HoldFile(a);
  if (cmd == L"menu-command") return MenuCommandCmd(a);
  if (cmd == L"menu-loop") return MenuLoop(a);
  if (cmd == L"gaps") return Gaps(a);
  if (cmd == L"phase") return Phase(a);
  if (cmd == L"screen-text") return ScreenTextCommand(std::vector<std::wstring>(a.begin() + 1, a.end()), Out);
  if (cmd == L"text" && a.size() >= 3) {
    const auto h = Find(a[2], L"", true);
    if (!h) { Out(L"found=0"); return 1; }
    Out(L"found=1");
    Out(L"text=" + Escaped(TextOf(*h)));
    return 0;
  }
  if (cmd == L"topmost-window") return ColorWindow(a, true);
  if (cmd == L"color-window") return ColorWindow(a, false);
  if (cmd == L"image-window") return ImageWindow(a);
  if (cmd == L"focus-window") return FocusWindow(a);
  if (cmd == L"focus-state") {
    HWND h = FindWindowW(L"ProbeFocusWindow", nullptr);
    DWORD_PTR state = 0;
    if (!h || !SendMessageTimeoutW(h, kFocusQuery, 0, 0, SMTO_ABORTIFHUNG, 2000, &state)) {
      Out(L"found=0");
      return 1;
    }
    Out(L"foreground=" + Num(static_cast<long long>(state & 1)));
    Out(L"lost=" + Num(static_cast<long long>(state >> 1)));
    return 0;
  }
  return Usage();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> args(argv, argv + argc);
  return Run(args);
}

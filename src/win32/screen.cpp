#include "win32/screen.h"

#include "win32/handles.h"
#include "win32/wide_text.h"

namespace clk::win32 {

Color Win32Screen::Pixel(Point p) {
  const HWND desktop = ::GetDesktopWindow();
  window_dc dc(desktop, ::GetWindowDC(desktop));
  if (!dc) return kInvalidColor;
  return ::GetPixel(dc.get(), p.x, p.y);
}

Size Win32Screen::PrimarySize() { return {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)}; }

Rect Win32Screen::VirtualScreen() {
  const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
  return {x, y, x + ::GetSystemMetrics(SM_CXVIRTUALSCREEN), y + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

bool Win32Screen::OnAnyMonitor(const Rect& r) {
  const RECT rc{r.left, r.top, r.right, r.bottom};
  return ::MonitorFromRect(&rc, MONITOR_DEFAULTTONULL) != nullptr;
}

std::optional<std::u16string> Win32Screen::ClassNameAt(Point p) {
  const HWND hwnd = ::WindowFromPoint(POINT{p.x, p.y});
  if (!hwnd) return std::nullopt;
  wchar_t name[255];
  const int n = ::GetClassNameW(hwnd, name, 255);
  return U16(name, n > 0 ? static_cast<std::size_t>(n) : 0);
}

int Win32Screen::SystemDpi() {
  window_dc screen(nullptr, ::GetDC(nullptr));
  const int dpi = screen ? ::GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
  return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

}  // namespace clk::win32

#include "win32/system_functions.h"

#include "win32/handles.h"

namespace clk::win32 {

namespace {

// The function NAME of a DLL that every process of ours has loaded already (user32, kernel32), or
// nullptr when this Windows has no such function.
template <typename Function>
Function LoadedFunction(const wchar_t* dll, const char* name) {
  const HMODULE module = ::GetModuleHandleW(dll);
  if (!module) return nullptr;
  // Through void*: GetProcAddress's FARPROC has no parameters, which GCC would warn about.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

}  // namespace

int WindowDpi(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  // A function-local static is initialised once, and safely when two threads get here first together.
  static const GetDpiForWindowFunction getDpiForWindow =
      LoadedFunction<GetDpiForWindowFunction>(L"user32.dll", "GetDpiForWindow");
  if (getDpiForWindow) return static_cast<int>(getDpiForWindow(window));
  const window_dc screen(nullptr, ::GetDC(nullptr));
  return screen ? ::GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
}

FILETIME PreciseSystemTimeAsFileTime() {
  using GetSystemTimeFunction = void(WINAPI*)(LPFILETIME);
  static const GetSystemTimeFunction getTime = [] {
    const auto precise = LoadedFunction<GetSystemTimeFunction>(L"kernel32.dll", "GetSystemTimePreciseAsFileTime");
    return precise ? precise : &::GetSystemTimeAsFileTime;
  }();
  FILETIME now;
  getTime(&now);
  return now;
}

long long PreciseNow100ns() {
  const FILETIME ft = PreciseSystemTimeAsFileTime();
  return static_cast<long long>((static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

}  // namespace clk::win32

#include "win32/system_functions.h"

#include <atomic>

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

std::atomic<const SystemFunctions*> handedIn{nullptr};

}  // namespace

SystemFunctions LookUpSystemFunctions() {
  SystemFunctions f;
  f.getDpiForWindow = LoadedFunction<decltype(f.getDpiForWindow)>(L"user32.dll", "GetDpiForWindow");
  f.readPreciseSystemTime =
      LoadedFunction<decltype(f.readPreciseSystemTime)>(L"kernel32.dll", "GetSystemTimePreciseAsFileTime");
  DWORD adjustment = 0, increment = 0;
  BOOL adjustmentDisabled = FALSE;
  if (::GetSystemTimeAdjustment(&adjustment, &increment, &adjustmentDisabled) && increment > 0)
    f.systemTimeStep = increment;
  return f;
}

const SystemFunctions& ActiveSystemFunctions() {
  if (const SystemFunctions* functions = handedIn.load()) return *functions;
  // A function-local static is initialised once, and safely when two threads get here first together.
  static const SystemFunctions lookedUp = LookUpSystemFunctions();
  return lookedUp;
}

void UseSystemFunctions(const SystemFunctions& functions) {
  static SystemFunctions kept;
  kept = functions;
  handedIn.store(&kept);
}

int WindowDpi(HWND window) {
  if (const auto getDpiForWindow = ActiveSystemFunctions().getDpiForWindow)
    return static_cast<int>(getDpiForWindow(window));
  const window_dc screen(nullptr, ::GetDC(nullptr));
  return screen ? ::GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
}

long long PreciseNow100ns() {
  const SystemFunctions& f = ActiveSystemFunctions();
  FILETIME now;
  (f.readPreciseSystemTime ? f.readPreciseSystemTime : f.readSystemTime)(&now);
  return static_cast<long long>((static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

std::int64_t PcClockStep100ns() {
  const SystemFunctions& f = ActiveSystemFunctions();
  return f.readPreciseSystemTime ? 0 : f.systemTimeStep;
}

}  // namespace clk::win32

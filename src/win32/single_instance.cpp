#include "win32/single_instance.h"

#include <algorithm>

namespace clk::win32 {

UINT ComeIntoViewMessage() {
  static const UINT message = ::RegisterWindowMessageW(kComeIntoViewMessageName);
  return message;
}

std::optional<SingleInstance> SingleInstance::Claim(const wchar_t* mutexName) {
  unique_handle mutex(::CreateMutexW(nullptr, FALSE, mutexName));
  const DWORD error = ::GetLastError();
  // A mutex that exists already answers with a handle and ERROR_ALREADY_EXISTS; one made by a clock
  // running with other rights (say, as administrator) cannot be opened at all.
  if ((mutex && error == ERROR_ALREADY_EXISTS) || (!mutex && error == ERROR_ACCESS_DENIED)) return std::nullopt;
  return SingleInstance(std::move(mutex));
}

bool BringRunningClockIntoView(const wchar_t* windowClass, DWORD timeoutMs) {
  const UINT message = ComeIntoViewMessage();
  if (!message) return false;
  const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
  for (;;) {
    for (HWND window = ::FindWindowExW(nullptr, nullptr, windowClass, nullptr); window;
         window = ::FindWindowExW(nullptr, window, windowClass, nullptr)) {
      const ULONGLONG now = ::GetTickCount64();
      if (now >= deadline) return false;
      // A hung window costs at most the time that is left, never the second start's promptness.
      DWORD_PTR answer = 0;
      const UINT waitMs = static_cast<UINT>(std::max<ULONGLONG>(deadline - now, 1));
      if (::SendMessageTimeoutW(window, message, 0, 0, SMTO_ABORTIFHUNG | SMTO_NORMAL, waitMs, &answer) &&
          static_cast<LRESULT>(answer) == kComeIntoViewAnswer)
        return true;
    }
    if (::GetTickCount64() >= deadline) return false;
    ::Sleep(20);  // the running clock has not made its window yet
  }
}

}  // namespace clk::win32

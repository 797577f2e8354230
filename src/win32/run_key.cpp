#include "win32/run_key.h"

#include <vector>

#include "core/ui/error.h"
#include "win32/handles.h"
#include "win32/system_error.h"
#include "win32/wide_text.h"

namespace clk::win32 {

namespace {

inline void CloseRegistryKey(HKEY key) { ::RegCloseKey(key); }
using unique_hkey = unique_any<HKEY, CloseRegistryKey>;

[[noreturn]] void ThrowSystemError(LSTATUS status) { throw Error(SystemErrorText(static_cast<DWORD>(status))); }

}  // namespace

std::u16string RunKeyEntry::ProgramPath() {
  // Paths longer than MAX_PATH are cut to the buffer's size without an error code on older
  // systems: grow until the answer is shorter than the buffer.
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) throw Error(SystemErrorText(::GetLastError()));
    if (n < path.size()) return U16(path.data(), n);
    if (path.size() >= 32768) throw Error(SystemErrorText(ERROR_INSUFFICIENT_BUFFER));
    path.resize(path.size() * 2);
  }
}

std::optional<std::u16string> RunKeyEntry::ReadCommand() {
  unique_hkey key;
  HKEY opened = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKeyPath, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
    return std::nullopt;
  key.reset(opened);
  // The value may have been written by hand or by another tool as an expandable string: asked for
  // as a plain string, the registry expands it. Asked for once to learn the size, and again if the
  // value grew in between.
  DWORD bytes = 0;
  constexpr DWORD kTypes = RRF_RT_REG_SZ;
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1);
    DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    const LSTATUS status = ::RegGetValueW(key.get(), nullptr, kRunValueName, kTypes, nullptr, text.data(), &size);
    if (status == ERROR_SUCCESS) return U16(text.data());
    if (status != ERROR_MORE_DATA) return std::nullopt;
    bytes = size;
  }
  return std::nullopt;
}

void RunKeyEntry::WriteCommand(std::u16string_view command) {
  HKEY opened = nullptr;
  // The Run key exists on every Windows; it is made when missing all the same (a fresh profile).
  if (const LSTATUS s = ::RegCreateKeyExW(HKEY_CURRENT_USER, kRunKeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                          &opened, nullptr);
      s != ERROR_SUCCESS)
    ThrowSystemError(s);
  const unique_hkey key(opened);
  const std::u16string text(command);
  const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(char16_t));
  if (const LSTATUS s = setValue_(key.get(), kRunValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                  bytes);
      s != ERROR_SUCCESS)
    ThrowSystemError(s);
}

void RunKeyEntry::DeleteCommand() {
  HKEY opened = nullptr;
  const LSTATUS open = ::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKeyPath, 0, KEY_SET_VALUE, &opened);
  if (open == ERROR_FILE_NOT_FOUND) return;  // no Run key: no entry either
  if (open != ERROR_SUCCESS) ThrowSystemError(open);
  const unique_hkey key(opened);
  const LSTATUS s = deleteValue_(key.get(), kRunValueName);
  if (s != ERROR_SUCCESS && s != ERROR_FILE_NOT_FOUND) ThrowSystemError(s);
}

}  // namespace clk::win32

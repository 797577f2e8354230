// The clock's entry in the user's Run key (HKCU\Software\Microsoft\Windows\CurrentVersion\Run),
// which Windows reads at each log-on to start programs: the value "veltrano clock" holding the
// clock's own full path, quoted. Only the current user's hive is touched: no elevation, nothing
// under HKLM.
#pragma once
#include <windows.h>

#include <string>

#include "core/ports.h"

namespace clk::win32 {

inline constexpr wchar_t kRunKeyPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kRunValueName[] = L"veltrano clock";

class RunKeyEntry final : public StartWithWindowsPort {
 public:
  // The calls that change the value: the registry's own, or stand-ins that let a test make them
  // fail.
  using SetValueCall = LSTATUS(WINAPI*)(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD);
  using DeleteValueCall = LSTATUS(WINAPI*)(HKEY, LPCWSTR);

  explicit RunKeyEntry(SetValueCall setValue = ::RegSetValueExW, DeleteValueCall deleteValue = ::RegDeleteValueW)
      : setValue_(setValue), deleteValue_(deleteValue) {}

  std::u16string ProgramPath() override;
  std::optional<std::u16string> ReadCommand() override;
  void WriteCommand(std::u16string_view command) override;
  void DeleteCommand() override;

 private:
  SetValueCall setValue_;
  DeleteValueCall deleteValue_;
};

}  // namespace clk::win32

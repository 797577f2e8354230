// Web addresses handed to the user's browser through the shell.
#pragma once
#include <windows.h>

#include <string_view>

#include "core/ports.h"

namespace clk::win32 {

class ShellBrowser final : public BrowserPort {
 public:
  // The call that hands an address to the shell: ShellExecuteW, or a stand-in for tests.
  using ShellCall = void (*)(const wchar_t* url);
  explicit ShellBrowser(ShellCall open = ShellOpen) : open_(open) {}
  void Open(std::u16string_view url) override;
  static void ShellOpen(const wchar_t* url);

 private:
  ShellCall open_;
};

}  // namespace clk::win32

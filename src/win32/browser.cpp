#include "win32/browser.h"

#include <objbase.h>
#include <shellapi.h>

#include "win32/handles.h"
#include "win32/wide_text.h"

namespace clk::win32 {

void ShellBrowser::ShellOpen(const wchar_t* url) {
  ::ShellExecuteW(nullptr, nullptr, url, nullptr, nullptr, SW_SHOWNORMAL);
}

void ShellBrowser::Open(std::u16string_view url) {
  // Only web addresses are handed to the shell: never a path or another scheme.
  if (url.substr(0, 8) != u"https://" && url.substr(0, 7) != u"http://") return;
  // The shell may hand the address to COM objects, and asks its callers for an apartment-threaded
  // thread. A thread that is in another apartment already stays there; the call is made anyway.
  const com_apartment apartment(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  open_(Wide(url).c_str());
}

}  // namespace clk::win32

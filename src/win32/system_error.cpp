#include "win32/system_error.h"

#include <string>

#include "win32/handles.h"
#include "win32/wide_text.h"

namespace clk::win32 {

std::u16string SystemErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const unique_hlocal owned(buffer);
  std::u16string text;
  if (n) {
    text = U16(buffer, n);
  } else {  // a code the system has no words for: its number
    const std::string number = std::to_string(code);
    text = u"Error " + std::u16string(number.begin(), number.end());
  }
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ')) text.pop_back();
  return text;
}

}  // namespace clk::win32

// The system's own words for an error code.
#pragma once
#include <windows.h>

#include <string>

namespace clk::win32 {

// The system's text for an error code, without the trailing line break; "Error 1234" for a code
// the system has no text for.
std::u16string SystemErrorText(DWORD code);

}  // namespace clk::win32

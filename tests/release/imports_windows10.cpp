// A program that imports GetDpiForWindow (Windows 10 1607) the ordinary way, as clock.exe once did:
// the Windows 7 import check must reject it.
#include <windows.h>

int wmain() { return static_cast<int>(::GetDpiForWindow(::GetDesktopWindow())); }

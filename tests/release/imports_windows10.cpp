// A program that imports GetDpiForWindow (Windows 10 1607) the ordinary way, as clock.exe once did:
// the Windows 7 import check must reject it. The headers, set for Windows 7 like every program here,
// do not declare it, so it is declared as user32 exports it.
#include <windows.h>

extern "C" __declspec(dllimport) UINT WINAPI GetDpiForWindow(HWND hwnd);

int wmain() { return static_cast<int>(::GetDpiForWindow(::GetDesktopWindow())); }

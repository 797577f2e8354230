#include "win32/ports.h"

#include <commdlg.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "core/clock/names.h"
#include "core/ui/error.h"
#include "win32/net_time.h"
#include "win32/system_functions.h"

namespace clk::win32 {

// ---- clock and locale ----

LocalTime Win32Clock::Now() { return CorrectedLocalNow(Offset()); }

long long Win32Clock::PreciseNow() const { return CorrectedTime(PreciseNow100ns(), Offset()); }

Locale Win32Clock::CurrentLocale() {
  if (!locale_) {
    Locale l;
    wchar_t buf[80];
    // LOCALE_SABBREVDAYNAME1 is Monday; index 0 of the core's table is Sunday.
    for (int i = 0; i < 7; ++i) {
      const LCTYPE type = LOCALE_SABBREVDAYNAME1 + static_cast<LCTYPE>((i + 6) % 7);
      if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buf, 80) > 0) l.shortDayNames[i] = U16(buf);
    }
    if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STIME, buf, 80) > 0) l.timeSeparator = U16(buf);
    locale_ = l;
  }
  return *locale_;
}

// ---- text measurement ----

GdiMeasurer::GdiMeasurer() : dc_(::CreateCompatibleDC(nullptr)) {}

Size GdiMeasurer::Measure(const Font& font, std::u16string_view text) {
  select_object sel(dc_.get(), fonts_.Get(font));
  RECT r{0, 0, 0, 0};
  ::DrawTextW(dc_.get(), reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
  return {r.right - r.left, r.bottom - r.top};
}

// ---- screen ----

Color Win32Screen::Pixel(Point p) {
  const HWND desktop = ::GetDesktopWindow();
  window_dc dc(desktop, ::GetWindowDC(desktop));
  if (!dc) return kInvalidColor;
  return ::GetPixel(dc.get(), p.x, p.y);
}

Size Win32Screen::PrimarySize() { return {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)}; }

Rect Win32Screen::VirtualScreen() {
  const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
  return {x, y, x + ::GetSystemMetrics(SM_CXVIRTUALSCREEN), y + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

bool Win32Screen::OnAnyMonitor(const Rect& r) {
  const RECT rc{r.left, r.top, r.right, r.bottom};
  return ::MonitorFromRect(&rc, MONITOR_DEFAULTTONULL) != nullptr;
}

std::optional<std::u16string> Win32Screen::ClassNameAt(Point p) {
  const HWND hwnd = ::WindowFromPoint(POINT{p.x, p.y});
  if (!hwnd) return std::nullopt;
  wchar_t name[255];
  const int n = ::GetClassNameW(hwnd, name, 255);
  return U16(name, n > 0 ? static_cast<std::size_t>(n) : 0);
}

int Win32Screen::SystemDpi() {
  window_dc screen(nullptr, ::GetDC(nullptr));
  const int dpi = screen ? ::GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
  return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

// ---- files ----

std::u16string SystemErrorText(DWORD code) {
  wchar_t* buf = nullptr;
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::u16string text = n ? U16(buf, n) : u"Error " + std::u16string(1, u'?');
  if (buf) ::LocalFree(buf);
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ')) text.pop_back();
  return text;
}

namespace {
std::wstring Wide(std::u16string_view s) { return std::wstring(reinterpret_cast<const wchar_t*>(s.data()), s.size()); }
constexpr DWORD kMaxFileBytes = 16u << 20;
}  // namespace

std::u16string Win32Files::AppDataDir() {
  wchar_t path[MAX_PATH + 1] = {};  // 261 units
  if (::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return {};
  return U16(path);
}

void Win32Files::CreateDirectories(std::u16string_view path) {
  const std::wstring p = Wide(path);
  for (std::size_t i = 1; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == L'\\' || p[i] == L'/') {
      const std::wstring prefix = p.substr(0, i);
      if (prefix.empty() || prefix.back() == L':') continue;
      ::CreateDirectoryW(prefix.c_str(), nullptr);
    }
  }
}

bool Win32Files::FileExists(std::u16string_view path) {
  const DWORD a = ::GetFileAttributesW(Wide(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::vector<std::uint8_t>> Win32Files::ReadFile(std::u16string_view path) {
  unique_hfile file(::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return std::nullopt;
    throw Error(Format(u"Cannot open file \"%s\". %s", {path, SystemErrorText(err)}));
  }
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart > kMaxFileBytes)
    throw Error(Format(u"Cannot open file \"%s\". %s", {path, SystemErrorText(ERROR_FILE_TOO_LARGE)}));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.QuadPart));
  DWORD read = 0;
  if (!bytes.empty() && !::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr))
    throw Error(u"Stream read error");
  bytes.resize(read);
  return bytes;
}

std::u16string TemporaryPathFor(std::u16string_view target, DWORD processId) {
  const std::string id = std::to_string(processId);
  return std::u16string(target) + u"." + std::u16string(id.begin(), id.end()) + u".new";
}

namespace {

// Whether a process of this id runs now. One that exists but may not be opened counts as running.
bool ProcessRunning(DWORD processId) {
  const unique_handle process(::OpenProcess(SYNCHRONIZE, FALSE, processId));
  if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;
  return ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

}  // namespace

void RemoveAbandonedTemporaryFiles(std::u16string_view target) {
  const std::wstring wideTarget = Wide(target);
  const std::size_t slash = wideTarget.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : wideTarget.substr(0, slash + 1);
  const std::wstring prefix = wideTarget.substr(folder.size()) + L".";
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW((wideTarget + L".*.new").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::wstring id = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    if (id.empty() || id.size() > 10 || id.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
    const DWORD processId = static_cast<DWORD>(std::wcstoul(id.c_str(), nullptr, 10));
    // A clock that ended in the middle of its save; one that still runs may be saving right now.
    if (processId != ::GetCurrentProcessId() && !ProcessRunning(processId)) ::DeleteFileW((folder + name).c_str());
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

void Win32Files::ReplaceFile(std::u16string_view path, const std::vector<std::uint8_t>& bytes,
                             std::u16string_view errorPattern, std::u16string_view shortWritePattern) {
  const std::wstring target = Wide(path);
  const std::wstring temp = Wide(TemporaryPathFor(path, ::GetCurrentProcessId()));
  // What a clock killed in the middle of a save left behind goes first (it may be what fills the
  // disk).
  RemoveAbandonedTemporaryFiles(path);
  const auto fail = [&](std::u16string_view pattern, DWORD err) {
    ::DeleteFileW(temp.c_str());
    throw Error(Format(pattern, {path, SystemErrorText(err)}));
  };
  // A read-only file stays as it is. Windows refuses to swap a file over it, but not every file
  // system does (Wine's does not), so the attribute is asked for here.
  if (const DWORD a = ::GetFileAttributesW(target.c_str()); a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY))
    throw Error(Format(errorPattern, {path, SystemErrorText(ERROR_ACCESS_DENIED)}));
  {
    unique_hfile file(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      const DWORD err = ::GetLastError();
      throw Error(Format(errorPattern, {path, SystemErrorText(err)}));
    }
    // A write that fails after the file was created, or that the disk takes only in part, is a
    // short write (the disk is full), reported in the caller's words for it.
    DWORD written = 0;
    ::SetLastError(ERROR_SUCCESS);
    if (!bytes.empty() &&
        (!write_(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
         written != bytes.size())) {
      const DWORD err = ::GetLastError();
      file.reset();
      fail(shortWritePattern, err ? err : ERROR_DISK_FULL);
    }
    if (!::FlushFileBuffers(file.get())) {
      const DWORD err = ::GetLastError();
      file.reset();
      fail(errorPattern, err);
    }
  }
  if (!::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    fail(errorPattern, ::GetLastError());
}

// ---- browser ----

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

// ---- dialogs ----

void Win32Dialogs::ShowMessage(std::u16string_view text) {
  // Before the clock is shown (an error at start-up) the box stands alone: a hidden owner would be
  // activated when the box closes.
  const HWND owner = owner_ && ::IsWindowVisible(owner_) ? owner_ : nullptr;
  ::MessageBoxW(owner, Wide(text).c_str(), WideName(kApplicationTitle), MB_OK);
}

bool Win32Dialogs::AskYesNo(std::u16string_view text) {
  const HWND owner = owner_ && ::IsWindowVisible(owner_) ? owner_ : nullptr;
  return ::MessageBoxW(owner, Wide(text).c_str(), WideName(kApplicationTitle), MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

std::optional<Color> Win32Dialogs::PickColor(Color initial) {
  CHOOSECOLORW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_;
  dialog.rgbResult = ToColorRef(initial);
  dialog.Flags = CC_RGBINIT;
  const bool accepted = RunColorDialog(customColors_, [&](COLORREF* customColors) {
    dialog.lpCustColors = customColors;
    return ::ChooseColorW(&dialog) != FALSE;
  });
  if (!accepted) return std::nullopt;
  return static_cast<Color>(dialog.rgbResult);
}

std::optional<Font> Win32Dialogs::PickFont(const Font& initial) {
  return RunFontDialog(initial, Win32Screen().SystemDpi(), [&](LOGFONTW& logFont, COLORREF& color) {
    CHOOSEFONTW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner_;
    dialog.lpLogFont = &logFont;
    dialog.rgbColors = color;
    dialog.Flags = CF_EFFECTS | CF_INITTOLOGFONTSTRUCT | CF_SCREENFONTS;
    if (!::ChooseFontW(&dialog)) return false;
    color = dialog.rgbColors;
    return true;
  });
}

}  // namespace clk::win32

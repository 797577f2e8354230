// The Win32 implementations of the core's ports that need no window of their own.
#pragma once
#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/ports.h"
#include "win32/gdi.h"

namespace clk::win32 {

// The PC's clock, corrected by the network time's offset while there is one.
class Win32Clock final : public ClockPort {
 public:
  using OffsetSource = std::function<std::optional<std::int64_t>()>;  // 100 ns ticks to add

  LocalTime Now() override;
  Locale CurrentLocale() override;
  void RefreshLocale() { locale_.reset(); }  // the user changed the regional settings
  // Set once, before the clock runs; read on any thread.
  void CorrectBy(OffsetSource offset) { offset_ = std::move(offset); }
  // 100 ns ticks since 1601 UTC, corrected: the time whose seconds the second pulse follows.
  long long PreciseNow() const;

 private:
  std::optional<std::int64_t> Offset() const { return offset_ ? offset_() : std::nullopt; }
  std::optional<Locale> locale_;
  OffsetSource offset_;
};

class GdiMeasurer final : public TextMeasurer {
 public:
  GdiMeasurer();
  Size Measure(const Font& font, std::u16string_view text) override;
  FontCache& Fonts() { return fonts_; }

 private:
  unique_hdc dc_;
  FontCache fonts_;
};

class Win32Screen final : public ScreenPort {
 public:
  Color Pixel(Point p) override;
  Size PrimarySize() override;
  Rect VirtualScreen() override;
  bool OnAnyMonitor(const Rect& r) override;
  std::optional<std::u16string> ClassNameAt(Point p) override;
  int SystemDpi() override;
};

class Win32Files final : public FilePort {
 public:
  // The call that writes a file's bytes: WriteFile, or a stand-in that lets a test fill the disk.
  using WriteCall = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
  explicit Win32Files(WriteCall write = ::WriteFile) : write_(write) {}

  std::u16string AppDataDir() override;
  void CreateDirectories(std::u16string_view path) override;
  bool FileExists(std::u16string_view path) override;
  std::optional<std::vector<std::uint8_t>> ReadFile(std::u16string_view path) override;
  void ReplaceFile(std::u16string_view path, const std::vector<std::uint8_t>& bytes,
                   std::u16string_view errorPattern, std::u16string_view shortWritePattern) override;

 private:
  WriteCall write_;
};

// Where a save writes the new file before swapping it in: beside the target, named after the
// process, so that two running clocks saving at the same moment never share it.
std::u16string TemporaryPathFor(std::u16string_view target, DWORD processId);
// Deletes the temporary files of `target` whose process no longer runs (a clock killed while saving).
void RemoveAbandonedTemporaryFiles(std::u16string_view target);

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

using CustomColors = std::array<COLORREF, 16>;

// Runs a colour dialog (`show` takes the custom colours to edit and answers whether the user
// accepted) over a scratch copy of `kept`: the custom colours edited in a dialog that was then
// cancelled do not survive it.
template <class ShowDialog>
bool RunColorDialog(CustomColors& kept, ShowDialog&& show) {
  CustomColors scratch = kept;
  if (!show(scratch.data())) return false;
  kept = scratch;
  return true;
}

// Runs a font dialog (`show` takes the LOGFONT and the colour to edit and answers whether the user
// accepted). The dialog turns heights into points at the system dpi (the screen DC's), so it is
// given the font at that dpi, and its answer is brought back to the dpi of `initial`'s monitor: the
// size in points is what the user sees and picks, whatever monitor the clock stands on.
template <class ShowDialog>
std::optional<Font> RunFontDialog(const Font& initial, int systemDpi, ShowDialog&& show) {
  Font shown = DefaultDialogFont(systemDpi);
  shown.Assign(initial);
  LOGFONTW logFont = ToLogFont(shown);
  COLORREF color = ToColorRef(initial.color);
  if (!show(logFont, color)) return std::nullopt;
  Font chosen = initial;
  chosen.Assign(FromLogFont(logFont, static_cast<Color>(color), systemDpi));
  // The dialog answers in RGB; a system colour the user left alone keeps its name.
  if (color == ToColorRef(initial.color)) chosen.color = initial.color;
  return chosen;
}

class Win32Dialogs final : public DialogPort {
 public:
  void SetOwner(HWND owner) { owner_ = owner; }
  void ShowMessage(std::u16string_view text) override;
  bool AskYesNo(std::u16string_view text) override;
  std::optional<Color> PickColor(Color initial) override;
  std::optional<Font> PickFont(const Font& initial) override;

 private:
  HWND owner_ = nullptr;
  CustomColors customColors_{};  // those of the last accepted dialog, kept for the run
};

// The system's text for an error code, without the trailing line break.
std::u16string SystemErrorText(DWORD code);

}  // namespace clk::win32

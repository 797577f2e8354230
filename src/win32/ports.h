// The Win32 implementations of the core's ports that need no window of their own.
#pragma once
#include <windows.h>

#include <optional>

#include "core/ports.h"
#include "win32/gdi.h"

namespace clk::win32 {

class Win32Clock final : public ClockPort {
 public:
  LocalTime Now() override;
  Locale CurrentLocale() override;
  void RefreshLocale() { locale_.reset(); }  // the user changed the regional settings

 private:
  std::optional<Locale> locale_;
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
};

class Win32Files final : public FilePort {
 public:
  std::u16string AppDataDir() override;
  void CreateDirectories(std::u16string_view path) override;
  bool FileExists(std::u16string_view path) override;
  std::optional<std::vector<std::uint8_t>> ReadFile(std::u16string_view path) override;
  void ReplaceFile(std::u16string_view path, const std::vector<std::uint8_t>& bytes,
                   std::u16string_view errorPattern) override;
};

class ShellBrowser final : public BrowserPort {
 public:
  void Open(std::u16string_view url) override;
};

class Win32Dialogs final : public DialogPort {
 public:
  void SetOwner(HWND owner) { owner_ = owner; }
  void ShowMessage(std::u16string_view text) override;
  bool AskYesNo(std::u16string_view text) override;
  std::optional<Color> PickColor(Color initial) override;
  std::optional<Font> PickFont(const Font& initial) override;

 private:
  HWND owner_ = nullptr;
  COLORREF customColors_[16] = {};  // kept for the run, like the colour dialog itself
};

// The system's text for an error code, without the trailing line break.
std::u16string SystemErrorText(DWORD code);

}  // namespace clk::win32

#include "win32/dialogs.h"

#include <commdlg.h>

#include "core/clock/names.h"
#include "win32/screen.h"
#include "win32/wide_text.h"

namespace clk::win32 {

void Win32Dialogs::ShowMessage(std::u16string_view text) {
  // Before the clock is shown (an error at start-up) the box stands alone: a hidden owner would be
  // activated when the box closes.
  const HWND owner = owner_ && ::IsWindowVisible(owner_) ? owner_ : nullptr;
  ::MessageBoxW(owner, Wide(text).c_str(), W(kApplicationTitle), MB_OK);
}

bool Win32Dialogs::AskYesNo(std::u16string_view text) {
  const HWND owner = owner_ && ::IsWindowVisible(owner_) ? owner_ : nullptr;
  return ::MessageBoxW(owner, Wide(text).c_str(), W(kApplicationTitle), MB_YESNO | MB_DEFBUTTON2) == IDYES;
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

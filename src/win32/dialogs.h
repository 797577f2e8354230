// Message boxes and the colour and font choosers.
#pragma once
#include <windows.h>

#include <array>
#include <optional>

#include "core/ports.h"
#include "win32/gdi.h"

namespace clk::win32 {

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


}  // namespace clk::win32

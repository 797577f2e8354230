// Fonts and colours of the core as GDI objects.
#pragma once
#include <windows.h>

#include <vector>

#include "win32/handles.h"
#include "core/ui/font.h"

namespace clk::win32 {

LOGFONTW ToLogFont(const Font& font);
Font FromLogFont(const LOGFONTW& lf, Color color, int dpi);
COLORREF ToColorRef(Color c);  // system colours resolved, as the screen shows them

// Keeps the GDI fonts of the few Fonts last asked for (the window has three labels), so painting
// and measuring do not create a font each time a text changes.
class FontCache {
 public:
  HFONT Get(const Font& font);

 private:
  struct Entry { Font key; unique_hfont font; };
  std::vector<Entry> entries_;  // most recently used last
};

}  // namespace clk::win32

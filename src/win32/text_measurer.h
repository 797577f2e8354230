// Text measurement with GDI, in the fonts that painting uses too.
#pragma once
#include <windows.h>

#include "core/ports.h"
#include "win32/gdi.h"
#include "win32/handles.h"

namespace clk::win32 {

class GdiTextMeasurer final : public TextMeasurer {
 public:
  GdiTextMeasurer();
  Size Measure(const Font& font, std::u16string_view text) override;
  FontCache& Fonts() { return fonts_; }

 private:
  unique_hdc dc_;
  FontCache fonts_;
};

}  // namespace clk::win32

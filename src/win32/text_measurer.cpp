#include "win32/text_measurer.h"

#include "win32/wide_text.h"

namespace clk::win32 {

GdiTextMeasurer::GdiTextMeasurer() : dc_(::CreateCompatibleDC(nullptr)) {}

Size GdiTextMeasurer::Measure(const Font& font, std::u16string_view text) {
  select_object sel(dc_.get(), fonts_.Get(font));
  RECT r{0, 0, 0, 0};
  ::DrawTextW(dc_.get(), reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
  return {r.right - r.left, r.bottom - r.top};
}

}  // namespace clk::win32

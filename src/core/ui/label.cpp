#include "core/ui/label.h"

namespace clk {

void Label::SetCaption(std::u16string caption) {
  caption_ = std::move(caption);
  Measure();
}

void Label::SetFont(const Font& font) {
  font_.Assign(font);
  Measure();
}

void Label::SetFontSize(int points) {
  font_.SetSize(points);
  Measure();
}

void Label::SetFontColor(Color c) { font_.color = c; }

void Label::SetPixelsPerInch(int dpi) {
  font_.SetPixelsPerInch(dpi);
  Measure();
}

bool Label::Contains(Point p) const {
  return visible && p.x >= left && p.x < left + width_ && p.y >= top && p.y < top + height_;
}

void Label::Measure() {
  if (!measurer_) return;
  // An empty text is measured as a single space, so an empty label still has a line's height.
  const Size s = measurer_->Measure(font_, caption_.empty() ? std::u16string_view(u" ") : caption_);
  width_ = s.width;
  height_ = s.height;
}

}  // namespace clk

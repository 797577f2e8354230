// A label drawn on the clock window: it sizes itself to its text on one line in its font, like a
// self-sizing static label. The labels are not windows of their own; the window paints them.
#pragma once
#include <string>

#include "core/ports.h"
#include "core/ui/font.h"

namespace clk {

enum class Alignment { Left, Center };

class Label {
 public:
  explicit Label(TextMeasurer* measurer) : measurer_(measurer) {}

  const std::u16string& Caption() const { return caption_; }
  const Font& GetFont() const { return font_; }

  // A change of text or font measures the label anew; the left edge stays where it is.
  void SetCaption(std::u16string caption);
  void SetFont(const Font& font);  // copies every attribute (dpi rules of Font::Assign)
  void SetFontSize(int points);
  void SetFontColor(Color color);
  void SetPixelsPerInch(int dpi);  // keeps the size in points
  // A width set from outside holds until the next change of text or font.
  void SetWidth(int width) { width_ = width; }

  int Width() const { return width_; }
  int Height() const { return height_; }
  Rect Bounds() const { return {left, top, left + width_, top + height_}; }
  bool Contains(Point p) const;

  int left = 0;
  int top = 0;
  Color color = clWhite;     // background, painted only when not transparent
  bool transparent = false;  // draws no background of its own
  bool visible = true;
  Alignment alignment = Alignment::Left;

 private:
  void Measure();

  TextMeasurer* measurer_;
  std::u16string caption_;
  Font font_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace clk

#include "win32/see_through_frame.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "win32/wide_text.h"

namespace clk::win32 {

namespace {

RECT Clipped(const clk::Rect& r, int width, int height) {
  return RECT{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width), std::min(r.bottom, height)};
}

bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// The coverage mask needs grayscale antialiasing whatever the user's font asks for: ClearType's
// coverage differs per colour channel and is made for an opaque background. A font chosen without
// antialiasing keeps its hard edges.
Font MaskFont(const Font& font) {
  Font mask = font;
  if (mask.quality != Quality::NonAntialiased) mask.quality = Quality::Antialiased;
  return mask;
}

}  // namespace

bool SeeThroughFrame::Surface::Fit(int w, int h) {
  if (bitmap && width == w && height == h) return true;
  bitmap.reset();
  bits = nullptr;
  width = height = 0;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down: row 0 is the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  bitmap.reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0));
  if (!bitmap || !pixels) {
    bitmap.reset();
    return false;
  }
  bits = static_cast<std::uint32_t*>(pixels);
  width = w;
  height = h;
  return true;
}

bool SeeThroughFrame::Compose(const ClockModel& model, int width, int height, COLORREF seeThrough,
                              std::uint8_t opacity) {
  if (width <= 0 || height <= 0) return false;
  if (!picture_.Fit(width, height) || !mask_.Fit(width, height)) return false;
  ::GdiFlush();  // no drawing of an earlier picture is still queued for these bits

  unique_hdc maskDc(::CreateCompatibleDC(nullptr));
  if (!maskDc) return false;
  select_object selMask(maskDc.get(), mask_.bitmap.get());
  ::SetBkMode(maskDc.get(), TRANSPARENT);
  ::SetTextColor(maskDc.get(), RGB(255, 255, 255));

  // As the opaque painting: the background, then each label's own background and its text.
  Fill(RECT{0, 0, width, height}, ToColorRef(model.Background()), seeThrough);
  for (const Label* label :
       {&model.TimeLabel(), &model.FeeLabel(), &model.TradingLineLabel(), &model.FeeNoteLabel()}) {
    if (!label->visible) continue;
    COLORREF fill = ToColorRef(label->color), text = ToColorRef(label->GetFont().color);
    // A second start's flash: the time reversed.
    const bool reversed = label == &model.TimeLabel() && model.TimeReversed();
    if (reversed) std::swap(fill, text);
    if (!label->transparent || reversed) Fill(Clipped(label->Bounds(), width, height), fill, seeThrough);
    LayText(maskDc.get(), *label, text, seeThrough);
  }

  if (opacity != 255)
    for (int i = 0; i < width * height; ++i) picture_.bits[i] = WithOpacity(picture_.bits[i], opacity);
  return true;
}

void SeeThroughFrame::Fill(const RECT& r, COLORREF color, COLORREF seeThrough) {
  const PremultipliedPixel pixel = color == seeThrough ? kTransparentPixel : OpaquePixel(color);
  for (int y = r.top; y < r.bottom; ++y)
    std::fill(picture_.bits + y * picture_.width + r.left, picture_.bits + y * picture_.width + r.right, pixel);
}

void SeeThroughFrame::LayText(HDC maskDc, const Label& label, COLORREF textColor, COLORREF seeThrough) {
  RECT r = Clipped(label.Bounds(), picture_.width, picture_.height);
  if (Empty(r) || label.Caption().empty()) return;
  for (int y = r.top; y < r.bottom; ++y)
    std::memset(mask_.bits + y * mask_.width + r.left, 0, (r.right - r.left) * sizeof(std::uint32_t));
  // Drawn in the label's own rectangle, as the opaque painting draws it, so both look alike.
  RECT textRect = RECT{label.Bounds().left, label.Bounds().top, label.Bounds().right, label.Bounds().bottom};
  select_object selFont(maskDc, maskFonts_.Get(MaskFont(label.GetFont())));
  const UINT align = label.alignment == Alignment::Center ? DT_CENTER : DT_LEFT;
  ::DrawTextW(maskDc, W(label.Caption()), static_cast<int>(label.Caption().size()), &textRect,
              DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS | align);
  ::GdiFlush();  // the text is in the mask's bits before they are read

  // Text in the see-through color is see-through in its turn: it cuts its shape out of what lies
  // beneath, as far as it covers each pixel.
  const bool cutsOut = textColor == seeThrough;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const std::uint32_t m = mask_.bits[y * mask_.width + x];
      // White on black: each channel holds the coverage; grayscale antialiasing makes them equal.
      const unsigned coverage = (((m >> 16) & 0xFF) + ((m >> 8) & 0xFF) + (m & 0xFF) + 1) / 3;
      if (!coverage) continue;
      PremultipliedPixel& pixel = picture_.bits[y * picture_.width + x];
      pixel = cutsOut ? WithOpacity(pixel, static_cast<std::uint8_t>(255 - coverage))
                      : TextOver(pixel, static_cast<std::uint8_t>(coverage), textColor);
    }
}

bool SeeThroughFrame::Present(HWND window, POINT topLeft) const {
  if (!picture_.bitmap) return false;
  unique_hdc dc(::CreateCompatibleDC(nullptr));
  if (!dc) return false;
  select_object selPicture(dc.get(), picture_.bitmap.get());
  SIZE size{picture_.width, picture_.height};
  POINT origin{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};  // the opacity is in the pixels already
  return ::UpdateLayeredWindow(window, nullptr, &topLeft, &size, dc.get(), &origin, 0, &blend, ULW_ALPHA) != FALSE;
}

}  // namespace clk::win32

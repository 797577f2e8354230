// The clock's picture in the see-through mode. The window is layered with per-pixel alpha
// (UpdateLayeredWindow with ULW_ALPHA): what is painted in the see-through colour is fully
// transparent, and the labels' text carries its antialiasing as alpha, so every edge pixel blends
// with whatever lies behind the clock, whatever its colour. GDI's text output writes no alpha: each
// label's text is drawn white on black into a coverage mask with grayscale antialiasing, and the
// premultiplied pixels are composed from that mask, the text's colour and the window's opacity.
#pragma once
#include <windows.h>

#include <cstdint>

#include "core/clock/clock_model.h"
#include "core/ui/premultiplied_pixel.h"
#include "win32/gdi.h"
#include "win32/handles.h"

namespace clk::win32 {

class SeeThroughFrame {
 public:
  // Paints the model's background and visible labels into a picture of width x height, as the
  // opaque painting does (a second start's flash included): fills of `seeThrough` become
  // transparent, other fills opaque, text is laid over them by its coverage (text of `seeThrough`
  // cuts its shape out of them), and everything is scaled by `opacity`. False when GDI could not
  // make the bitmaps.
  bool Compose(const ClockModel& model, int width, int height, COLORREF seeThrough, std::uint8_t opacity);

  // Hands the last composed picture to the layered window, placed at `topLeft` (screen pixels) and
  // sized to the picture.
  bool Present(HWND window, POINT topLeft) const;

  int Width() const { return picture_.width; }
  int Height() const { return picture_.height; }
  PremultipliedPixel At(int x, int y) const { return picture_.bits[y * picture_.width + x]; }

 private:
  // A top-down 32-bit DIB section whose pixels are written directly.
  struct Surface {
    unique_hbitmap bitmap;
    std::uint32_t* bits = nullptr;
    int width = 0;
    int height = 0;
    bool Fit(int w, int h);
  };

  void Fill(const RECT& r, COLORREF color, COLORREF seeThrough);
  void LayText(HDC maskDc, const Label& label, COLORREF textColor, COLORREF seeThrough);

  Surface picture_;
  Surface mask_;
  FontCache maskFonts_;  // the labels' fonts with grayscale antialiasing
};

}  // namespace clk::win32

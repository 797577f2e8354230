#include "core/ui/premultiplied_pixel.h"

namespace clk {

namespace {

// value * share / 255, rounded to the nearest. Rounding the same way everywhere keeps every colour
// channel at or below the alpha it was scaled with.
constexpr std::uint32_t Scale(std::uint32_t value, std::uint32_t share) { return (value * share + 127) / 255; }

constexpr PremultipliedPixel Pack(std::uint32_t alpha, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

}  // namespace

PremultipliedPixel OpaquePixel(Color rgb) {
  return Pack(255, rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

PremultipliedPixel TextOver(PremultipliedPixel below, std::uint8_t coverage, Color rgb) {
  const std::uint32_t rest = 255u - coverage;
  return Pack(coverage + Scale(AlphaOf(below), rest), Scale(rgb & 0xFF, coverage) + Scale(RedOf(below), rest),
              Scale((rgb >> 8) & 0xFF, coverage) + Scale(GreenOf(below), rest),
              Scale((rgb >> 16) & 0xFF, coverage) + Scale(BlueOf(below), rest));
}

PremultipliedPixel WithOpacity(PremultipliedPixel p, std::uint8_t opacity) {
  return Pack(Scale(AlphaOf(p), opacity), Scale(RedOf(p), opacity), Scale(GreenOf(p), opacity),
              Scale(BlueOf(p), opacity));
}

}  // namespace clk

// Pixels of a window that the system blends with whatever lies behind it (per-pixel alpha): 32-bit
// words laid out as in a 32-bit Windows bitmap, blue in the lowest byte, then green, red and alpha,
// each colour channel already multiplied by the pixel's alpha. A valid pixel has no colour channel
// above its alpha; 0 is fully transparent.
#pragma once
#include <cstdint>

#include "core/ui/color.h"

namespace clk {

using PremultipliedPixel = std::uint32_t;

inline constexpr PremultipliedPixel kTransparentPixel = 0;

constexpr std::uint8_t AlphaOf(PremultipliedPixel p) { return static_cast<std::uint8_t>(p >> 24); }
constexpr std::uint8_t RedOf(PremultipliedPixel p) { return static_cast<std::uint8_t>(p >> 16); }
constexpr std::uint8_t GreenOf(PremultipliedPixel p) { return static_cast<std::uint8_t>(p >> 8); }
constexpr std::uint8_t BlueOf(PremultipliedPixel p) { return static_cast<std::uint8_t>(p); }

// An opaque pixel of an RGB colour (top byte 0: a system colour must be resolved first).
PremultipliedPixel OpaquePixel(Color rgb);

// Text in an RGB colour that covers `coverage`/255 of the pixel, laid over `below`: the text's share
// of its colour, and `below` showing through the rest. Coverage 0 leaves `below` as it is.
PremultipliedPixel TextOver(PremultipliedPixel below, std::uint8_t coverage, Color rgb);

// The pixel at a constant opacity (255 leaves it as it is).
PremultipliedPixel WithOpacity(PremultipliedPixel p, std::uint8_t opacity);

}  // namespace clk

// Colour values as the window stores them: 32 bits; top byte 0 means red (lowest byte), green, blue;
// top byte 0xFF means the low byte indexes a system colour.
#pragma once
#include <cstdint>

namespace clk {

using Color = std::uint32_t;

constexpr Color Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return Color(r) | (Color(g) << 8) | (Color(b) << 16);
}
constexpr bool IsSystemColor(Color c) { return (c >> 24) == 0xFF; }
constexpr int SystemColorIndex(Color c) { return int(c & 0xFF); }

constexpr Color clBlack = 0x00000000;
constexpr Color clRed = 0x000000FF;
constexpr Color clWhite = 0x00FFFFFF;
constexpr Color clSkyBlue = 0x00F0CAA6;
constexpr Color clWindowText = 0xFF000008;
constexpr Color clHighlight = 0xFF00000D;
constexpr Color clBtnFace = 0xFF00000F;
constexpr Color clNone = 0x1FFFFFFF;
constexpr Color clDefault = 0x20000000;

// A screen pixel that cannot be read.
constexpr Color kInvalidColor = 0xFFFFFFFF;

}  // namespace clk

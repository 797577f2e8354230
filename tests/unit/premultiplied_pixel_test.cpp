// The pixel arithmetic of the see-through window: text coverage and colour laid over what is
// beneath, then a constant opacity, as premultiplied BGRA words.
#include <gtest/gtest.h>

#include "core/ui/premultiplied_pixel.h"

namespace clk {
namespace {

constexpr PremultipliedPixel Bgra(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

bool Premultiplied(PremultipliedPixel p) {
  return RedOf(p) <= AlphaOf(p) && GreenOf(p) <= AlphaOf(p) && BlueOf(p) <= AlphaOf(p);
}

TEST(PremultipliedPixel, OpaqueColorsSwapToBgra) {
  EXPECT_EQ(OpaquePixel(clRed), Bgra(255, 255, 0, 0));
  EXPECT_EQ(OpaquePixel(Rgb(0x12, 0x34, 0x56)), Bgra(255, 0x12, 0x34, 0x56));
  EXPECT_EQ(OpaquePixel(clWhite), 0xFFFFFFFFu);
}

TEST(PremultipliedPixel, TextOverCases) {
  const PremultipliedPixel navy = OpaquePixel(Rgb(0, 0, 0x60));
  struct Case {
    const char* what;
    PremultipliedPixel below;
    std::uint8_t coverage;
    Color color;
    PremultipliedPixel expected;
  } cases[] = {
      {"no text: the transparent background stays", kTransparentPixel, 0, clRed, kTransparentPixel},
      {"no text: an opaque fill stays", navy, 0, clRed, navy},
      {"inside a stroke: the text's own colour", kTransparentPixel, 255, clRed, Bgra(255, 255, 0, 0)},
      {"inside a stroke over a fill: the text covers it", navy, 255, clRed, Bgra(255, 255, 0, 0)},
      {"an edge on the transparent background: colour scaled to the coverage", kTransparentPixel, 128,
       Rgb(255, 128, 0), Bgra(128, 128, 64, 0)},
      {"an edge over an opaque fill: the fill shows through the rest", navy, 64, clRed, Bgra(255, 64, 0, 72)},
      {"an edge over a half-covered pixel", Bgra(128, 128, 0, 0), 128, Rgb(0, 0, 255), Bgra(192, 64, 0, 128)},
  };
  for (const Case& c : cases) EXPECT_EQ(TextOver(c.below, c.coverage, c.color), c.expected) << c.what;
}

TEST(PremultipliedPixel, WithOpacityScalesEveryChannel) {
  EXPECT_EQ(WithOpacity(Bgra(255, 255, 0, 0), 255), Bgra(255, 255, 0, 0));
  EXPECT_EQ(WithOpacity(Bgra(255, 255, 0, 0), 128), Bgra(128, 128, 0, 0));
  EXPECT_EQ(WithOpacity(Bgra(200, 100, 50, 0), 0), kTransparentPixel);
  EXPECT_EQ(WithOpacity(Bgra(128, 128, 64, 0), 128), Bgra(64, 64, 32, 0));
}

// Every coverage over every kind of pixel beneath, then every opacity: the result never has a colour
// channel above its alpha (the compositor would show a channel brighter than the colour), its alpha
// never falls below the coverage, and on a transparent background the alpha is the coverage itself.
TEST(PremultipliedPixel, EveryBlendStaysPremultiplied) {
  const Color colors[] = {clRed, clWhite, clBlack, Rgb(0x12, 0xF0, 0x7F), Rgb(255, 254, 1)};
  const PremultipliedPixel belows[] = {kTransparentPixel, OpaquePixel(clWhite), OpaquePixel(Rgb(0, 0, 0x60)),
                                       Bgra(1, 1, 0, 1), Bgra(128, 128, 127, 0), Bgra(254, 254, 254, 254)};
  for (Color color : colors)
    for (PremultipliedPixel below : belows)
      for (int coverage = 0; coverage <= 255; ++coverage) {
        const PremultipliedPixel p = TextOver(below, static_cast<std::uint8_t>(coverage), color);
        ASSERT_TRUE(Premultiplied(p)) << std::hex << below << " " << color << " " << std::dec << coverage;
        ASSERT_GE(AlphaOf(p), coverage);
        if (below == kTransparentPixel) {
          ASSERT_EQ(AlphaOf(p), coverage);
        }
        for (int opacity = 0; opacity <= 255; opacity += 15) {
          const PremultipliedPixel q = WithOpacity(p, static_cast<std::uint8_t>(opacity));
          ASSERT_TRUE(Premultiplied(q)) << std::hex << p << " " << std::dec << opacity;
          ASSERT_LE(AlphaOf(q), AlphaOf(p));
        }
      }
}

}  // namespace
}  // namespace clk

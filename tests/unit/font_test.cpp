#include <gtest/gtest.h>

#include "core/ui/font.h"

namespace clk {
namespace {

TEST(MulDivRound, RoundsHalvesAwayFromZero) {
  struct Case { int a, b, c, want; };
  const Case cases[] = {
      {24, 96, 72, 32}, {-32, 72, 96, -24}, {8, 96, 72, 11},   // 10.67 -> 11
      {-11, 72, 96, -8},                                        // -8.25 -> -8
      {1, 3, 2, 2}, {-1, 3, 2, -2}, {3, 1, 2, 2}, {-3, 1, 2, -2},
      {10, 144, 72, 20}, {9, 120, 72, 15},                      // 15.0
      {7, 120, 72, 12},                                         // 11.67 -> 12
  };
  for (const auto& c : cases) EXPECT_EQ(MulDivRound(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Font, SizeAndHeightAtDpi) {
  Font f;
  f.pixelsPerInch = 96;
  f.SetSize(24);
  EXPECT_EQ(f.height, -32);
  EXPECT_EQ(f.Size(), 24);
  f.SetPixelsPerInch(144);  // a monitor at 150 %
  EXPECT_EQ(f.height, -48);
  EXPECT_EQ(f.Size(), 24);
  f.height = 32;  // a cell height reads as a negative size
  EXPECT_EQ(f.Size(), -16);
}

TEST(Font, AssignAcrossDpiKeepsPoints) {
  Font src;
  src.pixelsPerInch = 96;
  src.SetSize(10);
  src.name = u"Arial";
  src.color = clRed;
  Font dst;
  dst.pixelsPerInch = 120;
  dst.Assign(src);
  EXPECT_EQ(dst.pixelsPerInch, 120);
  EXPECT_EQ(dst.Size(), 10);
  EXPECT_EQ(dst.height, -17);
  EXPECT_EQ(dst.name, u"Arial");
  EXPECT_EQ(dst.color, clRed);
}

}  // namespace
}  // namespace clk

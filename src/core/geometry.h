// Points, sizes and rectangles in pixels, as the window system counts them.
#pragma once

namespace clk {

struct Point { int x = 0; int y = 0; bool operator==(const Point&) const = default; };
struct Size { int width = 0; int height = 0; bool operator==(const Size&) const = default; };
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Rect&) const = default;
};

}  // namespace clk

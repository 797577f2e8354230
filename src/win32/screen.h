// The screen as the clock sees it: pixels, monitors, the window at a point, the system dpi.
#pragma once
#include <windows.h>

#include "core/ports.h"

namespace clk::win32 {

class Win32Screen final : public ScreenPort {
 public:
  Color Pixel(Point p) override;
  Size PrimarySize() override;
  Rect VirtualScreen() override;
  bool OnAnyMonitor(const Rect& r) override;
  std::optional<std::u16string> ClassNameAt(Point p) override;
  int SystemDpi() override;
};

}  // namespace clk::win32

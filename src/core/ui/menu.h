// One item of the clock's context menu. A caption of "-" makes a separator; the check mark of a
// switch item is the live value of the user's choice.
#pragma once
#include <string>

namespace clk {

struct MenuItem {
  int id = 0;
  std::u16string caption;
  bool checked = false;
  bool IsSeparator() const { return caption == u"-"; }
};

}  // namespace clk

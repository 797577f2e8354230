// Where the labels go and how large the window is: a pure function of the labels' measured sizes and
// of what is shown. The fee and its note stack under the time; the window grows and shrinks to the
// right and downwards, so its top-left corner stays where the user put it.
#pragma once
#include "core/ports.h"

namespace clk {

struct LabelLayout {
  Point fee;       // the fee's top-left corner; the fee is as wide as the time
  int feeWidth = 0;
  Point feeNote;   // the fee note's top-left corner
  Size window;     // the window's outer size
  bool operator==(const LabelLayout&) const = default;
};

// `feeShown`: the fee is switched on and has a text; `noteShown`: the pointer rests on the fee.
LabelLayout LayOutLabels(Size time, Size fee, Size feeNote, bool feeShown, bool noteShown);

}  // namespace clk

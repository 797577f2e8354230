// Where the labels go and how large the window is: a pure function of the labels' measured sizes and
// of what is shown. The fee, the trading line and the fee's note stack under the time; the window
// grows and shrinks to the right and downwards, so its top-left corner stays where the user put it.
#pragma once
#include "core/ports.h"

namespace clk {

struct LabelLayout {
  Point fee;          // the fee's top-left corner; the fee is as wide as the time
  int feeWidth = 0;
  Point tradingLine;  // the trading line's top-left corner, its box centred under the time
  Point feeNote;      // the fee note's top-left corner
  Size window;        // the window's outer size
  bool operator==(const LabelLayout&) const = default;
};

// `feeShown`: the fee is switched on and has a text; `tradingLineShown`: the trading line is switched
// on and the fee's contract has one (never without the fee); `noteShown`: the pointer rests on the
// fee. `tradingLine` is the width reserved for the line (the widest it gets in its phase) and its
// height: the line takes that box whatever its text of the second.
LabelLayout LayOutLabels(Size time, Size fee, Size tradingLine, Size feeNote, bool feeShown,
                         bool tradingLineShown, bool noteShown);

}  // namespace clk

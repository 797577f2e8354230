#include "core/clock/layout.h"

#include <algorithm>

namespace clk {

namespace {
constexpr int kRightMargin = 5;
constexpr int kNoteGap = 10;    // between the fee and its note
constexpr int kNoteExtra = 15;  // below the note, when it is shown
}  // namespace

LabelLayout LayOutLabels(Size time, Size fee, Size feeNote, bool feeShown, bool noteShown) {
  LabelLayout out;
  out.fee = {0, time.height};
  out.feeWidth = time.width;
  out.feeNote = {0, time.height + fee.height + kNoteGap};
  out.window = {time.width + kRightMargin, time.height};
  if (!feeShown) return out;
  if (noteShown) {
    out.window.height = time.height + fee.height + feeNote.height + kNoteExtra;
    // Never narrower than the time: the time is not cut off, and the pointer that rests on the fee
    // stays inside the window (a window shrinking from under it would hide the note at once).
    out.window.width = std::max(feeNote.width, time.width) + kRightMargin;
  } else {
    out.window.height = time.height + fee.height;
  }
  return out;
}

}  // namespace clk

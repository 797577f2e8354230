// Where the labels go: the pure layout, and the model applying it to its labels and window.
#include "core/clock/layout.h"

#include <algorithm>

#include "core/clock/clock_model.h"

namespace clk {

namespace {
constexpr int kRightMargin = 5;
constexpr int kNoteGap = 10;    // between the fee and its note
constexpr int kNoteExtra = 15;  // below the note, when it is shown
constexpr int kFeeFontSizePt = 10;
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

void ClockModel::ArrangeLabels() {
  // The fee is the time's font, smaller, in the time's colours.
  feeLabel_.SetFont(timeLabel_.GetFont());
  feeLabel_.SetFontSize(kFeeFontSizePt);
  feeLabel_.color = timeLabel_.color;
  const bool feeShown = feeLabel_.visible && !feeLabel_.Caption().empty();
  const LabelLayout layout =
      LayOutLabels({timeLabel_.Width(), timeLabel_.Height()}, {feeLabel_.Width(), feeLabel_.Height()},
                   {feeNoteLabel_.Width(), feeNoteLabel_.Height()}, feeShown, feeNoteLabel_.visible);
  feeLabel_.left = layout.fee.x;
  feeLabel_.top = layout.fee.y;
  feeLabel_.SetWidth(layout.feeWidth);
  feeNoteLabel_.left = layout.feeNote.x;
  feeNoteLabel_.top = layout.feeNote.y;
  SetBounds({bounds_.left, bounds_.top, bounds_.left + layout.window.width, bounds_.top + layout.window.height});
  ports_.window->Invalidate();
}

void ClockModel::SetBounds(const Rect& r) {
  if (r == bounds_) return;
  bounds_ = r;
  ports_.window->SetBounds(bounds_);
  ports_.window->Invalidate();
}

}  // namespace clk

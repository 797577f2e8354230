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

LabelLayout LayOutLabels(Size time, Size fee, Size tradingLine, Size feeNote, bool feeShown,
                         bool tradingLineShown, bool noteShown) {
  LabelLayout out;
  tradingLineShown = tradingLineShown && feeShown;
  const int lineHeight = tradingLineShown ? tradingLine.height : 0;
  // The time is never cut: the window is at least as wide as the time, and as the trading line's
  // box, whose place does not move while the pointer brings the note up and takes it away.
  const int contentWidth = std::max(time.width, tradingLineShown ? tradingLine.width : 0);
  out.fee = {0, time.height};
  out.feeWidth = time.width;
  out.tradingLine = {(contentWidth - tradingLine.width) / 2, time.height + fee.height};
  out.feeNote = {0, time.height + fee.height + lineHeight + kNoteGap};
  out.window = {contentWidth + kRightMargin, time.height};
  if (!feeShown) return out;
  if (noteShown) {
    out.window.height = time.height + fee.height + lineHeight + feeNote.height + kNoteExtra;
    // Never narrower than the time: the time is not cut off, and the pointer that rests on the fee
    // stays inside the window (a window shrinking from under it would hide the note at once).
    out.window.width = std::max(feeNote.width, contentWidth) + kRightMargin;
  } else {
    out.window.height = time.height + fee.height + lineHeight;
  }
  return out;
}

void ClockModel::ArrangeLabels() {
  // The fee is the time's font, smaller, in the time's colours.
  feeLabel_.SetFont(timeLabel_.GetFont());
  feeLabel_.SetFontSize(kFeeFontSizePt);
  feeLabel_.color = timeLabel_.color;
  const bool feeShown = feeLabel_.visible && !feeLabel_.Caption().empty();
  // The trading line is in the fee's font and colours; its box is the widest its phase's text can
  // get, so the countdown never changes the window's size.
  tradingLabel_.SetFont(feeLabel_.GetFont());
  tradingLabel_.color = feeLabel_.color;
  tradingLabel_.visible = feeShown && trading_.line.Shown();
  trading_.reservedWidth = 0;
  if (tradingLabel_.visible) {
    for (const std::u16string& sample : trading_.line.WidthSamples()) {
      trading_.reservedWidth = std::max(trading_.reservedWidth, ports_.measurer->Measure(tradingLabel_.GetFont(), sample).width);
    }
  }
  trading_.laidOutGeneration = trading_.line.Generation();
  const LabelLayout layout =
      LayOutLabels({timeLabel_.Width(), timeLabel_.Height()}, {feeLabel_.Width(), feeLabel_.Height()},
                   {trading_.reservedWidth, tradingLabel_.Height()}, {feeNoteLabel_.Width(), feeNoteLabel_.Height()},
                   feeShown, tradingLabel_.visible, feeNoteLabel_.visible);
  feeLabel_.left = layout.fee.x;
  feeLabel_.top = layout.fee.y;
  feeLabel_.SetWidth(layout.feeWidth);
  tradingLabel_.left = layout.tradingLine.x;
  tradingLabel_.top = layout.tradingLine.y;
  tradingLabel_.SetWidth(trading_.reservedWidth);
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

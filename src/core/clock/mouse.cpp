// The labels' layout and the mouse: the wheel sizes the time, the time drags the window, the fee
// shows its note while the pointer rests on it and opens the contract's page when clicked.
#include "core/clock/clock.h"
#include "core/clock/layout.h"
#include "core/fee/address.h"
#include "core/ui/text.h"

namespace clk {

namespace {
constexpr int kFeeFontSizePt = 10;
constexpr int kSmallestWheelSizePt = 8;
constexpr int kWheelNotch = 120;
}  // namespace

void Clock::ArrangeLabels() {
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

void Clock::SetBounds(const Rect& r) {
  if (r == bounds_) return;
  bounds_ = r;
  ports_.window->SetBounds(bounds_);
  ports_.window->Invalidate();
}

Cursor Clock::CursorAt(Point p) const {
  if (timeLabel_.Contains(p)) return Cursor::Move;
  if (feeLabel_.Contains(p)) return Cursor::Hand;
  return Cursor::Arrow;
}

void Clock::OnWheel(int delta) {
  pointer_.wheelRemainder += delta;
  int notches = pointer_.wheelRemainder / kWheelNotch;
  pointer_.wheelRemainder -= notches * kWheelNotch;
  Guarded([&] {
    for (; notches > 0; --notches) GrowFont();
    for (; notches < 0; ++notches) ShrinkFont();
  });
}

void Clock::GrowFont() {
  timeLabel_.SetFontSize(timeLabel_.GetFont().Size() + 1);
  ArrangeLabels();
}

void Clock::ShrinkFont() {
  if (timeLabel_.GetFont().Size() <= kSmallestWheelSizePt) {
    ports_.dialogs->ShowMessage(kWheelMessage);
    return;
  }
  timeLabel_.SetFontSize(timeLabel_.GetFont().Size() - 1);
  ArrangeLabels();
}

void Clock::OnButtonDown(Point p, MouseButton button) {
  pointer_.feePress.reset();
  if (button == MouseButton::Left && feeLabel_.Contains(p)) pointer_.feePress = p;
  // The time drags the window with the system's own move, as a caption would.
  if (timeLabel_.Contains(p)) ports_.window->BeginSystemMove();
}

void Clock::OnButtonUp(Point p) {
  // A click is a press and a release both on the fee.
  const bool click = pointer_.feePress && feeLabel_.Contains(p);
  pointer_.feePress.reset();
  if (click) OnFeeClick();
}

void Clock::OnMouseMove(Point p) {
  const bool onTime = timeLabel_.Contains(p);
  const bool onFee = feeLabel_.Contains(p);
  if (onTime != pointer_.overTime) {
    pointer_.overTime = onTime;
    onTime ? OnEnterTime() : OnLeaveTime();
  }
  if (onFee != pointer_.overFee) {
    pointer_.overFee = onFee;
    Guarded([&] { onFee ? OnEnterFee() : OnLeaveFee(); });
  }
}

void Clock::OnMouseLeave() { OnMouseMove({-1, -1}); }

void Clock::OnEnterTime() {
  timeLabel_.color = clSkyBlue;
  SetBackground(clSkyBlue);
  ports_.window->Invalidate();
}

void Clock::OnLeaveTime() { MatchBackground(); }

void Clock::OnEnterFee() {
  feeNoteLabel_.visible = true;
  ArrangeLabels();
}

void Clock::OnLeaveFee() {
  feeNoteLabel_.visible = false;
  ArrangeLabels();
}

void Clock::OnFeeClick() {
  if (fee_.shownContract.empty()) return;
  ports_.browser->Open(FeePageAddress(FromUtf8(CLOCK_SITE_HOST), fee_.shownContract));
}

}  // namespace clk

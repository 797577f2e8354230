// The mouse: the wheel sizes the time, the time drags the window and shows the hover colours, the
// fee shows its note and opens its page (fee_line.cpp).
#include "core/clock/clock_model.h"

namespace clk {

namespace {
constexpr int kSmallestWheelSizePt = 8;
constexpr int kWheelNotch = 120;
}  // namespace

Cursor ClockModel::CursorAt(Point p) const {
  if (timeLabel_.Contains(p)) return Cursor::Move;
  if (feeLabel_.Contains(p)) return Cursor::Hand;
  return Cursor::Arrow;
}

void ClockModel::OnWheel(int delta) {
  pointer_.wheelRemainder += delta;
  int notches = pointer_.wheelRemainder / kWheelNotch;
  pointer_.wheelRemainder -= notches * kWheelNotch;
  Guarded([&] {
    for (; notches > 0; --notches) GrowFont();
    for (; notches < 0; ++notches) ShrinkFont();
  });
}

void ClockModel::GrowFont() {
  timeLabel_.SetFontSize(timeLabel_.GetFont().Size() + 1);
  ArrangeLabels();
}

void ClockModel::ShrinkFont() {
  if (timeLabel_.GetFont().Size() <= kSmallestWheelSizePt) {
    ports_.dialogs->ShowMessage(kWheelMessage);
    return;
  }
  timeLabel_.SetFontSize(timeLabel_.GetFont().Size() - 1);
  ArrangeLabels();
}

void ClockModel::OnButtonDown(Point p, MouseButton button) {
  pointer_.feePress.reset();
  if (button == MouseButton::Left && feeLabel_.Contains(p)) pointer_.feePress = p;
  // The time drags the window with the system's own move, as a caption would.
  if (timeLabel_.Contains(p)) ports_.window->BeginSystemMove();
}

void ClockModel::OnButtonUp(Point p) {
  // A click is a press and a release both on the fee.
  const bool click = pointer_.feePress && feeLabel_.Contains(p);
  pointer_.feePress.reset();
  if (click) OnFeeClick();
}

void ClockModel::OnMouseMove(Point p) {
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

void ClockModel::OnMouseLeave() { OnMouseMove({-1, -1}); }

void ClockModel::OnEnterTime() {
  timeLabel_.color = clSkyBlue;
  SetBackground(clSkyBlue);
  ports_.window->Invalidate();
}

void ClockModel::OnLeaveTime() { MatchBackground(); }

}  // namespace clk

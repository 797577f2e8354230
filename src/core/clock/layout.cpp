// The clock window's layout: the labels stacked under the time and the window sized to them, and
// the direct manipulation with the mouse (wheel, drag, hover).
#include "core/clock/clock.h"

namespace clk {

namespace {
constexpr int kRightMargin = 5;
constexpr int kDescriptionGap = 10;
constexpr int kDescriptionExtra = 15;
constexpr int kFeeFontSize = 10;
constexpr int kSmallestWheelSize = 8;
}  // namespace

void Tclockform::ArrangeLabels() {
  lblfee.left = 0;
  lblfee.SetFont(lbltime.GetFont());
  lblfee.SetFontSize(kFeeFontSize);
  lblfee.color = lbltime.color;
  lblfee.SetWidth(lbltime.Width());
  int width = lbltime.Width() + kRightMargin;
  lblfee.top = lbltime.Height();
  lblfeedesc.left = 0;
  lblfeedesc.top = lbltime.Height() + lblfee.Height() + kDescriptionGap;
  int height;
  if (!lblfee.visible || lblfee.Caption().empty()) {
    height = lbltime.Height();
  } else if (lblfeedesc.visible) {
    height = lbltime.Height() + lblfee.Height() + lblfeedesc.Height() + kDescriptionExtra;
    width = lblfeedesc.Width() + kRightMargin;
  } else {
    height = lbltime.Height() + lblfee.Height();
  }
  // The window keeps its top-left corner: it grows and shrinks to the right and downwards.
  SetBounds(Left, Top, width, height);
  ports_.window->Invalidate();
}

void Tclockform::FormMouseWheelUp() {
  lbltime.SetFontSize(lbltime.GetFont().Size() + 1);
  ArrangeLabels();
}

void Tclockform::FormMouseWheelDown() {
  if (lbltime.GetFont().Size() <= kSmallestWheelSize) {
    ports_.dialogs->ShowMessage(kWheelMessage);
    return;
  }
  lbltime.SetFontSize(lbltime.GetFont().Size() - 1);
  ArrangeLabels();
}

void Tclockform::lbltimeMouseDown() { ports_.window->BeginSystemMove(); }

void Tclockform::lbltimeMouseEnter() {
  lbltime.color = clSkyBlue;
  SetWindowColor(clSkyBlue);
  ports_.window->Invalidate();
}

void Tclockform::lblfeeMouseEnter() {
  lblfeedesc.visible = true;
  ArrangeLabels();
}

void Tclockform::lblfeeMouseLeave() {
  lblfeedesc.visible = false;
  ArrangeLabels();
  SetBounds(Left, Top, lbltime.Width() + kRightMargin, Height);
}

// ---- pointer routing: enter and leave of the two labels that react to the pointer ----

void Tclockform::MouseMove(Point p) {
  const bool onTime = lbltime.Contains(p);
  const bool onFee = lblfee.Contains(p);
  if (onTime != overTime_) {
    overTime_ = onTime;
    Run([&] { onTime ? lbltimeMouseEnter() : lbltimeMouseLeave(); });
  }
  if (onFee != overFee_) {
    overFee_ = onFee;
    Run([&] { onFee ? lblfeeMouseEnter() : lblfeeMouseLeave(); });
  }
}

void Tclockform::MouseLeftWindow() { MouseMove({-1, -1}); }

void Tclockform::MouseDown(Point p) {
  if (lbltime.Contains(p)) Run([&] { lbltimeMouseDown(); });
}

void Tclockform::Click(Point p) {
  if (lblfee.Contains(p)) Run([&] { lblfeeClick(); });
}

void Tclockform::Wheel(int notches) {
  Run([&] {
    for (; notches > 0; --notches) FormMouseWheelUp();
    for (; notches < 0; ++notches) FormMouseWheelDown();
  });
}

}  // namespace clk

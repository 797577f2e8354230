// The window's colours and stacking: the background takes the colour of the screen just beside the
// window, the see-through mode keys that colour out, and a watchdog keeps the clock on top.
#include "core/clock/clock_model.h"

namespace clk {

namespace {
constexpr int kSampleOffset = 2;  // the sample lies two pixels up and left of the window
constexpr int kProbeOffset = 10;  // the point inside the window where the watchdog looks
}  // namespace

Color ClockModel::SampleBackground() {
  return ports_.screen->Pixel({bounds_.left - kSampleOffset, bounds_.top - kSampleOffset});
}

void ClockModel::MatchBackground() {
  const Color c = SampleBackground();
  // A pixel that cannot be read (the window at the screen's very edge) says nothing about what lies
  // beside the window: keep the colours as they are.
  if (c == kInvalidColor) return;
  if (timeLabel_.color != c) {
    timeLabel_.color = c;
    ports_.window->Invalidate();
  }
  SetBackground(c);
  SetLayeringKey(c);
}

void ClockModel::SetBackground(Color c) {
  if (background_ == c) return;
  background_ = c;
  ports_.window->Invalidate();
}

void ClockModel::SetLayeringKey(Color c) {
  if (layering_.key == c) return;
  layering_.key = c;
  ApplyLayering();
}

void ClockModel::ApplyLayering() {
  ports_.window->SetLayered(layering_.colorKey, layering_.alpha, layering_.key, layering_.opacity);
}

void ClockModel::CheckStacking() {
  if (transparent_) {
    MatchBackground();
    return;
  }
  // Any window of the clock's class at the probe point counts as the clock itself; no window at
  // all counts as another window.
  const auto name = ports_.screen->ClassNameAt({bounds_.left + kProbeOffset, bounds_.top + kProbeOffset});
  if (!name || *name != kWindowClassName) ports_.window->LiftToTop();
  if (SampleBackground() != background_) MatchBackground();
}

void ClockModel::ToggleTransparent() {
  transparent_ = !transparent_;
  layering_.colorKey = transparent_;
  layering_.alpha = transparent_;
  ApplyLayering();
  MatchBackground();
}

}  // namespace clk

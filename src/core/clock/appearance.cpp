// The window's colours and stacking: the background takes the colour of the screen just beside the
// window, the see-through mode keys that colour out, a watchdog keeps the clock on top, and a second
// start of the program brings the clock into view and flashes it.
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

void ClockModel::OnStartedAgain() {
  // The user started the program to find the clock: it comes back on screen as at start-up, goes on
  // top without taking the focus, and flashes so that the eye finds it.
  EnsureOnScreen();
  ports_.window->LiftToTop();
  flash_.reversed = true;
  flash_.phasesLeft = 2 * kFlashTimes - 1;  // the last phase ends with the time as usual
  ports_.window->StartTimer(Timer::Flash, kFlashPhaseMs);
  ports_.window->Invalidate();
}

void ClockModel::OnFlashPhaseEnd() {
  flash_.reversed = !flash_.reversed;
  if (--flash_.phasesLeft <= 0) {
    flash_.reversed = false;
    ports_.window->StopTimer(Timer::Flash);
  }
  ports_.window->Invalidate();
}

}  // namespace clk

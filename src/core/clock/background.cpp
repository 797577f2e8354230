// Background matching, the see-through mode and the stay-on-top watchdog.
#include "core/clock/clock.h"

namespace clk {

namespace {
constexpr int kSampleOffset = 2;   // the sample lies two pixels up and left of the window
constexpr int kProbeOffset = 10;   // the probe point lies inside the window
}  // namespace

Color Tclockform::SampleBackground() {
  return ports_.screen->Pixel({Left - kSampleOffset, Top - kSampleOffset});
}

void Tclockform::MatchBackground() {
  const Color c = SampleBackground();
  // A pixel that cannot be read (the window at the screen's very edge) says nothing about what lies
  // beside the window: keep the colours as they are.
  if (c == kInvalidColor) return;
  if (lbltime.color != c) {
    lbltime.color = c;
    ports_.window->Invalidate();
  }
  SetWindowColor(c);
  SetTransparentColorValue(c);
}

void Tclockform::SetWindowColor(Color c) {
  if (WindowColor == c) return;
  WindowColor = c;
  ports_.window->Invalidate();
}

void Tclockform::SetTransparentColorValue(Color c) {
  if (TransparentColorValue == c) return;
  TransparentColorValue = c;
  ApplyLayered();
}

void Tclockform::ApplyLayered() {
  ports_.window->SetLayered(TransparentColor, AlphaBlend, TransparentColorValue, AlphaBlendValue);
}

void Tclockform::lbltimeMouseLeave() { MatchBackground(); }

void Tclockform::TimerOnlyOneTimer() {
  TimerOnlyOneEnabled = false;
  MatchBackground();
}

void Tclockform::TimerBijiaoTimer() {
  if (menutouming.checked) {
    MatchBackground();
    return;
  }
  // Any window of the clock's class at the probe point counts as the clock itself; no window at
  // all counts as another window.
  const auto name = ports_.screen->ClassNameAt({Left + kProbeOffset, Top + kProbeOffset});
  if (!name || *name != kWindowClassName) ports_.window->LiftToTop();
  const Color sample = SampleBackground();
  if (sample != WindowColor) MatchBackground();
}

void Tclockform::menutoumingClick() {
  menutouming.checked = !menutouming.checked;
  TransparentColor = menutouming.checked;
  AlphaBlend = menutouming.checked;
  ApplyLayered();
  MatchBackground();
}

}  // namespace clk

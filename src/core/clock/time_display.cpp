// The time on the clock: the tick, the three formats and the menu's format captions.
#include "core/clock/clock.h"
#include "core/clock/time_format.h"

namespace clk {

void Clock::OnSecond() {
  if (!ticking_) return;
  const std::u16string text = FormatDateTime(format_, ports_.clock->Now(), ports_.clock->CurrentLocale());
  if (text != timeLabel_.Caption()) {
    timeLabel_.SetCaption(text);
    ports_.window->Invalidate();
  }
  // Only a new format changes the labels' places: a second that makes the text wider or narrower
  // (a proportional font) must not make the window jump every second.
  if (format_ != laidOutFormat_) {
    Guarded([&] { ArrangeLabels(); });
    laidOutFormat_ = format_;
  }
}

void Clock::SelectFormat(FormatSwitches switches, std::u16string_view format) {
  formats_ = switches;
  format_ = format;
  // The next tick shows the new format; ask for it now rather than at the next second.
  if (ticking_) ports_.window->RequestTick();
  SaveAll();
}

void Clock::OnMenuOpening() {
  const LocalTime now = ports_.clock->Now();
  const Locale locale = ports_.clock->CurrentLocale();
  formatCaptions_[0] = u"显示格式：" + FormatDateTime(kFormatDate, now, locale);
  formatCaptions_[1] = u"显示格式：" + FormatDateTime(kFormatTime, now, locale);
  formatCaptions_[2] = u"显示格式：" + FormatDateTime(kFormatSeconds, now, locale) + u"（只显示秒）";
}

}  // namespace clk

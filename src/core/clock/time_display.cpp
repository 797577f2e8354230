// The time on the clock: the tick, the three formats, the menu's format captions, and the network
// time that corrects it.
#include "core/clock/clock_model.h"
#include "core/clock/time_format.h"

namespace clk {

void ClockModel::OnSecond() {
  if (!ticking_) return;
  const std::u16string text = FormatDateTime(format_, ports_.time->Now(), ports_.time->CurrentLocale());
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
  UpdateTradingLine();
}

void ClockModel::SelectFormat(FormatSwitches switches, std::u16string_view format) {
  formats_ = switches;
  format_ = format;
  // The next tick shows the new format; ask for it now rather than at the next second.
  if (ticking_) ports_.window->RequestTick();
  SaveAll();
}

void ClockModel::OnMenuOpening() {
  const LocalTime now = ports_.time->Now();
  const Locale locale = ports_.time->CurrentLocale();
  formatCaptions_[0] = u"显示格式：" + FormatDateTime(kFormatDate, now, locale);
  formatCaptions_[1] = u"显示格式：" + FormatDateTime(kFormatTime, now, locale);
  formatCaptions_[2] = u"显示格式：" + FormatDateTime(kFormatSeconds, now, locale) + u"（只显示秒）";
  // The user may have removed the entry elsewhere, or moved the program since.
  startsWithWindows_ = EntryStartsThisProgram();
}

void ClockModel::OnLocaleChanged() {
  ports_.time->OnLocaleChanged();
  if (ticking_) ports_.window->RequestTick();
}

// ---- network time ----

void ClockModel::ToggleNetTime() {
  netTime_ = !netTime_;
  if (ports_.netTime) ports_.netTime->SetOn(netTime_);
  SetNetTimeLine(u"");  // nothing measured yet, or nothing to say when off
  if (ticking_) ports_.window->RequestTick();  // off: the PC's time shows at once
  SaveAll();
}

void ClockModel::OnTimeChanged() {
  // The offset measured before no longer fits the PC's clock: the worker drops it at once and
  // measures again; until then the PC's time shows.
  if (netTime_ && ports_.netTime) ports_.netTime->OnTimeChanged();
  if (netTime_) SetNetTimeLine(u"");
  if (ticking_) ports_.window->RequestTick();
}

void ClockModel::OnResumed() {
  if (netTime_ && ports_.netTime) ports_.netTime->OnResumed();
  if (netTime_) SetNetTimeLine(u"");
  if (ticking_) ports_.window->RequestTick();
}

void ClockModel::OnNetTimeUpdate(const std::u16string& statusLine) {
  if (!netTime_) return;  // a finding that arrived after the switch went off
  SetNetTimeLine(statusLine);
  // The new offset applies from the next tick, which the pulse now aligns to the corrected second.
  if (ticking_) ports_.window->RequestTick();
}

void ClockModel::SetNetTimeLine(const std::u16string& line) {
  netTimeLine_ = line;
  ComposeTooltip();
}

}  // namespace clk

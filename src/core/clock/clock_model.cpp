// The clock as designed, its start-up and closing, and the window's own events (timers, moves,
// dpi changes).
#include "core/clock/clock_model.h"

#include "core/clock/time_format.h"
#include "core/settings/font_file.h"
#include "core/ui/error.h"
#include "core/ui/text.h"

namespace clk {

const std::u16string_view kUsageText =
    u"使用说明V3：\r"
    u"1，可以显示多种时间格式、可以只显示秒跳动；\r"
    u"2，滚动鼠标滚轮，调整字体大小；\r"
    u"3，鼠标右键：可以调整字体和颜色、以及关闭我\r"
    u"4，按住我，可以拖动到任何地方\r"
    u"5，可以显示当前文华财经行情软件正在浏览的合约手续费\r"
    u"6，你做的任何操作都会保存起来，下次自动按照你设置的方式显示！";

const std::u16string_view kWheelMessage = u"不要再缩了，再缩就看不见我了!";
const std::u16string_view kExitUnsavedQuestion = u"设置无法保存。仍然退出时钟吗？";

namespace {

// The window as designed, before the saved settings are applied.
constexpr Rect kDesignBounds{714, 152, 714 + 181, 152 + 89};
constexpr std::u16string_view kDesignTime = u"08:22:22";

Font DesignFont(int points, Color color) {
  Font f;
  f.name = u"微软雅黑";
  f.pixelsPerInch = 96;
  f.SetSize(points);
  f.color = color;
  f.charset = kDefaultCharset;
  return f;
}

}  // namespace

ClockModel::ClockModel(const Ports& ports, std::u16string siteHost)
    : ports_(ports),
      siteHost_(std::move(siteHost)),
      timeLabel_(ports.measurer),
      feeLabel_(ports.measurer),
      feeNoteLabel_(ports.measurer),
      tradingLabel_(ports.measurer),
      bounds_(kDesignBounds),
      formatCaptions_{u"显示格式：2023-09-10 周日 11:58:15", u"显示格式：11:58:15",
                      u"显示格式：15（只显示秒钟）"} {
  timeLabel_.alignment = Alignment::Center;
  timeLabel_.color = clWhite;
  timeLabel_.transparent = false;
  timeLabel_.SetFont(DesignFont(24, clRed));
  timeLabel_.SetCaption(std::u16string(kDesignTime));

  feeLabel_.top = 36;
  feeLabel_.alignment = Alignment::Center;
  feeLabel_.transparent = true;
  feeLabel_.color = background_;
  feeLabel_.SetFont(DesignFont(8, clWindowText));
  feeLabel_.SetCaption(u"");

  feeNoteLabel_.left = 72;
  feeNoteLabel_.top = 40;
  feeNoteLabel_.transparent = true;
  feeNoteLabel_.visible = false;
  feeNoteLabel_.SetFont(DesignFont(8, clHighlight));
  feeNoteLabel_.SetCaption(u"");

  // Not in the design: the trading line takes the fee's font when the labels are laid out.
  tradingLabel_.transparent = true;
  tradingLabel_.visible = false;
  tradingLabel_.SetFont(DesignFont(8, clWindowText));

  // The design is drawn at 96 dpi; the fonts keep their point sizes at the window's dpi.
  if (const int dpi = ports_.window ? ports_.window->Dpi() : 96; dpi != 96) {
    timeLabel_.SetPixelsPerInch(dpi);
    feeLabel_.SetPixelsPerInch(dpi);
    feeNoteLabel_.SetPixelsPerInch(dpi);
    tradingLabel_.SetPixelsPerInch(dpi);
  }
}

void ClockModel::Report(const std::u16string& text) { ports_.dialogs->ShowMessage(text); }

// ---- start-up and closing ----

void ClockModel::Start() {
  ports_.window->StartTimer(Timer::FeePoll, kFeePollIntervalMs);
  ports_.window->StartTimer(Timer::StackingCheck, kStackingCheckIntervalMs);
  ports_.window->StartTimer(Timer::FirstBackgroundMatch, kFirstBackgroundMatchDelayMs);
  tooltip_.background = clBtnFace;
  tooltip_.textColor = clBlack;
  tooltip_.fontSizePt = 10;
  tooltip_.text = std::u16string(kUsageText);
  tooltip_.shown = true;
  tooltip_.hidePauseMs = 20000;
  timeLabel_.left = 0;
  timeLabel_.top = 0;
  // A settings or font file that cannot be read is reported, and start-up goes on without it: the
  // clock must tick whatever its files hold.
  Guarded([&] { LoadSettings(); });
  EnsureOnScreen();
  if (!formats_.secondsOnly && !formats_.longDate) formats_.time = true;
  format_ = kFormatTime;
  if (formats_.secondsOnly) format_ = kFormatSeconds;
  if (formats_.longDate) format_ = kFormatDate;
  laidOutFormat_.clear();
  Guarded([&] {
    Font font = timeLabel_.GetFont();
    LoadFontFile(SettingsDir() + kFontFileName, font, *ports_.files, ports_.screen->SystemDpi());
    timeLabel_.SetFont(font);
  });
  layering_.colorKey = transparent_;
  ApplyLayering();
  feeLabel_.visible = showFee_;
  if (ports_.netTime) ports_.netTime->SetOn(netTime_);
  SetTicking(true);
  Guarded([&] { ArrangeLabels(); });
}

void ClockModel::OnShown() { MatchBackground(); }

void ClockModel::SetTicking(bool on) {
  ticking_ = on;
  // A tick that cannot be started is reported in the system's words; the time is then shown anew
  // whenever a tick is asked for.
  Guarded([&] { ports_.window->SetTickRunning(on); });
}

bool ClockModel::SaveBeforeClose() {
  SetTicking(false);
  if (closing_.withoutSaving) return true;
  try {
    SaveAll();
    return true;
  } catch (const Error& e) {
    // The settings cannot be written (a read-only or locked file, an unreachable profile). The
    // clock ticks on while the user reads why, and may still close it, without saving.
    SetTicking(true);
    Report(e.text());
  }
  if (!ports_.dialogs->AskYesNo(kExitUnsavedQuestion)) return false;
  SetTicking(false);
  closing_.withoutSaving = true;
  return true;
}

bool ClockModel::OnCloseRequest() { return SaveBeforeClose(); }

void ClockModel::Exit() {
  // Saves, then closes the window, whose close request saves once more.
  if (SaveBeforeClose()) ports_.window->Close();
}

void ClockModel::OnSessionEnding() {
  SetTicking(false);
  closing_.sessionError.reset();
  try {
    SaveAll();
  } catch (const Error& e) {
    closing_.sessionError = e.text();  // no box now: it would hold up the shutdown
  }
}

void ClockModel::OnSessionEndCancelled() {
  SetTicking(true);
  if (closing_.sessionError) {
    const std::u16string text = std::move(*closing_.sessionError);
    closing_.sessionError.reset();
    Report(text);
  }
}

// ---- events ----

void ClockModel::OnTimer(Timer timer) {
  switch (timer) {
    case Timer::FeePoll: PollFee(); break;
    case Timer::StackingCheck: CheckStacking(); break;
    case Timer::FirstBackgroundMatch:
      ports_.window->StopTimer(Timer::FirstBackgroundMatch);
      MatchBackground();
      break;
    case Timer::Flash: OnFlashPhaseEnd(); break;
  }
}

void ClockModel::OnMoved(Point topLeft) {
  bounds_ = {topLeft.x, topLeft.y, topLeft.x + (bounds_.right - bounds_.left),
             topLeft.y + (bounds_.bottom - bounds_.top)};
}

void ClockModel::OnDpiChanged(int dpi, Point suggestedTopLeft) {
  // The window stays where the system put it on the new monitor (a window dragged across the
  // boundary must not jump back), and the time keeps its size in points.
  OnMoved(suggestedTopLeft);
  timeLabel_.SetPixelsPerInch(dpi);
  feeLabel_.SetPixelsPerInch(dpi);
  feeNoteLabel_.SetPixelsPerInch(dpi);
  tradingLabel_.SetPixelsPerInch(dpi);
  ports_.window->SetBounds(bounds_);
  Guarded([&] { ArrangeLabels(); });
}

}  // namespace clk

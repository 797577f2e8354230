// The trading line under the fee: it follows the fee's contract and the shown second (the corrected
// one when the network time is on), and the time's tooltip says more about it. holidays.txt in the
// settings folder is read each time the switch goes on, and at start when it is on.
#include <algorithm>

#include "core/clock/clock_model.h"
#include "core/nettime/sntp.h"
#include "core/sessions/holiday_file.h"

namespace clk {

namespace {

std::int64_t UnixSeconds(std::int64_t utcTicks) {
  const std::int64_t t = UnixFromFileTime(utcTicks);
  return t >= 0 ? t / kTicksPerSecond : -((-t + kTicksPerSecond - 1) / kTicksPerSecond);
}

}  // namespace

void ClockModel::ToggleTradingLine() {
  showTradingLine_ = !showTradingLine_;
  trading_.holidaysLoaded = false;
  UpdateTradingLine();
  SaveAll();
}

void ClockModel::LoadHolidayFile() {
  trading_.holidaysLoaded = true;
  std::optional<std::vector<std::uint8_t>> bytes;
  try {
    bytes = ports_.files->ReadFile(SettingsDir() + std::u16string(kHolidayFileName));
  } catch (const Error&) {
    // A file that cannot be read is the same as none: the line goes on with the built-in table.
  }
  trading_.line.SetHolidayFile(bytes ? std::optional<std::span<const std::uint8_t>>(*bytes) : std::nullopt);
}

void ClockModel::UpdateTradingLine() {
  const bool wanted = showTradingLine_ && showFee_;
  if (wanted && !trading_.holidaysLoaded) LoadHolidayFile();
  trading_.line.SetContract(wanted ? fee_.shownContract : std::u16string());
  if (wanted) trading_.line.Update(UnixSeconds(ports_.time->UtcTicks()));
  const std::u16string& text = trading_.line.Shown() ? trading_.line.Text() : std::u16string();
  if (text != tradingLabel_.Caption()) {
    tradingLabel_.SetCaption(text);
    tradingLabel_.SetWidth(trading_.reservedWidth);  // the box keeps the phase's widest width
    ports_.window->Invalidate();
  }
  // Only a new phase (or the line coming or going) changes the labels' places and the tooltip: the
  // countdown of each second does neither.
  if (trading_.line.Generation() != trading_.laidOutGeneration ||
      tradingLabel_.visible != (trading_.line.Shown() && feeLabel_.visible && !feeLabel_.Caption().empty())) {
    Guarded([&] { ArrangeLabels(); });
    ComposeTooltip();
  }
}

void ClockModel::ComposeTooltip() {
  if (!tooltip_.shown) return;
  std::u16string text(kUsageText);
  if (!netTimeLine_.empty()) text += u"\r" + netTimeLine_;
  if (tradingLabel_.visible) {
    for (const std::u16string& line : trading_.line.TooltipLines()) text += u"\r" + line;
  }
  if (tooltip_.text == text) return;
  tooltip_.text = std::move(text);
  ports_.window->Invalidate();
}

}  // namespace clk

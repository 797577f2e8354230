// The context menu: its lines, and what each command does (the colour and font dialogs here; the
// others in the file of what they change).
#include "core/clock/clock_model.h"
#include "core/clock/time_format.h"
#include "core/fee/address.h"

namespace clk {

namespace {

// The menu's lines in order; a line without a command is a separator. The three format captions
// are replaced by the current time each time the menu opens.
struct MenuLine {
  std::optional<Command> command;
  std::u16string_view caption;
};
constexpr MenuLine kMenuLines[] = {
    {Command::ShowUsage, u"使用说明"},
    {std::nullopt, u"-"},
    {Command::PickColor, u"切换颜色"},
    {Command::PickFont, u"切换字体"},
    {std::nullopt, u"-"},
    {Command::FormatDate, u""},
    {Command::FormatTime, u""},
    {Command::FormatSeconds, u""},
    {std::nullopt, u"-"},
    {Command::Transparent, u"底色透明(选中后，录屏软件可能无法录制此悬浮时间)"},
    {Command::ShowFee, u"显示手续费"},
    {Command::ShowTradingLine, u"显示交易时段"},
    {Command::NetTime, u"网络校时"},
    {Command::StartWithWindows, u"开机启动"},
    {Command::OpenSite, u""},
    {Command::OpenFeeList, u"期货手续费列表（每天与交易所同步更新）"},
    {std::nullopt, u"-"},
    {Command::Exit, u"退出时钟"},
};

}  // namespace

void ClockModel::OnCommand(Command command) {
  Guarded([&] {
    switch (command) {
      case Command::ShowUsage: ports_.dialogs->ShowMessage(tooltip_.text); break;
      case Command::PickColor: PickColor(); break;
      case Command::PickFont: PickFont(); break;
      case Command::FormatDate: SelectFormat({.longDate = true}, kFormatDate); break;
      case Command::FormatTime: SelectFormat({.time = true}, kFormatTime); break;
      case Command::FormatSeconds: SelectFormat({.secondsOnly = true}, kFormatSeconds); break;
      case Command::Transparent: ToggleTransparent(); break;
      case Command::ShowFee: ToggleFee(); break;
      case Command::ShowTradingLine: ToggleTradingLine(); break;
      case Command::NetTime: ToggleNetTime(); break;
      case Command::StartWithWindows: ToggleStartWithWindows(); break;
      case Command::OpenSite: ports_.browser->Open(ToolsPageAddress(siteHost_)); break;
      case Command::OpenFeeList: ports_.browser->Open(FeeListPageAddress(siteHost_)); break;
      case Command::Exit: Exit(); break;
    }
  });
}

std::vector<MenuEntry> ClockModel::Menu() const {
  std::vector<MenuEntry> menu;
  for (const MenuLine& line : kMenuLines) {
    if (line.command == Command::StartWithWindows && !ports_.startWithWindows) continue;
    MenuEntry entry{line.command, std::u16string(line.caption), false};
    if (line.command) {
      switch (*line.command) {
        case Command::FormatDate: entry.caption = formatCaptions_[0]; entry.checked = formats_.longDate; break;
        case Command::FormatTime: entry.caption = formatCaptions_[1]; entry.checked = formats_.time; break;
        case Command::FormatSeconds:
          entry.caption = formatCaptions_[2];
          entry.checked = formats_.secondsOnly;
          break;
        case Command::Transparent: entry.checked = transparent_; break;
        case Command::ShowFee: entry.checked = showFee_; break;
        case Command::ShowTradingLine: entry.checked = showTradingLine_; break;
        case Command::NetTime: entry.checked = netTime_; break;
        case Command::StartWithWindows: entry.checked = startsWithWindows_; break;
        case Command::OpenSite: entry.caption = u"veltrano(" + siteHost_ + u")-更多期货小工具"; break;
        default: break;
      }
    }
    menu.push_back(std::move(entry));
  }
  return menu;
}

void ClockModel::PickColor() {
  if (const auto chosen = ports_.dialogs->PickColor(colorDialogPreset_)) {
    colorDialogPreset_ = *chosen;
    timeLabel_.SetFontColor(*chosen);
    ports_.window->Invalidate();
  }
  SaveAll();
}

void ClockModel::PickFont() {
  Font initial = DefaultDialogFont(timeLabel_.GetFont().pixelsPerInch);
  initial.Assign(timeLabel_.GetFont());
  if (const auto chosen = ports_.dialogs->PickFont(initial)) {
    timeLabel_.SetFont(*chosen);
    SaveAll();
  }
}

}  // namespace clk

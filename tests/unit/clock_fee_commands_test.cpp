// The fee under the time and the context menu's commands.
#include <gtest/gtest.h>

#include "clock_fakes.h"

namespace clk::test {
namespace {

TEST(FeeDisplay, PollSequenceAppliesRepliesAndRetries) {
  Rig rig;
  ClockModel& f = rig.Start();
  f.OnSecond();
  const int timeOnly = rig.window.bounds.bottom - rig.window.bounds.top;

  f.OnTimer(Timer::FeePoll);
  ASSERT_EQ(rig.fee.started.size(), 1u);
  EXPECT_EQ(rig.fee.started[0], u"");
  f.OnTimer(Timer::FeePoll);  // one poll at a time
  EXPECT_EQ(rig.fee.started.size(), 1u);

  rig.fee.Finish(u"rb2410", u"x|y|z");
  EXPECT_EQ(f.FeeLabel().Caption(), u"x");
  EXPECT_EQ(f.FeeNoteLabel().Caption(), u"y");
  EXPECT_EQ(f.ShownContract(), u"rb2410");
  EXPECT_EQ(rig.window.bounds.bottom - rig.window.bounds.top, timeOnly + f.FeeLabel().Height());

  f.OnTimer(Timer::FeePoll);
  EXPECT_EQ(rig.fee.started.back(), u"rb2410");  // the worker skips the request while unchanged
  rig.fee.Finish(u"ag2412", u"only");            // one field: shown, asked again
  EXPECT_EQ(f.FeeLabel().Caption(), u"only");
  EXPECT_EQ(f.FeeNoteLabel().Caption(), u"y");
  EXPECT_EQ(f.ShownContract(), u"rb2410");

  f.OnTimer(Timer::FeePoll);
  rig.fee.Finish(u"ag2412", u"");  // failed: nothing changes
  EXPECT_EQ(f.FeeLabel().Caption(), u"only");

  f.OnTimer(Timer::FeePoll);
  rig.fee.Finish(u"ag2412", u"|d");  // an empty fee shows the time alone
  EXPECT_EQ(f.ShownContract(), u"ag2412");
  EXPECT_EQ(rig.window.bounds.bottom - rig.window.bounds.top, timeOnly);
}

TEST(FeeDisplay, SwitchOffStopsPollingAndSaves) {
  Rig rig;
  ClockModel& f = rig.Start();
  f.OnCommand(Command::ShowFee);
  EXPECT_FALSE(f.ShowsFee());
  EXPECT_FALSE(EntryFor(f, Command::ShowFee).checked);
  EXPECT_FALSE(f.FeeLabel().visible);
  EXPECT_NE(rig.files.Text(rig.IniPath()).find("showmenufee=0"), std::string::npos);
  f.OnTimer(Timer::FeePoll);
  EXPECT_TRUE(rig.fee.started.empty());
  f.OnCommand(Command::ShowFee);
  f.OnTimer(Timer::FeePoll);
  EXPECT_EQ(rig.fee.started.size(), 1u);
  // Switched off while that lookup is under way: its reply changes nothing.
  f.OnCommand(Command::ShowFee);
  rig.fee.Finish(u"rb2410", u"x|y");
  EXPECT_EQ(f.FeeLabel().Caption(), u"");
  EXPECT_EQ(f.ShownContract(), u"");
}

TEST(FeeDisplay, ClickOpensTheContractPage) {
  Rig rig;
  ClockModel& f = rig.Start();
  rig.ClickAt(f.FeeLabel());  // nothing shown yet: nothing opens
  EXPECT_TRUE(rig.browser.opened.empty());
  f.OnTimer(Timer::FeePoll);
  rig.fee.Finish(u"IF2412", u"a|b");
  rig.ClickAt(f.FeeLabel());
  ASSERT_EQ(rig.browser.opened.size(), 1u);
  EXPECT_EQ(rig.browser.opened[0], u"https://www.veltrano.example/shouxufei/heyue/IF");
}

TEST(Commands, ColorDialogOpensOnTheLastAcceptedColorAndAlwaysSaves) {
  Rig rig;
  ClockModel& f = rig.Start();
  f.OnCommand(Command::PickColor);  // cancelled
  EXPECT_EQ(rig.dialogs.colorPresets.back(), clBlack);
  EXPECT_EQ(f.TimeLabel().GetFont().color, clRed);
  EXPECT_EQ(rig.files.writes.size(), 2u);  // still saved
  rig.dialogs.colorAnswer = 0x000080FF;
  f.OnCommand(Command::PickColor);
  EXPECT_EQ(f.TimeLabel().GetFont().color, 0x000080FFu);
  EXPECT_NE(rig.files.Text(rig.IniPath()).find("lblcolor=$000080FF"), std::string::npos);
  rig.dialogs.colorAnswer.reset();
  f.OnCommand(Command::PickColor);
  EXPECT_EQ(rig.dialogs.colorPresets.back(), 0x000080FFu);
}

TEST(Commands, FontDialogPresetFromTheTimeAndSavesOnlyWhenAccepted) {
  Rig rig;
  ClockModel& f = rig.Start();
  f.OnCommand(Command::PickFont);  // cancelled
  ASSERT_EQ(rig.dialogs.fontPresets.size(), 1u);
  EXPECT_EQ(rig.dialogs.fontPresets[0].name, u"微软雅黑");
  EXPECT_EQ(rig.dialogs.fontPresets[0].color, clRed);
  EXPECT_TRUE(rig.files.writes.empty());
  Font chosen = f.TimeLabel().GetFont();
  chosen.name = u"Arial";
  chosen.SetSize(30);
  chosen.color = 0x00FF0000;
  rig.dialogs.fontAnswer = chosen;
  f.OnCommand(Command::PickFont);
  EXPECT_EQ(f.TimeLabel().GetFont().name, u"Arial");
  EXPECT_EQ(f.TimeLabel().GetFont().color, 0x00FF0000u);
  EXPECT_NE(rig.files.Text(rig.IniPath()).find("lblcolor=clBlue\r\nfontsize=30"), std::string::npos);
}

TEST(Commands, UsageBoxAndPages) {
  Rig rig;
  ClockModel& f = rig.Start();
  f.OnCommand(Command::ShowUsage);
  ASSERT_EQ(rig.dialogs.messages.size(), 1u);
  EXPECT_EQ(rig.dialogs.messages[0], kUsageText);
  EXPECT_EQ(rig.dialogs.messages[0].size(), 145u);
  EXPECT_EQ(rig.dialogs.messages[0].substr(0, 8), u"使用说明V3：\r");
  f.OnCommand(Command::OpenSite);
  f.OnCommand(Command::OpenFeeList);
  EXPECT_EQ(rig.browser.opened, (std::vector<std::u16string>{u"https://www.veltrano.example/p/2395",
                                                             u"https://www.veltrano.example/shouxufei"}));
  EXPECT_TRUE(rig.files.writes.empty());
}

TEST(Menu, EighteenItemsInOrder) {
  Rig rig;
  ClockModel& f = rig.Start();
  std::vector<std::u16string> captions;
  for (const MenuEntry& m : f.Menu()) {
    captions.push_back(m.caption);
    EXPECT_EQ(m.IsSeparator(), m.caption == u"-");
  }
  const std::vector<std::u16string> want = {
      u"使用说明", u"-", u"切换颜色", u"切换字体", u"-", u"显示格式：2023-09-10 周日 11:58:15",
      u"显示格式：11:58:15", u"显示格式：15（只显示秒钟）", u"-",
      u"底色透明(选中后，录屏软件可能无法录制此悬浮时间)", u"显示手续费", u"显示交易时段", u"网络校时", u"开机启动",
      u"veltrano(www.veltrano.example)-更多期货小工具", u"期货手续费列表（每天与交易所同步更新）", u"-",
      u"退出时钟"};
  EXPECT_EQ(captions, want);

  // Without a start-up entry to write (a platform without one) the line is left out.
  Rig without;
  Ports none{&without.time, &without.measurer, &without.screen, &without.window, &without.dialogs,
             &without.files, &without.browser, &without.fee, &without.netTime, nullptr};
  ClockModel bare(none, std::u16string(kSiteHost));
  for (const MenuEntry& m : bare.Menu()) EXPECT_NE(m.command, Command::StartWithWindows);
  EXPECT_EQ(bare.Menu().size(), want.size() - 1);
}

TEST(NetTime, SwitchIsSavedAndPassedOnAndTheTooltipSaysWhatWasFound) {
  Rig rig;
  ClockModel& f = rig.Start();
  EXPECT_EQ(rig.netTime.calls, std::vector<std::string>{"off"});  // no key: off
  EXPECT_FALSE(EntryFor(f, Command::NetTime).checked);
  f.OnNetTimeUpdate(u"已按网络时间校准：电脑时钟慢 1.234 秒");  // late, from before: nothing
  EXPECT_EQ(f.Tooltip().text, kUsageText);
  f.OnTimeChanged();  // off: the worker is not bothered
  EXPECT_EQ(rig.netTime.calls.size(), 1u);

  const int ticks = rig.window.tickRequests;
  f.OnCommand(Command::NetTime);
  EXPECT_TRUE(f.UsesNetTime());
  EXPECT_TRUE(EntryFor(f, Command::NetTime).checked);
  EXPECT_EQ(rig.netTime.calls.back(), "on");
  EXPECT_NE(rig.files.Text(rig.IniPath()).find("fontsize=24\r\nnettime=1\r\n"), std::string::npos);
  f.OnNetTimeUpdate(u"已按网络时间校准：电脑时钟慢 1.234 秒");
  EXPECT_EQ(f.Tooltip().text, std::u16string(kUsageText) + u"\r已按网络时间校准：电脑时钟慢 1.234 秒");
  EXPECT_GT(rig.window.tickRequests, ticks + 1);  // the corrected time shows at once

  f.OnTimeChanged();  // the PC's clock jumped: measured again, the line goes until then
  EXPECT_EQ(rig.netTime.calls.back(), "time changed");
  EXPECT_EQ(f.Tooltip().text, kUsageText);
  f.OnNetTimeUpdate(u"网络校时：时间服务器无应答，显示电脑时间");
  f.OnResumed();
  EXPECT_EQ(rig.netTime.calls.back(), "resumed");
  EXPECT_EQ(f.Tooltip().text, kUsageText);

  f.OnNetTimeUpdate(u"已按网络时间校准：电脑时钟快 0.087 秒");
  f.OnCommand(Command::NetTime);  // off again: the line goes, the key stays in the file
  EXPECT_EQ(rig.netTime.calls.back(), "off");
  EXPECT_EQ(f.Tooltip().text, kUsageText);
  EXPECT_NE(rig.files.Text(rig.IniPath()).find("nettime=0\r\n"), std::string::npos);
}

TEST(NetTime, SavedSwitchTurnsItOnAtStart) {
  Rig rig;
  rig.files.Put(rig.IniPath(), "[winstate]\r\nnettime=1\r\n");
  ClockModel& f = rig.Start();
  EXPECT_TRUE(f.UsesNetTime());
  EXPECT_EQ(rig.netTime.calls, std::vector<std::string>{"on"});
}

}  // namespace
}  // namespace clk::test

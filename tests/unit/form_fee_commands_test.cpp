// The fee under the time and the context menu's commands.
#include <gtest/gtest.h>

#include "form_fakes.h"

namespace clk::test {
namespace {

TEST(FeeDisplay, PollSequenceAppliesRepliesAndRetries) {
  Rig rig;
  Tclockform& f = rig.Start();
  f.Timer1Timer();
  const int timeOnly = rig.window.bounds.bottom - rig.window.bounds.top;

  f.TimerFeeTimer();
  ASSERT_EQ(rig.fee.started.size(), 1u);
  EXPECT_EQ(rig.fee.started[0], u"");
  f.TimerFeeTimer();  // one poll at a time
  EXPECT_EQ(rig.fee.started.size(), 1u);

  rig.fee.Finish(u"rb2410", u"x|y|z");
  EXPECT_EQ(f.lblfee.Caption(), u"x");
  EXPECT_EQ(f.lblfeedesc.Caption(), u"y");
  EXPECT_EQ(f.LastContract, u"rb2410");
  EXPECT_EQ(rig.window.bounds.bottom - rig.window.bounds.top, timeOnly + f.lblfee.Height());

  f.TimerFeeTimer();
  EXPECT_EQ(rig.fee.started.back(), u"rb2410");  // the worker skips the request while unchanged
  rig.fee.Finish(u"ag2412", u"only");            // one field: shown, asked again
  EXPECT_EQ(f.lblfee.Caption(), u"only");
  EXPECT_EQ(f.lblfeedesc.Caption(), u"y");
  EXPECT_EQ(f.LastContract, u"rb2410");

  f.TimerFeeTimer();
  rig.fee.Finish(u"ag2412", u"");  // failed: nothing changes
  EXPECT_EQ(f.lblfee.Caption(), u"only");

  f.TimerFeeTimer();
  rig.fee.Finish(u"ag2412", u"|d");  // an empty fee shows the time alone
  EXPECT_EQ(f.LastContract, u"ag2412");
  EXPECT_EQ(rig.window.bounds.bottom - rig.window.bounds.top, timeOnly);
}

TEST(FeeDisplay, SwitchOffStopsPollingAndSaves) {
  Rig rig;
  Tclockform& f = rig.Start();
  f.menufeeClick();
  EXPECT_FALSE(f.menufee.checked);
  EXPECT_FALSE(f.lblfee.visible);
  EXPECT_NE(rig.files.Text(rig.IniPath()).find("showmenufee=0"), std::string::npos);
  f.TimerFeeTimer();
  EXPECT_TRUE(rig.fee.started.empty());
  f.menufeeClick();
  f.TimerFeeTimer();
  EXPECT_EQ(rig.fee.started.size(), 1u);
  // Switched off while that lookup is under way: its reply changes nothing.
  f.menufeeClick();
  rig.fee.Finish(u"rb2410", u"x|y");
  EXPECT_EQ(f.lblfee.Caption(), u"");
  EXPECT_EQ(f.LastContract, u"");
}

TEST(FeeDisplay, ClickOpensTheContractPage) {
  Rig rig;
  Tclockform& f = rig.Start();
  f.lblfeeClick();  // nothing shown yet: nothing opens
  EXPECT_TRUE(rig.browser.opened.empty());
  f.TimerFeeTimer();
  rig.fee.Finish(u"IF2412", u"a|b");
  f.lblfeeClick();
  ASSERT_EQ(rig.browser.opened.size(), 1u);
  EXPECT_EQ(rig.browser.opened[0], u"https://" CLOCK_SITE_HOST "/shouxufei/heyue/IF");
}

TEST(Commands, ColourDialogOpensOnTheLastAcceptedColourAndAlwaysSaves) {
  Rig rig;
  Tclockform& f = rig.Start();
  f.N2Click();  // cancelled
  EXPECT_EQ(rig.dialogs.colorPresets.back(), clBlack);
  EXPECT_EQ(f.lbltime.GetFont().color, clRed);
  EXPECT_EQ(rig.files.writes.size(), 2u);  // still saved
  rig.dialogs.colorAnswer = 0x000080FF;
  f.N2Click();
  EXPECT_EQ(f.lbltime.GetFont().color, 0x000080FFu);
  EXPECT_NE(rig.files.Text(rig.IniPath()).find("lblcolor=$000080FF"), std::string::npos);
  rig.dialogs.colorAnswer.reset();
  f.N2Click();
  EXPECT_EQ(rig.dialogs.colorPresets.back(), 0x000080FFu);
}

TEST(Commands, FontDialogPresetFromTheTimeAndSavesOnlyWhenAccepted) {
  Rig rig;
  Tclockform& f = rig.Start();
  f.N4Click();  // cancelled
  ASSERT_EQ(rig.dialogs.fontPresets.size(), 1u);
  EXPECT_EQ(rig.dialogs.fontPresets[0].name, u"微软雅黑");
  EXPECT_EQ(rig.dialogs.fontPresets[0].color, clRed);
  EXPECT_TRUE(rig.files.writes.empty());
  Font chosen = f.lbltime.GetFont();
  chosen.name = u"Arial";
  chosen.SetSize(30);
  chosen.color = 0x00FF0000;
  rig.dialogs.fontAnswer = chosen;
  f.N4Click();
  EXPECT_EQ(f.lbltime.GetFont().name, u"Arial");
  EXPECT_EQ(f.lbltime.GetFont().color, 0x00FF0000u);
  EXPECT_NE(rig.files.Text(rig.IniPath()).find("lblcolor=clBlue\r\nfontsize=30"), std::string::npos);
}

TEST(Commands, UsageBoxAndPages) {
  Rig rig;
  Tclockform& f = rig.Start();
  f.MenuCommand(kIdN6);
  ASSERT_EQ(rig.dialogs.messages.size(), 1u);
  EXPECT_EQ(rig.dialogs.messages[0].size(), 145u);
  EXPECT_EQ(rig.dialogs.messages[0].substr(0, 8), u"使用说明V3：\r");
  f.MenuCommand(kIdN3);
  f.MenuCommand(kIdN5);
  EXPECT_EQ(rig.browser.opened, (std::vector<std::u16string>{u"https://" CLOCK_SITE_HOST "/p/2395",
                                                             u"https://" CLOCK_SITE_HOST "/shouxufei"}));
  EXPECT_TRUE(rig.files.writes.empty());
}

TEST(Menu, FifteenItemsInOrder) {
  Rig rig;
  Tclockform& f = rig.Start();
  std::vector<std::u16string> captions;
  for (const MenuItem* m : f.PopupMenu1) captions.push_back(m->caption);
  const std::vector<std::u16string> want = {
      u"使用说明", u"-", u"切换颜色", u"切换字体", u"-", u"显示格式：2023-09-10 周日 11:58:15",
      u"显示格式：11:58:15", u"显示格式：15（只显示秒钟）", u"-",
      u"底色透明(选中后，录屏软件可能无法录制此悬浮时间)", u"显示手续费",
      u"veltrano(" CLOCK_SITE_HOST ")-更多期货小工具", u"期货手续费列表（每天与交易所同步更新）", u"-",
      u"退出时钟"};
  EXPECT_EQ(captions, want);
}

}  // namespace
}  // namespace clk::test

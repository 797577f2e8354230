// Start-up, the tick and the display formats of the clock form.
#include <gtest/gtest.h>

#include "form_fakes.h"

namespace clk::test {
namespace {

TEST(ClockStartup, FormatChosenFromSavedSwitches) {
  struct Case { const char* longdate; const char* miao; const char* time; const char16_t* datestr;
                bool wantTime; };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, u"hh:mm:ss", true},  // nothing saved: the time format
      {"0", "0", "0", u"hh:mm:ss", true},
      {"1", "0", "0", u"yyyy-mm-dd ddd hh:mm:ss", false},
      {"0", "1", "0", u"ss", false},
      {"1", "1", "0", u"yyyy-mm-dd ddd hh:mm:ss", false},  // the long format wins
      {"0", "1", "1", u"ss", true},                        // both keep their marks
      {"0", "0", "1", u"hh:mm:ss", true},
  };
  for (const auto& c : cases) {
    Rig rig;
    if (c.longdate) {
      rig.files.Put(rig.IniPath(), std::string("[winstate]\r\nshowlongdate=") + c.longdate + "\r\nshowmiao=" +
                                       c.miao + "\r\nshowtime=" + c.time + "\r\n");
    }
    Tclockform& f = rig.Start();
    EXPECT_EQ(f.datestr, c.datestr);
    EXPECT_EQ(f.menutime.checked, c.wantTime);
    EXPECT_TRUE(f.datestr_old.empty());
    EXPECT_TRUE(rig.window.tickRunning);
  }
}

TEST(ClockTick, FirstTickShowsTimeAndLaysOutOnlyWhenFormatChanged) {
  Rig rig;
  Tclockform& f = rig.Start();
  EXPECT_EQ(f.lbltime.Caption(), u"08:22:22");  // the design caption until the first tick
  const int layouts = rig.window.setBounds;

  f.Timer1Timer();
  EXPECT_EQ(f.lbltime.Caption(), u"11:58:15");
  EXPECT_EQ(f.datestr_old, f.datestr);
  const int afterFirst = rig.window.setBounds;
  EXPECT_GE(afterFirst, layouts);  // laid out (the size may already fit)

  // Within the same second the label is not touched and nothing is repainted.
  const int invalidates = rig.window.invalidates;
  f.Timer1Timer();
  EXPECT_EQ(rig.window.invalidates, invalidates);

  // The next second repaints but does not lay out, even when the text's width changes.
  rig.clock.now.second = 16;
  rig.clock.now.hour = 1;
  f.Timer1Timer();
  EXPECT_EQ(f.lbltime.Caption(), u"01:58:16");
  EXPECT_GT(rig.window.invalidates, invalidates);
  EXPECT_EQ(rig.window.setBounds, afterFirst);
}

TEST(ClockTick, FormatCommandSavesThenNextTickShowsAndLaysOut) {
  Rig rig;
  Tclockform& f = rig.Start();
  f.Timer1Timer();
  const int requests = rig.window.tickRequests;

  f.menudateClick();
  EXPECT_FALSE(f.menumiao.checked);
  EXPECT_FALSE(f.menutime.checked);
  EXPECT_TRUE(f.menudate.checked);
  EXPECT_EQ(f.datestr, u"yyyy-mm-dd ddd hh:mm:ss");
  EXPECT_GT(rig.window.tickRequests, requests);  // shown at once, not at the next second
  EXPECT_EQ(f.lbltime.Caption(), u"11:58:15");    // the save laid out the old text
  EXPECT_NE(rig.files.Text(rig.IniPath()).find("showlongdate=1"), std::string::npos);

  f.Timer1Timer();
  EXPECT_EQ(f.lbltime.Caption(), u"2023-09-10 周日 11:58:15");
  EXPECT_EQ(rig.window.bounds.right - rig.window.bounds.left, f.lbltime.Width() + 5);

  f.menumiaoClick();
  f.Timer1Timer();
  EXPECT_EQ(f.lbltime.Caption(), u"15");
  EXPECT_TRUE(f.menumiao.checked && !f.menutime.checked && !f.menudate.checked);
}

TEST(ClockMenu, PopupCaptionsShowTheCurrentTimeInEachFormat) {
  Rig rig;
  Tclockform& f = rig.Start();
  f.PopupMenu1Popup();
  EXPECT_EQ(f.menumiao.caption, u"显示格式：15（只显示秒）");
  EXPECT_EQ(f.menutime.caption, u"显示格式：11:58:15");
  EXPECT_EQ(f.menudate.caption, u"显示格式：2023-09-10 周日 11:58:15");
}

TEST(ClockClose, ExitCommandSavesTwiceCloseQuerySavesOnce) {
  {
    Rig rig;
    Tclockform& f = rig.Start();
    f.MenuCommand(kIdN1);
    EXPECT_TRUE(rig.window.closed);
    EXPECT_FALSE(rig.window.tickRunning);
    EXPECT_EQ(rig.files.writes, (std::vector<std::u16string>{rig.IniPath(), rig.FontPath(), rig.IniPath(),
                                                             rig.FontPath()}));
  }
  {
    Rig rig;
    rig.Start();
    rig.window.Close();
    EXPECT_TRUE(rig.window.closed);
    EXPECT_EQ(rig.files.writes.size(), 2u);
  }
}

TEST(ClockClose, FailedSaveKeepsWindowOpenAndTicking) {
  Rig rig;
  rig.Start();
  rig.files.failWrites = true;
  rig.window.Close();
  EXPECT_FALSE(rig.window.closed);
  EXPECT_TRUE(rig.window.tickRunning);
  ASSERT_EQ(rig.dialogs.messages.size(), 1u);
  EXPECT_EQ(rig.dialogs.messages[0], u"Unable to write to " + rig.IniPath());
}

}  // namespace
}  // namespace clk::test

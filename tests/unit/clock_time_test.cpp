// Start-up, the tick, the display formats and closing.
#include <gtest/gtest.h>

#include "clock_fakes.h"

namespace clk::test {
namespace {

TEST(ClockStartup, FormatChosenFromSavedSwitches) {
  struct Case { const char* longdate; const char* miao; const char* time; const char16_t* format;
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
    ClockModel& f = rig.Start();
    EXPECT_EQ(f.TimeFormat(), c.format);
    EXPECT_EQ(f.Formats().time, c.wantTime);
    EXPECT_EQ(EntryFor(f, Command::FormatTime).checked, c.wantTime);
    EXPECT_TRUE(f.LaidOutFormat().empty());
    EXPECT_TRUE(rig.window.tickRunning);
  }
}

TEST(ClockStartup, StartsTheTimersWithTheirPeriods) {
  Rig rig;
  rig.Start();
  EXPECT_EQ(rig.window.timers, (std::map<Timer, int>{{Timer::FeePoll, 500},
                                                     {Timer::StackingCheck, 5000},
                                                     {Timer::FirstBackgroundMatch, 1000}}));
}

// A tick that cannot be started (the system has no event or thread to give) is reported in the
// system's words, and start-up goes on.
TEST(ClockStartup, ATickThatCannotStartIsReported) {
  Rig rig;
  rig.window.tickFailure = u"Not enough memory resources are available to process this command.";
  ClockModel& f = rig.Start();
  EXPECT_EQ(rig.dialogs.messages, std::vector<std::u16string>{*rig.window.tickFailure});
  EXPECT_FALSE(rig.window.tickRunning);
  EXPECT_FALSE(rig.window.bounds.right == 0 && rig.window.bounds.bottom == 0) << "the labels were laid out";
  f.OnSecond();
  EXPECT_EQ(f.TimeLabel().Caption(), u"11:58:15");
}

TEST(ClockTick, FirstTickShowsTimeAndLaysOutOnlyWhenFormatChanged) {
  Rig rig;
  ClockModel& f = rig.Start();
  EXPECT_EQ(f.TimeLabel().Caption(), u"08:22:22");  // the design caption until the first tick
  const int layouts = rig.window.setBounds;

  f.OnSecond();
  EXPECT_EQ(f.TimeLabel().Caption(), u"11:58:15");
  EXPECT_EQ(f.LaidOutFormat(), f.TimeFormat());
  const int afterFirst = rig.window.setBounds;
  EXPECT_GE(afterFirst, layouts);  // laid out (the size may already fit)

  // Within the same second the label is not touched and nothing is repainted.
  const int invalidates = rig.window.invalidates;
  f.OnSecond();
  EXPECT_EQ(rig.window.invalidates, invalidates);

  // The next second repaints but does not lay out, even when the text's width changes (here the
  // user's regional settings dropped the time separator).
  rig.time.now.second = 16;
  rig.time.now.hour = 1;
  rig.time.locale.timeSeparator = u"";
  f.OnSecond();
  EXPECT_EQ(f.TimeLabel().Caption(), u"015816");
  EXPECT_GT(rig.window.invalidates, invalidates);
  EXPECT_EQ(rig.window.setBounds, afterFirst);
  EXPECT_EQ(rig.WindowWidth(), 8 * 24 + 5);  // still sized to the first tick's text
}

TEST(ClockTick, FirstTickLaysOutForTheFormatsText) {
  // The start lays the window out for the design caption; the first tick lays it out again for the
  // saved format's text, here the seconds alone.
  Rig rig;
  rig.files.Put(rig.IniPath(), "[winstate]\r\nshowmiao=1\r\n");
  ClockModel& f = rig.Start();
  EXPECT_EQ(rig.WindowWidth(), 8 * 24 + 5);
  const int layouts = rig.window.setBounds;
  f.OnSecond();
  EXPECT_EQ(f.TimeLabel().Caption(), u"15");
  EXPECT_GT(rig.window.setBounds, layouts);
  EXPECT_EQ(rig.WindowWidth(), 2 * 24 + 5);
}

TEST(ClockTick, FormatCommandSavesThenNextTickShowsAndLaysOut) {
  Rig rig;
  ClockModel& f = rig.Start();
  f.OnSecond();
  const int requests = rig.window.tickRequests;

  f.OnCommand(Command::FormatDate);
  EXPECT_FALSE(f.Formats().secondsOnly);
  EXPECT_FALSE(f.Formats().time);
  EXPECT_TRUE(f.Formats().longDate);
  EXPECT_EQ(f.TimeFormat(), u"yyyy-mm-dd ddd hh:mm:ss");
  EXPECT_GT(rig.window.tickRequests, requests);  // shown at once, not at the next second
  EXPECT_EQ(f.TimeLabel().Caption(), u"11:58:15");    // the save laid out the old text
  EXPECT_NE(rig.files.Text(rig.IniPath()).find("showlongdate=1"), std::string::npos);

  f.OnSecond();
  EXPECT_EQ(f.TimeLabel().Caption(), u"2023-09-10 周日 11:58:15");
  EXPECT_EQ(rig.window.bounds.right - rig.window.bounds.left, f.TimeLabel().Width() + 5);

  f.OnCommand(Command::FormatSeconds);
  f.OnSecond();
  EXPECT_EQ(f.TimeLabel().Caption(), u"15");
  EXPECT_TRUE(f.Formats().secondsOnly && !f.Formats().time && !f.Formats().longDate);
}

TEST(ClockMenu, PopupCaptionsShowTheCurrentTimeInEachFormat) {
  Rig rig;
  ClockModel& f = rig.Start();
  f.OnMenuOpening();
  EXPECT_EQ(EntryFor(f, Command::FormatSeconds).caption, u"显示格式：15（只显示秒）");
  EXPECT_EQ(EntryFor(f, Command::FormatTime).caption, u"显示格式：11:58:15");
  EXPECT_EQ(EntryFor(f, Command::FormatDate).caption, u"显示格式：2023-09-10 周日 11:58:15");
}

TEST(ClockClose, ExitCommandSavesTwiceCloseQuerySavesOnce) {
  {
    Rig rig;
    rig.Start();
    rig.model->OnCommand(Command::Exit);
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

// Whichever way the clock is closed, a save that fails shows its error, then asks once whether to
// close anyway: No keeps a ticking clock, Yes closes it without saving.
TEST(ClockClose, FailedSaveAsksWhetherToCloseAnyway) {
  struct Case { bool byExitCommand; bool yes; };
  for (const Case c : {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
    Rig rig;
    ClockModel& f = rig.Start();
    rig.files.failWrites = true;
    rig.dialogs.yesAnswer = c.yes;
    if (c.byExitCommand) f.OnCommand(Command::Exit); else rig.window.Close();
    EXPECT_EQ(rig.window.closed, c.yes) << c.byExitCommand << c.yes;
    EXPECT_EQ(rig.window.tickRunning, !c.yes) << c.byExitCommand << c.yes;
    EXPECT_EQ(f.Ticking(), !c.yes);
    ASSERT_EQ(rig.dialogs.messages.size(), 1u);
    EXPECT_EQ(rig.dialogs.messages[0], u"Unable to write to " + rig.IniPath());
    EXPECT_EQ(rig.dialogs.questions, std::vector<std::u16string>{u"设置无法保存。仍然退出时钟吗？"});
    EXPECT_TRUE(rig.files.writes.empty());
    if (!c.yes) {
      // The clock that stayed shows the next second.
      rig.time.now.second = 16;
      f.OnSecond();
      EXPECT_EQ(f.TimeLabel().Caption(), u"11:58:16");
    }
  }
}

TEST(ClockSession, EndingSavesWithoutABoxAndACancelRestartsTheTick) {
  {
    Rig rig;
    ClockModel& f = rig.Start();
    f.OnSessionEnding();
    EXPECT_EQ(rig.files.writes.size(), 2u);
    EXPECT_FALSE(rig.window.tickRunning);
    f.OnSessionEndCancelled();
    EXPECT_TRUE(rig.window.tickRunning);
    EXPECT_TRUE(rig.dialogs.messages.empty());
  }
  {
    Rig rig;
    ClockModel& f = rig.Start();
    rig.files.failWrites = true;
    f.OnSessionEnding();
    EXPECT_TRUE(rig.dialogs.messages.empty());  // nothing may hold up the shutdown
    EXPECT_TRUE(rig.dialogs.questions.empty());
    f.OnSessionEndCancelled();                   // the session goes on: now it is told
    EXPECT_TRUE(rig.window.tickRunning);
    ASSERT_EQ(rig.dialogs.messages.size(), 1u);
    EXPECT_EQ(rig.dialogs.messages[0], u"Unable to write to " + rig.IniPath());
    f.OnSecond();
    EXPECT_EQ(f.TimeLabel().Caption(), u"11:58:15");
  }
}

}  // namespace
}  // namespace clk::test

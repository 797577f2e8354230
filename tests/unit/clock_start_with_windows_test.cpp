// Starting with Windows: the command the clock writes into the user's start-up list, which
// commands found there start this very program, and the menu's switch.
#include <gtest/gtest.h>

#include "clock_fakes.h"
#include "core/clock/start_with_windows.h"
#include "core/ui/text.h"

namespace clk::test {
namespace {

constexpr std::u16string_view kProgram = u"D:\\工具\\My Clock\\clock.exe";

TEST(StartupCommand, IsTheProgramsPathQuoted) {
  EXPECT_EQ(StartupCommandFor(kProgram), u"\"D:\\工具\\My Clock\\clock.exe\"");
  EXPECT_TRUE(StartupCommandStarts(StartupCommandFor(kProgram), kProgram));
}

TEST(StartupCommand, StartsThisProgramOnlyWhenItNamesThisPath) {
  struct Case {
    std::u16string_view command;
    bool startsThisProgram;
  };
  const Case cases[] = {
      {u"\"D:\\工具\\My Clock\\clock.exe\"", true},
      {u"  \"D:\\工具\\My Clock\\clock.exe\"  ", true},         // blanks around it
      {u"\"d:\\工具\\my clock\\CLOCK.EXE\"", true},              // file names are case-blind
      {u"\"D:\\工具\\My Clock\\clock.exe\" /min", true},         // arguments after the path
      {u"D:\\工具\\My Clock\\clock.exe", true},                  // unquoted
      {u"D:\\工具\\My Clock\\clock.exe /min", true},
      {u"\"C:\\Old place\\clock.exe\"", false},                 // the program moved since
      {u"\"D:\\工具\\My Clock\\clock.exe.bak\"", false},
      {u"\"D:\\工具\\My Clock\\clock.ex\"", false},
      {u"\"D:\\工具\\My Clock\\clock.exe\"x", false},            // no blank after the quote
      {u"D:\\工具\\My Clock\\clock.exex", false},
      {u"D:\\工具\\My Clock\\clock", false},
      {u"\"D:\\工具\\My Clock\\clock.exe", false},               // quote never closed
      {u"\"\"", false},
      {u"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StartupCommandStarts(c.command, kProgram), c.startsThisProgram) << ToUtf8(c.command);
}

TEST(StartupCommand, AnUnknownProgramPathMatchesNothing) {
  EXPECT_FALSE(StartupCommandStarts(u"\"\"", u""));
  EXPECT_FALSE(StartupCommandStarts(u"", u""));
}

constexpr std::u16string_view kOwnCommand = u"\"D:\\工具\\clock.exe\"";  // the fake program's path, quoted

TEST(StartWithWindows, TheSwitchWritesAndDeletesTheEntryAndStoresNothingInTheSettings) {
  Rig rig;
  ClockModel& f = rig.Start();
  f.OnMenuOpening();
  EXPECT_FALSE(EntryFor(f, Command::StartWithWindows).checked);

  f.OnCommand(Command::StartWithWindows);
  EXPECT_EQ(rig.startWithWindows.command, kOwnCommand);
  EXPECT_TRUE(f.StartsWithWindows());
  f.OnMenuOpening();
  EXPECT_TRUE(EntryFor(f, Command::StartWithWindows).checked);

  f.OnCommand(Command::StartWithWindows);
  EXPECT_EQ(rig.startWithWindows.command, std::nullopt);
  f.OnMenuOpening();
  EXPECT_FALSE(EntryFor(f, Command::StartWithWindows).checked);

  EXPECT_TRUE(rig.files.writes.empty()) << "the switch saves nothing";
  f.OnCommand(Command::StartWithWindows);
  rig.SaveNow();
  const std::string ini = rig.files.Text(rig.IniPath());
  ASSERT_FALSE(ini.empty());
  EXPECT_EQ(ini.find("clock.exe"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("veltrano clock"), std::string::npos) << ini;
  EXPECT_TRUE(rig.dialogs.messages.empty());
}

TEST(StartWithWindows, TheCheckMarkShowsTheEntryAsItIsWhenTheMenuOpens) {
  struct Case {
    std::optional<std::u16string> entry;
    bool checked;
  };
  const Case cases[] = {
      {std::nullopt, false},
      {std::u16string(kOwnCommand), true},
      {u"d:\\工具\\CLOCK.exe", true},               // written by hand: unquoted, other case
      {u"\"C:\\Old place\\clock.exe\"", false},     // the program was moved since
      {u"\"D:\\工具\\other.exe\"", false},
  };
  Rig rig;
  ClockModel& f = rig.Start();
  for (const Case& c : cases) {
    rig.startWithWindows.command = c.entry;
    f.OnMenuOpening();  // the user changed the entry elsewhere in between
    EXPECT_EQ(EntryFor(f, Command::StartWithWindows).checked, c.checked) << ToUtf8(c.entry.value_or(u"(none)"));
  }
  EXPECT_EQ(rig.startWithWindows.writes + rig.startWithWindows.deletes, 0) << "opening the menu only reads";
}

TEST(StartWithWindows, AnEntryNamingAnotherFolderShowsOffAndSwitchingOnRewritesIt) {
  Rig rig;
  ClockModel& f = rig.Start();
  rig.startWithWindows.command = u"\"C:\\Old place\\clock.exe\"";
  f.OnMenuOpening();
  f.OnCommand(Command::StartWithWindows);
  EXPECT_EQ(rig.startWithWindows.command, kOwnCommand);
  EXPECT_EQ(rig.startWithWindows.deletes, 0);
  EXPECT_TRUE(f.StartsWithWindows());
}

TEST(StartWithWindows, TheSwitchDoesWhatTheMenuOffered) {
  // The menu showed the line checked; the entry went away before the user chose it: the user asked
  // for off, and off it stays.
  Rig rig;
  ClockModel& f = rig.Start();
  rig.startWithWindows.command = std::u16string(kOwnCommand);
  f.OnMenuOpening();
  rig.startWithWindows.command.reset();
  f.OnCommand(Command::StartWithWindows);
  EXPECT_EQ(rig.startWithWindows.command, std::nullopt);
  EXPECT_FALSE(f.StartsWithWindows());
}

TEST(StartWithWindows, ARefusalIsReportedWithTheSystemsTextAndTheClockGoesOn) {
  struct Case {
    const char* what;
    std::optional<std::u16string> entryBefore;
  };
  for (const Case& c : {Case{"switching on", std::nullopt}, Case{"switching off", std::u16string(kOwnCommand)}}) {
    Rig rig;
    ClockModel& f = rig.Start();
    rig.startWithWindows.command = c.entryBefore;
    rig.startWithWindows.refusal = u"拒绝访问。";
    f.OnMenuOpening();
    const bool before = f.StartsWithWindows();
    f.OnCommand(Command::StartWithWindows);
    ASSERT_EQ(rig.dialogs.messages.size(), 1u) << c.what;
    EXPECT_EQ(rig.dialogs.messages[0], u"开机启动设置失败：拒绝访问。") << c.what;
    EXPECT_EQ(rig.startWithWindows.command, c.entryBefore) << c.what;
    EXPECT_EQ(f.StartsWithWindows(), before) << c.what << ": the check mark still tells the truth";
    EXPECT_TRUE(f.Ticking()) << c.what;
    EXPECT_TRUE(rig.window.tickRunning) << c.what;
  }
}

// A program that cannot learn its own path is started by no entry, and cannot write one.
struct PathlessProgram : FakeStartWithWindows {
  std::u16string ProgramPath() override { throw Error(u"系统找不到指定的路径。"); }
};

TEST(StartWithWindows, AnUnknownProgramPathShowsOffAndSwitchingOnReportsWhy) {
  Rig rig;
  PathlessProgram pathless;
  pathless.command = std::u16string(kOwnCommand);
  Ports ports{&rig.time, &rig.measurer, &rig.screen, &rig.window, &rig.dialogs, &rig.files, &rig.browser,
              &rig.fee, &rig.netTime, &pathless};
  ClockModel f(ports, std::u16string(kSiteHost));
  rig.window.model = &f;
  f.Start();
  f.OnMenuOpening();
  EXPECT_FALSE(EntryFor(f, Command::StartWithWindows).checked);
  f.OnCommand(Command::StartWithWindows);
  EXPECT_EQ(rig.dialogs.messages, (std::vector<std::u16string>{u"开机启动设置失败：系统找不到指定的路径。"}));
  EXPECT_EQ(pathless.writes, 0);
}

}  // namespace
}  // namespace clk::test

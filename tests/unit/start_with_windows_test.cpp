// Starting with Windows: the command the clock writes into the user's start-up list, and which
// commands found there start this very program.
#include <gtest/gtest.h>

#include "core/clock/start_with_windows.h"
#include "core/ui/text.h"

namespace clk {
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

}  // namespace
}  // namespace clk

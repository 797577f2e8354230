// Loading and saving the user's choices through the clock form.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "clock_fakes.h"
#include "core/settings/font_stream.h"

namespace clk::test {
namespace {

TEST(Settings, FirstSaveOnAFullHdScreenWritesTheTenLines) {
  Rig rig;
  ClockModel& f = rig.Start();
  EXPECT_TRUE(rig.files.writes.empty());  // nothing is written until the first save
  EXPECT_EQ(f.Bounds().left, 960);
  EXPECT_EQ(f.Bounds().top, 540);
  rig.SaveNow();
  EXPECT_EQ(rig.files.Text(rig.IniPath()),
            "[winstate]\r\nTop=540\r\nLeft=960\r\nshowlongdate=0\r\nshowmiao=0\r\nshowtime=1\r\n"
            "showmenufee=1\r\nmenutouming=0\r\nlblcolor=clRed\r\nfontsize=24\r\n");
  // The font file holds the design font, byte for byte the known 138-byte file.
  std::ifstream in(std::string(CLOCK_TEST_DATA) + "/settings/design_font.fnt", std::ios::binary);
  const std::vector<std::uint8_t> design((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(design.size(), 138u);
  EXPECT_EQ(rig.files.files[rig.FontPath()], design);
}

TEST(Settings, OddScreenSizeDropsTheFraction) {
  Rig rig;
  rig.screen.primary = {1365, 1365};
  rig.screen.virtualScreen = {0, 0, 1365, 1365};
  rig.screen.monitors = {{0, 0, 1365, 1365}};
  ClockModel& f = rig.Start();
  EXPECT_EQ(f.Bounds().left, 682);
  EXPECT_EQ(f.Bounds().top, 682);
}

TEST(Settings, EditedFileIsAppliedAndRewrittenKeepingOtherLines) {
  Rig rig;
  rig.files.Put(rig.IniPath(),
                "; my clock\r\n[WinState]\r\ntop=0x64\r\nLeft= 300\r\nshowmiao=-1\r\nshowmenufee=true\r\n"
                "menutouming=2\r\nfontsize=30\r\nlblcolor=clblue\r\n[other]\r\nkeep=me\r\n");
  ClockModel& f = rig.Start();
  EXPECT_EQ(f.Bounds().top, 100);
  EXPECT_EQ(f.Bounds().left, 300);
  EXPECT_TRUE(f.Formats().secondsOnly);
  EXPECT_TRUE(f.ShowsFee());  // "true" is no integer: the default, on
  EXPECT_TRUE(f.Transparent());
  EXPECT_TRUE(f.WindowLayering().colorKey);
  EXPECT_EQ(f.TimeLabel().GetFont().Size(), 30);
  EXPECT_EQ(f.TimeLabel().GetFont().color, 0x00FF0000u);
  EXPECT_EQ(f.TimeFormat(), u"ss");
  rig.SaveNow();
  const std::string text = rig.files.Text(rig.IniPath());
  EXPECT_NE(text.find("; my clock\r\n"), std::string::npos);
  EXPECT_NE(text.find("lblcolor=clBlue\r\n"), std::string::npos);
  EXPECT_NE(text.find("[other]\r\nkeep=me\r\n"), std::string::npos);
  EXPECT_NE(text.find("=100\r\n"), std::string::npos);
}

TEST(Settings, UnreadableColorIsReportedAndStartupGoesOn) {
  Rig rig;
  rig.files.Put(rig.IniPath(), "[winstate]\r\nTop=200\r\nfontsize=20\r\nlblcolor=red\r\n");
  ClockModel& f = rig.Start();
  ASSERT_EQ(rig.dialogs.messages.size(), 1u);
  EXPECT_EQ(rig.dialogs.messages[0], u"'red' is not a valid integer value");
  EXPECT_EQ(f.Bounds().top, 200);                           // keys before it were applied
  EXPECT_EQ(f.TimeLabel().GetFont().Size(), 20);
  EXPECT_EQ(f.TimeLabel().GetFont().color, clRed);     // the colour keeps its design value
  EXPECT_TRUE(rig.window.tickRunning);             // and the clock ticks
}

TEST(Settings, CorruptFontFileIsReportedAndTheClockStillTicks) {
  Rig rig;
  rig.files.Put(rig.IniPath(), "[winstate]\r\nfontsize=30\r\n");
  rig.files.Put(rig.FontPath(), "");
  ClockModel& f = rig.Start();
  ASSERT_EQ(rig.dialogs.messages.size(), 1u);
  EXPECT_EQ(rig.dialogs.messages[0], u"Invalid stream format");
  EXPECT_EQ(f.TimeLabel().GetFont().Size(), 30);  // the font from the settings file stays
  EXPECT_TRUE(rig.window.tickRunning);
}

TEST(Settings, FontFileReplacesSizeAndColorFromTheSettingsFile) {
  Rig rig;
  rig.files.Put(rig.IniPath(), "[winstate]\r\nfontsize=30\r\nlblcolor=clBlue\r\n");
  Font saved = rig.Make().TimeLabel().GetFont();
  saved.SetSize(40);
  saved.color = 0x000080FF;
  saved.name = u"Arial";
  saved.style.bold = true;
  rig.files.files[rig.FontPath()] = WriteFontResource(saved);
  ClockModel& f = rig.Start();
  EXPECT_EQ(f.TimeLabel().GetFont().Size(), 40);
  EXPECT_EQ(f.TimeLabel().GetFont().color, 0x000080FFu);
  EXPECT_EQ(f.TimeLabel().GetFont().name, u"Arial");
  EXPECT_TRUE(f.TimeLabel().GetFont().style.bold);
  rig.SaveNow();
  // Existing keys are rewritten where they stand.
  EXPECT_EQ(rig.files.Text(rig.IniPath()).substr(0, 45), "[winstate]\r\nfontsize=40\r\nlblcolor=$000080FF\r\n");
}

TEST(Settings, FailedWriteLeavesTheOldFilesAndSkipsTheRest) {
  Rig rig;
  ClockModel& f = rig.Start();
  rig.SaveNow();
  const auto ini = rig.files.files[rig.IniPath()];
  rig.files.failWrites = true;
  f.OnCommand(Command::FormatSeconds);
  ASSERT_EQ(rig.dialogs.messages.size(), 1u);
  EXPECT_EQ(rig.dialogs.messages[0], u"Unable to write to " + rig.IniPath());
  EXPECT_EQ(rig.files.files[rig.IniPath()], ini);
}

TEST(EnsureOnScreen, PositionsBeyondTheDesktopOrOffEveryMonitorGoBack) {
  struct Case { int left, top; bool moved; };
  const Case cases[] = {
      {1800, 100, false},   // on the primary monitor
      {3840, 100, true},    // at the virtual screen's width
      {100, 1080, true},    // at its height
      {2500, 100, true},    // inside those bounds but on no monitor: the user could not reach it
      {-5000, 100, true},   // far off to the left
      {-5, 100, false},     // across the two monitors
      {-1500, 200, false},  // on the monitor left of the primary one
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.screen.virtualScreen = {-1920, 0, 1920, 1080};
    rig.screen.monitors = {{0, 0, 1920, 1080}, {-1920, 0, 0, 1080}};
    rig.files.Put(rig.IniPath(), "[winstate]\r\nLeft=" + std::to_string(c.left) + "\r\nTop=" +
                                     std::to_string(c.top) + "\r\n");
    ClockModel& f = rig.Start();
    if (c.moved) {
      EXPECT_EQ(f.Bounds().left, 960) << c.left << "," << c.top;
      EXPECT_EQ(f.Bounds().top, 540) << c.left << "," << c.top;
    } else {
      EXPECT_EQ(f.Bounds().left, c.left);
      EXPECT_EQ(f.Bounds().top, c.top);
    }
  }
}

}  // namespace
}  // namespace clk::test

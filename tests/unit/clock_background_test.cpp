// Background matching, the see-through mode and the stay-on-top watchdog.
#include <gtest/gtest.h>

#include "clock_fakes.h"

namespace clk::test {
namespace {

TEST(Background, MatchTakesThePixelBesideTheWindow) {
  Rig rig;
  ClockModel& f = rig.Start();
  rig.screen.sampled.clear();
  f.OnShown();
  ASSERT_EQ(rig.screen.sampled.size(), 1u);
  EXPECT_EQ(rig.screen.sampled[0], (Point{f.Bounds().left - 2, f.Bounds().top - 2}));
  EXPECT_EQ(f.TimeLabel().color, rig.screen.pixel);
  EXPECT_EQ(f.Background(), rig.screen.pixel);
  EXPECT_EQ(f.WindowLayering().key, rig.screen.pixel);
}

TEST(Background, UnreadablePixelKeepsTheColors) {
  Rig rig;
  ClockModel& f = rig.Start();
  f.OnShown();
  rig.screen.pixel = kInvalidColor;
  f.OnShown();
  EXPECT_EQ(f.Background(), 0x00336699u);
  EXPECT_EQ(f.WindowLayering().key, 0x00336699u);
}

TEST(Watchdog, Decisions) {
  struct Case {
    bool transparent;
    std::optional<std::u16string> atProbe;
    bool sampleChanges;
    int lifts;
    bool rematched;
  };
  const Case cases[] = {
      {false, u"Tclockform", false, 0, false},  // the clock (or another copy) is on top: nothing
      {false, u"Tclockform", true, 0, true},
      {false, u"Notepad", false, 1, false},     // covered: lifted
      {false, std::nullopt, false, 1, false},   // no window there counts as another window
      {false, u"tclockform", false, 1, false},  // compared exactly
      {true, u"Notepad", false, 0, true},       // see-through mode only matches
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.files.Put(rig.IniPath(), c.transparent ? "[winstate]\r\nmenutouming=1\r\n" : "");
    ClockModel& f = rig.Start();
    f.OnShown();
    rig.screen.classAtProbe = c.atProbe;
    if (c.sampleChanges) rig.screen.pixel = 0x00ABCDEF;
    rig.screen.sampled.clear();
    const int invalidates = rig.window.invalidates;
    f.OnTimer(Timer::StackingCheck);
    EXPECT_EQ(rig.window.lifts, c.lifts);
    EXPECT_EQ(f.Background(), rig.screen.pixel);
    if (!c.transparent && !c.rematched) {
      EXPECT_EQ(rig.screen.sampled.size(), 1u);          // one sample, nothing applied
      EXPECT_EQ(rig.window.invalidates, invalidates);  // and nothing repainted
    }
    if (c.rematched && !c.transparent) {
      EXPECT_EQ(rig.screen.sampled.size(), 2u);
    }
  }
}

TEST(Transparency, SwitchSetsKeyAlphaAndIsSavedOnlyLater) {
  Rig rig;
  ClockModel& f = rig.Start();
  f.OnShown();
  EXPECT_FALSE(rig.window.layeredKey);  // opaque as saved
  f.OnCommand(Command::Transparent);
  EXPECT_TRUE(f.Transparent());
  EXPECT_TRUE(EntryFor(f, Command::Transparent).checked);
  EXPECT_TRUE(f.WindowLayering().colorKey);
  EXPECT_TRUE(f.WindowLayering().alpha);
  EXPECT_TRUE(rig.window.layeredKey);
  EXPECT_TRUE(rig.window.layeredAlpha);
  EXPECT_EQ(rig.window.key, rig.screen.pixel);
  EXPECT_TRUE(rig.files.writes.empty());
  rig.SaveNow();  // any later save writes it
  EXPECT_NE(rig.files.Text(rig.IniPath()).find("menutouming=1"), std::string::npos);
  f.OnCommand(Command::Transparent);
  EXPECT_FALSE(rig.window.layeredKey);
  EXPECT_FALSE(rig.window.layeredAlpha);
}

TEST(Transparency, OneShotMatchStopsItself) {
  Rig rig;
  ClockModel& f = rig.Start();
  EXPECT_EQ(rig.window.timers.count(Timer::FirstBackgroundMatch), 1u);
  rig.screen.pixel = 0x00010203;
  f.OnTimer(Timer::FirstBackgroundMatch);
  EXPECT_EQ(rig.window.timers.count(Timer::FirstBackgroundMatch), 0u);
  EXPECT_EQ(f.Background(), 0x00010203u);
}

}  // namespace
}  // namespace clk::test

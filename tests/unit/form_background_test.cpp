// Background matching, the see-through mode and the stay-on-top watchdog.
#include <gtest/gtest.h>

#include "form_fakes.h"

namespace clk::test {
namespace {

TEST(Background, MatchTakesThePixelBesideTheWindow) {
  Rig rig;
  Tclockform& f = rig.Start();
  rig.screen.sampled.clear();
  f.FormShow();
  ASSERT_EQ(rig.screen.sampled.size(), 1u);
  EXPECT_EQ(rig.screen.sampled[0], (Point{f.Left - 2, f.Top - 2}));
  EXPECT_EQ(f.lbltime.color, rig.screen.pixel);
  EXPECT_EQ(f.WindowColor, rig.screen.pixel);
  EXPECT_EQ(f.TransparentColorValue, rig.screen.pixel);
}

TEST(Background, UnreadablePixelKeepsTheColours) {
  Rig rig;
  Tclockform& f = rig.Start();
  f.FormShow();
  rig.screen.pixel = kInvalidColor;
  f.MatchBackground();
  EXPECT_EQ(f.WindowColor, 0x00336699u);
  EXPECT_EQ(f.TransparentColorValue, 0x00336699u);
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
    Tclockform& f = rig.Start();
    f.FormShow();
    rig.screen.classAtProbe = c.atProbe;
    if (c.sampleChanges) rig.screen.pixel = 0x00ABCDEF;
    rig.screen.sampled.clear();
    const int invalidates = rig.window.invalidates;
    f.TimerBijiaoTimer();
    EXPECT_EQ(rig.window.lifts, c.lifts);
    EXPECT_EQ(f.WindowColor, rig.screen.pixel);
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
  Tclockform& f = rig.Start();
  f.FormShow();
  EXPECT_FALSE(rig.window.layeredKey);  // opaque as saved
  f.menutoumingClick();
  EXPECT_TRUE(f.menutouming.checked);
  EXPECT_TRUE(f.TransparentColor);
  EXPECT_TRUE(f.AlphaBlend);
  EXPECT_TRUE(rig.window.layeredKey);
  EXPECT_TRUE(rig.window.layeredAlpha);
  EXPECT_EQ(rig.window.key, rig.screen.pixel);
  EXPECT_TRUE(rig.files.writes.empty());
  f.N2Click();  // any later save writes it
  EXPECT_NE(rig.files.Text(rig.IniPath()).find("menutouming=1"), std::string::npos);
  f.menutoumingClick();
  EXPECT_FALSE(rig.window.layeredKey);
  EXPECT_FALSE(rig.window.layeredAlpha);
}

TEST(Transparency, OneShotMatchStopsItself) {
  Rig rig;
  Tclockform& f = rig.Start();
  EXPECT_TRUE(f.TimerOnlyOneEnabled);
  rig.screen.pixel = 0x00010203;
  f.TimerOnlyOneTimer();
  EXPECT_FALSE(f.TimerOnlyOneEnabled);
  EXPECT_EQ(f.WindowColor, 0x00010203u);
}

}  // namespace
}  // namespace clk::test

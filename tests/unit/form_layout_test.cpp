// The label layout and the mouse: wheel, drag, hover.
#include <gtest/gtest.h>

#include "form_fakes.h"

namespace clk::test {
namespace {

int WindowWidth(const Rig& rig) { return rig.window.bounds.right - rig.window.bounds.left; }
int WindowHeight(const Rig& rig) { return rig.window.bounds.bottom - rig.window.bounds.top; }

TEST(ArrangeLabels, GeometryForEachVisibilityCase) {
  // Fake metrics: a character is `size` px wide, a line 2 * size high. The time "11:58:15" at 24 pt
  // is 192 x 48; the fee at 10 pt is 20 px high; the description at 8 pt 16 px high.
  struct Case { bool feeOn; const char16_t* fee; const char16_t* desc; bool hover; int w, h; };
  const Case cases[] = {
      {false, u"5.01元", u"螺纹钢", false, 197, 48},  // fee hidden: the time alone
      {true, u"", u"", false, 197, 48},              // empty fee text: the time alone
      {true, u"5.01元", u"d", false, 197, 48 + 20},   // fee under the time
      {true, u"5.01元", u"d", true, 8 + 5, 48 + 20 + 16 + 15},  // description narrower than the time
      {true, u"x", u"一个很长很长很长很长很长很长很长很长很长很长很长很长的说明", true, 29 * 8 + 5, 48 + 20 + 16 + 15},
  };
  for (const auto& c : cases) {
    Rig rig;
    Tclockform& f = rig.Start();
    f.Timer1Timer();
    f.lblfee.visible = c.feeOn;
    f.lblfee.SetCaption(c.fee);
    f.lblfeedesc.SetCaption(c.desc);
    f.lblfeedesc.visible = c.hover;
    f.ArrangeLabels();
    EXPECT_EQ(WindowWidth(rig), c.w) << c.feeOn << c.hover;
    EXPECT_EQ(WindowHeight(rig), c.h) << c.feeOn << c.hover;
    // The fee is the time's font at 10 pt, as wide as the time and right under it.
    EXPECT_EQ(f.lblfee.GetFont().name, f.lbltime.GetFont().name);
    EXPECT_EQ(f.lblfee.GetFont().color, f.lbltime.GetFont().color);
    EXPECT_EQ(f.lblfee.GetFont().Size(), 10);
    EXPECT_EQ(f.lblfee.top, f.lbltime.Height());
    EXPECT_EQ(f.lblfee.Width(), f.lbltime.Width());
    EXPECT_EQ(f.lblfeedesc.top, f.lbltime.Height() + f.lblfee.Height() + 10);
  }
}

TEST(ArrangeLabels, WindowKeepsItsTopLeftCorner) {
  Rig rig;
  Tclockform& f = rig.Start();
  f.Timer1Timer();
  const Rect before = rig.window.bounds;
  f.FormMouseWheelUp();
  EXPECT_EQ(rig.window.bounds.left, before.left);
  EXPECT_EQ(rig.window.bounds.top, before.top);
  EXPECT_GT(rig.window.bounds.right, before.right);
}

TEST(Wheel, OnePointStepsAndTheSmallestSize) {
  Rig rig;
  Tclockform& f = rig.Start();
  f.lbltime.SetFontSize(9);
  f.Wheel(-1);
  EXPECT_EQ(f.lbltime.GetFont().Size(), 8);
  EXPECT_TRUE(rig.dialogs.messages.empty());
  f.Wheel(-1);
  EXPECT_EQ(f.lbltime.GetFont().Size(), 8);
  ASSERT_EQ(rig.dialogs.messages.size(), 1u);
  EXPECT_EQ(rig.dialogs.messages[0], u"不要再缩了，再缩就看不见我了!");
  f.Wheel(+2);  // two notches at once
  EXPECT_EQ(f.lbltime.GetFont().Size(), 10);
  // A size below 8 from elsewhere stays; the wheel can only make it bigger.
  f.lbltime.SetFontSize(6);
  f.Wheel(-1);
  EXPECT_EQ(f.lbltime.GetFont().Size(), 6);
  EXPECT_EQ(rig.dialogs.messages.size(), 2u);
  // The wheel saves nothing by itself.
  EXPECT_TRUE(rig.files.writes.empty());
}

TEST(Mouse, DragHoverAndFeeDescription) {
  Rig rig;
  Tclockform& f = rig.Start();
  f.Timer1Timer();
  f.lblfee.SetCaption(u"5.01元");
  f.lblfeedesc.SetCaption(u"螺纹钢");
  f.ArrangeLabels();

  f.MouseDown({5, 5});  // on the time: the system move
  EXPECT_EQ(rig.window.moves, 1);
  f.MouseDown({5, f.lbltime.Height() + 2});  // on the fee: no move
  EXPECT_EQ(rig.window.moves, 1);

  f.MouseMove({5, 5});
  EXPECT_EQ(f.lbltime.color, clSkyBlue);
  EXPECT_EQ(f.WindowColor, clSkyBlue);
  rig.screen.pixel = 0x00112233;
  f.MouseMove({5, f.lbltime.Height() + 2});  // off the time, onto the fee
  EXPECT_EQ(f.lbltime.color, 0x00112233u);    // matched again, not the colour before the hover
  EXPECT_TRUE(f.lblfeedesc.visible);
  EXPECT_EQ(WindowHeight(rig), f.lbltime.Height() + f.lblfee.Height() + f.lblfeedesc.Height() + 15);

  f.MouseLeftWindow();
  EXPECT_FALSE(f.lblfeedesc.visible);
  EXPECT_EQ(WindowHeight(rig), f.lbltime.Height() + f.lblfee.Height());
  EXPECT_EQ(WindowWidth(rig), f.lbltime.Width() + 5);
}

}  // namespace
}  // namespace clk::test

namespace clk::test {
namespace {

TEST(Dpi, TheTimeKeepsItsPointSizeOnAnotherMonitor) {
  Rig rig;
  rig.window.dpi = 144;  // the window starts on a 150 % monitor
  Tclockform& f = rig.Start();
  EXPECT_EQ(f.lbltime.GetFont().Size(), 24);
  EXPECT_EQ(f.lbltime.GetFont().height, -48);
  f.Timer1Timer();
  f.DpiChanged(96);  // dragged onto a 100 % monitor
  EXPECT_EQ(f.lbltime.GetFont().Size(), 24);
  EXPECT_EQ(f.lbltime.GetFont().height, -32);
  EXPECT_EQ(f.lblfee.GetFont().Size(), 10);
  EXPECT_EQ(rig.window.bounds.right - rig.window.bounds.left, f.lbltime.Width() + 5);
  f.SaveAll();
  EXPECT_NE(rig.files.Text(rig.IniPath()).find("fontsize=24\r\n"), std::string::npos);
}

}  // namespace
}  // namespace clk::test

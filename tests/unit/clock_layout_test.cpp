// The label layout and the mouse: wheel, drag, hover, click, cursor and dpi.
#include <gtest/gtest.h>

#include "clock_fakes.h"
#include "core/clock/layout.h"

namespace clk::test {
namespace {

TEST(LayOutLabels, GeometryForEachVisibilityCase) {
  // The time 192 x 48, the fee 20 px high, the note 16 px high.
  struct Case { bool feeShown; int noteWidth; bool noteShown; int w, h; };
  const Case cases[] = {
      {false, 24, false, 197, 48},                  // no fee (off, or no text): the time alone
      {false, 24, true, 197, 48},                   // a note without a fee is never shown
      {true, 24, false, 197, 48 + 20},              // fee under the time
      {true, 8, true, 197, 48 + 20 + 16 + 15},      // note narrower than the time: the time's width
      {true, 29 * 8, true, 29 * 8 + 5, 48 + 20 + 16 + 15},  // a wider note widens the window
  };
  for (const auto& c : cases) {
    const LabelLayout l = LayOutLabels({192, 48}, {60, 20}, {0, 0}, {c.noteWidth, 16}, c.feeShown, false, c.noteShown);
    EXPECT_EQ(l.window, (Size{c.w, c.h})) << c.feeShown << c.noteWidth << c.noteShown;
    // The fee is as wide as the time and right under it; the note 10 px below the fee.
    EXPECT_EQ(l.fee, (Point{0, 48}));
    EXPECT_EQ(l.feeWidth, 192);
    EXPECT_EQ(l.feeNote, (Point{0, 48 + 20 + 10}));
  }
}

TEST(LayOutLabels, TradingLineUnderTheFee) {
  // The time 192 x 48, the fee 20 px high, the trading line's box 20 px high, the note 16 px high.
  struct Case {
    const char* what;
    int lineWidth, noteWidth;
    bool feeShown, lineShown, noteShown;
    Point line, note;
    Size window;
  };
  const Case cases[] = {
      {"narrower than the time: centred under it", 150, 120, true, true, false, {21, 68}, {0, 98}, {197, 88}},
      {"wider than the time: the window grows", 230, 120, true, true, false, {0, 68}, {0, 98}, {235, 88}},
      {"the note comes under the line", 150, 120, true, true, true, {21, 68}, {0, 98}, {197, 88 + 16 + 15}},
      {"a wider note widens the window; the line stays", 150, 300, true, true, true, {21, 68}, {0, 98}, {305, 119}},
      {"no line without the fee", 150, 120, false, true, false, {}, {0, 78}, {197, 48}},
      {"switched off", 150, 120, true, false, false, {}, {0, 78}, {197, 68}},
  };
  for (const Case& c : cases) {
    const LabelLayout l = LayOutLabels({192, 48}, {60, 20}, {c.lineWidth, 20}, {c.noteWidth, 16}, c.feeShown,
                                       c.lineShown, c.noteShown);
    if (c.lineShown && c.feeShown) {
      EXPECT_EQ(l.tradingLine, c.line) << c.what;
    }
    EXPECT_EQ(l.feeNote, c.note) << c.what;
    EXPECT_EQ(l.window, c.window) << c.what;
    EXPECT_EQ(l.fee, (Point{0, 48})) << c.what;
  }
}

TEST(ArrangeLabels, FeeTakesTheTimesFontAtTenPoints) {
  // Fake metrics: a character is `size` px wide, a line 2 * size high. The time "11:58:15" at 24 pt
  // is 192 x 48; the fee at 10 pt is 20 px high; the note at 8 pt 16 px high.
  Rig rig;
  ClockModel& f = rig.Start();
  f.OnSecond();
  EXPECT_EQ(rig.WindowWidth(), 197);
  EXPECT_EQ(rig.WindowHeight(), 48);  // no fee text yet: the time alone
  rig.FeeReply(u"rb2410", u"5.01元|螺纹钢");
  EXPECT_EQ(rig.WindowHeight(), 48 + 20);
  EXPECT_EQ(f.FeeLabel().GetFont().name, f.TimeLabel().GetFont().name);
  EXPECT_EQ(f.FeeLabel().GetFont().color, f.TimeLabel().GetFont().color);
  EXPECT_EQ(f.FeeLabel().GetFont().Size(), 10);
  EXPECT_EQ(f.FeeLabel().top, f.TimeLabel().Height());
  EXPECT_EQ(f.FeeLabel().Width(), f.TimeLabel().Width());
  EXPECT_EQ(f.FeeNoteLabel().top, f.TimeLabel().Height() + f.FeeLabel().Height() + 10);
  // Switched off, the fee takes no room.
  f.OnCommand(Command::ShowFee);
  EXPECT_EQ(rig.WindowHeight(), 48);
}

TEST(ArrangeLabels, WindowKeepsItsTopLeftCorner) {
  Rig rig;
  ClockModel& f = rig.Start();
  f.OnSecond();
  const Rect before = rig.window.bounds;
  f.OnWheel(120);
  EXPECT_EQ(rig.window.bounds.left, before.left);
  EXPECT_EQ(rig.window.bounds.top, before.top);
  EXPECT_GT(rig.window.bounds.right, before.right);
}

TEST(Wheel, OnePointStepsAndTheSmallestSize) {
  {
    Rig rig;
    rig.files.Put(rig.IniPath(), "[winstate]\r\nfontsize=9\r\n");
    ClockModel& f = rig.Start();
    f.OnWheel(-120);
    EXPECT_EQ(f.TimeLabel().GetFont().Size(), 8);
    EXPECT_TRUE(rig.dialogs.messages.empty());
    f.OnWheel(-120);
    EXPECT_EQ(f.TimeLabel().GetFont().Size(), 8);
    ASSERT_EQ(rig.dialogs.messages.size(), 1u);
    EXPECT_EQ(rig.dialogs.messages[0], u"不要再缩了，再缩就看不见我了!");
    f.OnWheel(+240);  // two notches at once
    EXPECT_EQ(f.TimeLabel().GetFont().Size(), 10);
    // Fine-grained wheels send parts of a notch: they add up to whole steps.
    f.OnWheel(60);
    EXPECT_EQ(f.TimeLabel().GetFont().Size(), 10);
    f.OnWheel(60);
    EXPECT_EQ(f.TimeLabel().GetFont().Size(), 11);
    // The wheel saves nothing by itself.
    EXPECT_TRUE(rig.files.writes.empty());
  }
  {
    // A size below 8 from elsewhere stays; the wheel can only make it bigger.
    Rig rig;
    rig.files.Put(rig.IniPath(), "[winstate]\r\nfontsize=6\r\n");
    ClockModel& f = rig.Start();
    f.OnWheel(-120);
    EXPECT_EQ(f.TimeLabel().GetFont().Size(), 6);
    EXPECT_EQ(rig.dialogs.messages.size(), 1u);
  }
}

TEST(Mouse, DragHoverAndFeeNote) {
  Rig rig;
  ClockModel& f = rig.Start();
  f.OnSecond();
  rig.FeeReply(u"rb2410", u"5.01元|螺纹钢");

  f.OnButtonDown({5, 5}, MouseButton::Left);  // on the time: the system move
  EXPECT_EQ(rig.window.moves, 1);
  f.OnButtonDown({5, 5}, MouseButton::Middle);  // the middle button drags too
  EXPECT_EQ(rig.window.moves, 2);
  f.OnButtonDown({5, f.TimeLabel().Height() + 2}, MouseButton::Left);  // on the fee: no move
  EXPECT_EQ(rig.window.moves, 2);

  f.OnMouseMove({5, 5});
  EXPECT_EQ(f.TimeLabel().color, clSkyBlue);
  EXPECT_EQ(f.Background(), clSkyBlue);
  rig.screen.pixel = 0x00112233;
  f.OnMouseMove({5, f.TimeLabel().Height() + 2});  // off the time, onto the fee
  EXPECT_EQ(f.TimeLabel().color, 0x00112233u);     // matched again, not the colour before the hover
  EXPECT_TRUE(f.FeeNoteLabel().visible);
  EXPECT_EQ(rig.WindowHeight(), f.TimeLabel().Height() + f.FeeLabel().Height() + f.FeeNoteLabel().Height() + 15);
  // The note is narrower than the time: the window keeps the time's width, so the pointer resting
  // on the right part of the fee stays inside it.
  EXPECT_EQ(rig.WindowWidth(), f.TimeLabel().Width() + 5);
  f.OnMouseMove({f.TimeLabel().Width() - 3, f.TimeLabel().Height() + 2});
  EXPECT_TRUE(f.FeeNoteLabel().visible);

  f.OnMouseLeave();
  EXPECT_FALSE(f.FeeNoteLabel().visible);
  EXPECT_EQ(rig.WindowHeight(), f.TimeLabel().Height() + f.FeeLabel().Height());
  EXPECT_EQ(rig.WindowWidth(), f.TimeLabel().Width() + 5);
}

TEST(Mouse, ClickOnTheFeeIsAPressAndAReleaseOnIt) {
  Rig rig;
  ClockModel& f = rig.Start();
  rig.FeeReply(u"rb2410", u"5.01元|螺纹钢");
  const Point onFee{5, f.TimeLabel().Height() + 2};
  f.OnButtonDown(onFee, MouseButton::Left);
  f.OnButtonUp({5, 5});  // released on the time
  f.OnButtonDown({5, 5}, MouseButton::Left);
  f.OnButtonUp(onFee);   // pressed on the time
  f.OnButtonDown(onFee, MouseButton::Middle);
  f.OnButtonUp(onFee);   // not the left button
  EXPECT_TRUE(rig.browser.opened.empty());
  f.OnButtonDown(onFee, MouseButton::Left);
  f.OnButtonUp(onFee);
  EXPECT_EQ(rig.browser.opened.size(), 1u);
}

TEST(Mouse, CursorOverEachLabel) {
  Rig rig;
  ClockModel& f = rig.Start();
  rig.FeeReply(u"rb2410", u"5.01元|螺纹钢");
  EXPECT_EQ(f.CursorAt({5, 5}), Cursor::Move);
  EXPECT_EQ(f.CursorAt({5, f.TimeLabel().Height() + 2}), Cursor::Hand);
  EXPECT_EQ(f.CursorAt({f.TimeLabel().Width() + 2, 5}), Cursor::Arrow);  // the right margin
}

TEST(Dpi, TheTimeKeepsItsPointSizeOnAnotherMonitor) {
  Rig rig;
  rig.window.dpi = 144;  // the window starts on a 150 % monitor
  ClockModel& f = rig.Start();
  EXPECT_EQ(f.TimeLabel().GetFont().Size(), 24);
  EXPECT_EQ(f.TimeLabel().GetFont().height, -48);
  f.OnSecond();
  f.OnDpiChanged(96, {2000, 300});  // dragged onto a 100 % monitor
  EXPECT_EQ(f.TimeLabel().GetFont().Size(), 24);
  EXPECT_EQ(f.TimeLabel().GetFont().height, -32);
  EXPECT_EQ(f.FeeLabel().GetFont().Size(), 10);
  EXPECT_EQ(rig.window.bounds.right - rig.window.bounds.left, f.TimeLabel().Width() + 5);
  // It stays where the system put it on the new monitor.
  EXPECT_EQ(rig.window.bounds.left, 2000);
  EXPECT_EQ(rig.window.bounds.top, 300);
  EXPECT_EQ(f.Bounds().left, 2000);
  rig.SaveNow();
  EXPECT_NE(rig.files.Text(rig.IniPath()).find("fontsize=24\r\n"), std::string::npos);
  EXPECT_NE(rig.files.Text(rig.IniPath()).find("Left=2000\r\n"), std::string::npos);
}

TEST(Dpi, TheSizeSurvivesARestartOnAMonitorOfAnotherDpi) {
  // Saved on a 150 % monitor of a 100 % system, started again on a 100 % monitor, and the reverse:
  // the time keeps its size in points.
  struct Case { int savedOn, startedOn; };
  for (const Case c : {Case{144, 96}, Case{96, 144}}) {
    MemFiles files;
    {
      Rig rig;
      rig.window.dpi = c.savedOn;
      rig.Start();
      rig.SaveNow();
      files = rig.files;
    }
    Rig rig;
    rig.files = files;
    rig.window.dpi = c.startedOn;
    ClockModel& f = rig.Start();
    EXPECT_EQ(f.TimeLabel().GetFont().Size(), 24) << c.savedOn << " to " << c.startedOn;
    EXPECT_EQ(f.TimeLabel().GetFont().height, -24 * c.startedOn / 72);
  }
}

}  // namespace
}  // namespace clk::test

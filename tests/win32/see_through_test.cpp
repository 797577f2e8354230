// The see-through mode's picture: the real clock window switched to see-through composes its labels
// into a premultiplied 32-bit picture with the text's coverage as alpha, and hands it to the
// layered window. Checked pixel by pixel: transparent off the text, opaque in the text's colour
// inside the strokes, partial alpha on the edges, and no channel above its alpha.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "window_rig.h"
#include "win32/clock_window.h"
#include "win32/gdi.h"
#include "win32/see_through_frame.h"

namespace clk::win32 {
namespace {

// What the pixels of one rectangle of the picture are.
struct PixelCounts {
  int transparent = 0;    // all four channels 0
  int opaqueText = 0;     // alpha 255 in exactly the text's colour
  int partialText = 0;    // 0 < alpha < 255, the text's colour scaled by the alpha
  int other = 0;          // anything else: a fill, a wrong colour
  int notPremultiplied = 0;  // a colour channel above the alpha
};

bool Premultiplied(PremultipliedPixel p) {
  return RedOf(p) <= AlphaOf(p) && GreenOf(p) <= AlphaOf(p) && BlueOf(p) <= AlphaOf(p);
}

// The text's colour at this alpha, as TextOver scales it over a transparent pixel (rounding aside).
bool TextColorAt(PremultipliedPixel p, COLORREF text) {
  const auto matches = [&](int channel, int full) { return std::abs(channel - (full * AlphaOf(p) + 127) / 255) <= 1; };
  return matches(RedOf(p), GetRValue(text)) && matches(GreenOf(p), GetGValue(text)) &&
         matches(BlueOf(p), GetBValue(text));
}

PixelCounts Count(const SeeThroughFrame& picture, const clk::Rect& r, COLORREF text) {
  PixelCounts n;
  for (int y = std::max(r.top, 0); y < std::min(r.bottom, picture.Height()); ++y)
    for (int x = std::max(r.left, 0); x < std::min(r.right, picture.Width()); ++x) {
      const PremultipliedPixel p = picture.At(x, y);
      if (!Premultiplied(p)) ++n.notPremultiplied;
      if (p == kTransparentPixel) ++n.transparent;
      else if (AlphaOf(p) == 255 && TextColorAt(p, text)) ++n.opaqueText;
      else if (AlphaOf(p) < 255 && TextColorAt(p, text)) ++n.partialText;
      else ++n.other;
    }
  return n;
}

bool Inside(int x, int y, const clk::Rect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

struct SeeThrough : ::testing::Test {
  NoFee fee;
  WindowRig rig;
  std::unique_ptr<ClockWindow> window;
  void SetUp() override {
    window = rig.Create(fee);
    ASSERT_TRUE(window);
    window->Show();
    PumpPending();  // the first tick
  }
  HWND hwnd() const { return window->Handle(); }
  ClockModel& Model() { return window->Model(); }
  void SwitchOn() {
    ASSERT_FALSE(Model().Transparent());  // no settings file: opaque
    Model().OnCommand(Command::Transparent);
    ASSERT_TRUE(Model().Transparent());
    PumpPending();
    ASSERT_TRUE(window->SeeThroughPicture());
  }
  RECT WindowRect() const {
    RECT r;
    ::GetWindowRect(hwnd(), &r);
    return r;
  }
};

TEST_F(SeeThrough, TheTimeAndTheFeeAreTextOnATransparentPicture) {
  // A fee on display: its line is composed the same way as the time.
  Model().OnFeeResult({u"rb2410", u"3.7元|螺纹钢2410 开仓 万分之1"});
  ASSERT_FALSE(Model().FeeLabel().Caption().empty());
  SwitchOn();
  const SeeThroughFrame& picture = *window->SeeThroughPicture();
  const RECT wr = WindowRect();
  ASSERT_EQ(picture.Width(), wr.right - wr.left);
  ASSERT_EQ(picture.Height(), wr.bottom - wr.top);
  EXPECT_TRUE(::GetWindowLongPtrW(hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);

  const COLORREF red = ToColorRef(Model().TimeLabel().GetFont().color);
  ASSERT_EQ(red, RGB(255, 0, 0));
  const Label* text[] = {&Model().TimeLabel(), &Model().FeeLabel()};
  for (const Label* label : text) {
    SCOPED_TRACE(::testing::Message() << "label with caption of " << label->Caption().size() << " units");
    const PixelCounts n = Count(picture, label->Bounds(), ToColorRef(label->GetFont().color));
    EXPECT_EQ(n.notPremultiplied, 0);
    EXPECT_EQ(n.other, 0) << "every pixel is transparent or the text's colour at some alpha";
    EXPECT_GT(n.opaqueText, 10) << "inside the strokes";
    EXPECT_GT(n.partialText, 10) << "on the edges";
    EXPECT_GT(n.transparent, (label->Width() * label->Height()) / 3) << "between and around the strokes";
  }
  // Off the labels nothing at all: the window's background is the see-through colour.
  int offLabels = 0, offLabelsShown = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      if (Inside(x, y, text[0]->Bounds()) || Inside(x, y, text[1]->Bounds())) continue;
      ++offLabels;
      offLabelsShown += picture.At(x, y) != kTransparentPixel;
    }
  EXPECT_GT(offLabels, 0);
  EXPECT_EQ(offLabelsShown, 0);
}

TEST_F(SeeThrough, TheTradingLineIsTextOnTheTransparentPicture) {
  Model().OnFeeResult({u"rb2605", u"3.5元|螺纹钢2605"});
  Model().OnCommand(Command::ShowTradingLine);
  const Label& line = Model().TradingLineLabel();
  ASSERT_TRUE(line.visible);
  SwitchOn();
  const SeeThroughFrame& picture = *window->SeeThroughPicture();
  ASSERT_EQ(picture.Height(), WindowRect().bottom - WindowRect().top) << "the window grew for the line";
  const PixelCounts n = Count(picture, line.Bounds(), ToColorRef(line.GetFont().color));
  EXPECT_EQ(n.notPremultiplied, 0);
  EXPECT_EQ(n.other, 0);
  EXPECT_GT(n.opaqueText + n.partialText, 20);
}

TEST_F(SeeThrough, TheFeeDescriptionUnderThePointerIsTextInItsOwnColor) {
  Model().OnFeeResult({u"rb2410", u"3.7元|螺纹钢2410 开仓 万分之1"});
  SwitchOn();
  const Label& feeLabel = Model().FeeLabel();
  const Point onFee{feeLabel.left + feeLabel.Width() / 2, feeLabel.top + feeLabel.Height() / 2};
  ::SendMessageW(hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(onFee.x, onFee.y));
  PumpPending();
  const Label& note = Model().FeeNoteLabel();
  ASSERT_TRUE(note.visible);
  const SeeThroughFrame& picture = *window->SeeThroughPicture();
  ASSERT_EQ(picture.Height(), WindowRect().bottom - WindowRect().top) << "the window grew for the description";
  const PixelCounts n = Count(picture, note.Bounds(), ToColorRef(note.GetFont().color));
  EXPECT_EQ(n.notPremultiplied, 0);
  EXPECT_EQ(n.other, 0);
  EXPECT_GT(n.opaqueText + n.partialText, 20);
  EXPECT_GT(n.partialText, 0);
}

TEST_F(SeeThrough, AColorOtherThanTheSeeThroughOneIsPaintedOpaque) {
  // The pointer on the time paints the window sky blue, which is not the see-through colour: as
  // with a colour key, the whole window shows, the text drawn over the blue.
  SwitchOn();
  const Label& time = Model().TimeLabel();
  ::SendMessageW(hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(time.left + 3, time.top + 3));
  PumpPending();
  const SeeThroughFrame& picture = *window->SeeThroughPicture();
  const PremultipliedPixel skyBlue = OpaquePixel(ToColorRef(clSkyBlue));
  int blue = 0, opaque = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      blue += picture.At(x, y) == skyBlue;
      opaque += AlphaOf(picture.At(x, y)) == 255;
    }
  EXPECT_EQ(opaque, picture.Width() * picture.Height());
  EXPECT_GT(blue, picture.Width() * picture.Height() / 2);

  ::SendMessageW(hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(-1, -1));  // off the time: matched and see-through again
  ::SendMessageW(hwnd(), WM_MOUSELEAVE, 0, 0);
  PumpPending();
  EXPECT_EQ(window->SeeThroughPicture()->At(picture.Width() - 1, 0), kTransparentPixel);
}

TEST_F(SeeThrough, ASecondStartsFlashReversesTheTime) {
  // Reversed, the time's background takes the digits' red, opaque, and the digits take the
  // see-through color: they are cut out of the red, their edges partly.
  SwitchOn();
  Model().OnStartedAgain();
  ASSERT_TRUE(Model().TimeReversed());
  PumpPending();
  const SeeThroughFrame& picture = *window->SeeThroughPicture();
  const Label& time = Model().TimeLabel();
  const COLORREF red = ToColorRef(time.GetFont().color);
  const PixelCounts n = Count(picture, time.Bounds(), red);
  EXPECT_EQ(n.notPremultiplied, 0);
  EXPECT_EQ(n.other, 0) << "every pixel is the red at some alpha, or cut out";
  EXPECT_GT(n.opaqueText, time.Width() * time.Height() / 2) << "the red background";
  EXPECT_GT(n.transparent, 10) << "inside the strokes";
  EXPECT_GT(n.partialText, 10) << "on the strokes' edges";
}

TEST_F(SeeThrough, FollowsTheLayoutAndEndsWithTheMode) {
  SwitchOn();
  const int width = window->SeeThroughPicture()->Width();
  ::SendMessageW(hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA * 4), 0);  // four points larger
  // The picture takes the window's new size when the window is resized, before any paint.
  const RECT wr = WindowRect();
  EXPECT_GT(wr.right - wr.left, width);
  EXPECT_EQ(window->SeeThroughPicture()->Width(), wr.right - wr.left);
  EXPECT_EQ(window->SeeThroughPicture()->Height(), wr.bottom - wr.top);

  Model().OnCommand(Command::Transparent);
  EXPECT_FALSE(window->SeeThroughPicture());
  EXPECT_FALSE(::GetWindowLongPtrW(hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);
  Model().OnCommand(Command::Transparent);  // and on again: a fresh layered window takes the picture
  ASSERT_TRUE(window->SeeThroughPicture());
  EXPECT_TRUE(::GetWindowLongPtrW(hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);
}

TEST_F(SeeThrough, AConstantOpacityScalesEveryPixel) {
  SwitchOn();
  const RECT wr = WindowRect();
  const COLORREF seeThrough = ToColorRef(Model().WindowLayering().key);
  SeeThroughFrame full, half;
  ASSERT_TRUE(full.Compose(Model(), wr.right - wr.left, wr.bottom - wr.top, seeThrough, 255));
  ASSERT_TRUE(half.Compose(Model(), wr.right - wr.left, wr.bottom - wr.top, seeThrough, 128));
  int maxAlpha = 0, mismatched = 0;
  for (int y = 0; y < full.Height(); ++y)
    for (int x = 0; x < full.Width(); ++x) {
      maxAlpha = std::max<int>(maxAlpha, AlphaOf(half.At(x, y)));
      mismatched += half.At(x, y) != WithOpacity(full.At(x, y), 128);
    }
  EXPECT_EQ(maxAlpha, 128);
  EXPECT_EQ(mismatched, 0);
}

}  // namespace
}  // namespace clk::win32

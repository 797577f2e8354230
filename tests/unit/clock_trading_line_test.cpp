// The trading line in the clock: the switch and its key, the line under the fee in the fee's font,
// a window that keeps its size while the countdown runs, the cases without a line, the tooltip, the
// user's holidays.txt, and the time it runs on.
#include <gtest/gtest.h>

#include "clock_fakes.h"
#include "core/nettime/sntp.h"
#include "core/sessions/trading_phase.h"
#include "core/ui/text.h"

namespace clk::test {
namespace {

// Sets the rig's clock to a Beijing wall-clock time, as the time source gives it in UTC.
void SetBeijing(Rig& rig, int year, int month, int day, int hour, int minute, int second = 0) {
  rig.time.utcTicks = FileTimeFromUnix(
      UtcSecondsFromWallTime({year, month, day, 0, hour, minute, second, 0}, 8 * 60) * kTicksPerSecond);
}
void NextSecond(Rig& rig) {
  rig.time.utcTicks += kTicksPerSecond;
  rig.model->OnSecond();
}

std::string LineText(const ClockModel& f) { return ToUtf8(f.TradingLineLabel().Caption()); }

// A clock with the switch on, showing rb2605's fee on the evening of Tuesday 2026-12-15.
ClockModel& StartOnRb(Rig& rig) {
  rig.files.Put(rig.IniPath(), "[winstate]\r\nsession=1\r\n");
  SetBeijing(rig, 2026, 12, 15, 22, 18, 48);
  ClockModel& f = rig.Start();
  f.OnSecond();
  rig.FeeReply(u"rb2605", u"3.5元|螺纹钢");
  return f;
}

TEST(TradingLineInClock, OffUntilSwitchedOnAndTheFirstSaveStaysTenLines) {
  Rig rig;
  SetBeijing(rig, 2026, 12, 15, 22, 18, 48);
  ClockModel& f = rig.Start();
  f.OnSecond();
  rig.FeeReply(u"rb2605", u"3.5元|螺纹钢");
  EXPECT_FALSE(f.ShowsTradingLine());
  EXPECT_FALSE(f.TradingLineLabel().visible);
  EXPECT_FALSE(EntryFor(f, Command::ShowTradingLine).checked);
  const int heightWithFee = rig.WindowHeight();
  rig.SaveNow();
  EXPECT_EQ(rig.files.Text(rig.IniPath()).find("session"), std::string::npos);

  f.OnCommand(Command::ShowTradingLine);
  EXPECT_TRUE(EntryFor(f, Command::ShowTradingLine).checked);
  EXPECT_NE(rig.files.Text(rig.IniPath()).find("fontsize=24\r\nsession=1\r\n"), std::string::npos);
  ASSERT_TRUE(f.TradingLineLabel().visible);
  EXPECT_EQ(LineText(f), "夜盘中 距收盘 00:41:12");
  // Under the fee, in the fee's font and colours, the window taller by the line.
  EXPECT_EQ(f.TradingLineLabel().top, f.FeeLabel().top + f.FeeLabel().Height());
  EXPECT_EQ(f.TradingLineLabel().GetFont(), f.FeeLabel().GetFont());
  EXPECT_EQ(rig.WindowHeight(), heightWithFee + f.TradingLineLabel().Height());

  // Off again: the window is as before, and the key stays in the file.
  f.OnCommand(Command::ShowTradingLine);
  EXPECT_FALSE(f.TradingLineLabel().visible);
  EXPECT_EQ(rig.WindowHeight(), heightWithFee);
  EXPECT_NE(rig.files.Text(rig.IniPath()).find("session=0\r\n"), std::string::npos);
}

TEST(TradingLineInClock, CountsDownWithoutResizingAndChangesOnTheBell) {
  Rig rig;
  ClockModel& f = StartOnRb(rig);
  SetBeijing(rig, 2026, 12, 15, 22, 59, 55);
  f.OnSecond();
  EXPECT_EQ(LineText(f), "夜盘中 距收盘 00:00:05");
  const Rect box = f.TradingLineLabel().Bounds();
  const int setBounds = rig.window.setBounds;
  for (int s = 4; s >= 1; --s) {
    NextSecond(rig);
    EXPECT_EQ(LineText(f), "夜盘中 距收盘 00:00:0" + std::to_string(s));
    EXPECT_EQ(f.TradingLineLabel().Bounds(), box) << "the line's box holds through the countdown";
  }
  EXPECT_EQ(rig.window.setBounds, setBounds) << "no resize while the phase holds";
  NextSecond(rig);
  EXPECT_EQ(LineText(f), "休市 距开盘 09:55:00");
  // The reserved width is the widest the phase's text gets: 15 characters of 10 px here.
  EXPECT_EQ(f.TradingLineLabel().Width(), 10 * 15);
}

TEST(TradingLineInClock, NoLineWithoutAKnownContractOrWithTheFeeOff) {
  Rig plain;
  SetBeijing(plain, 2026, 12, 15, 22, 18, 48);
  ClockModel& p = plain.Start();
  p.OnSecond();
  plain.FeeReply(u"rb2605", u"3.5元|螺纹钢");
  const Rect withFeeOnly = plain.window.bounds;

  {
    Rig rig;
    rig.files.Put(rig.IniPath(), "[winstate]\r\nsession=1\r\n");
    SetBeijing(rig, 2026, 12, 15, 22, 18, 48);
    ClockModel& f = rig.Start();
    f.OnSecond();
    EXPECT_FALSE(f.TradingLineLabel().visible) << "no contract yet";
    rig.FeeReply(u"zz2605", u"1元|不在表中");
    EXPECT_FALSE(f.TradingLineLabel().visible) << "a product the table does not know";
    EXPECT_EQ(rig.window.bounds, withFeeOnly) << "the window exactly as without the switch";
    rig.FeeReply(u"rb2605", u"3.5元|螺纹钢");
    EXPECT_TRUE(f.TradingLineLabel().visible);
    f.OnCommand(Command::ShowFee);  // the fee off takes the line with it
    EXPECT_FALSE(f.TradingLineLabel().visible);
    f.OnCommand(Command::ShowFee);
    EXPECT_TRUE(f.TradingLineLabel().visible);
  }
}

TEST(TradingLineInClock, WiderThanANarrowTimeTheWindowGrows) {
  Rig rig;
  rig.files.Put(rig.IniPath(), "[winstate]\r\nsession=1\r\nshowmiao=1\r\n");
  SetBeijing(rig, 2026, 12, 15, 22, 18, 48);
  ClockModel& f = rig.Start();
  f.OnSecond();
  rig.FeeReply(u"rb2605", u"3.5元|螺纹钢");
  ASSERT_TRUE(f.TradingLineLabel().visible);
  EXPECT_LT(f.TimeLabel().Width(), f.TradingLineLabel().Width());
  EXPECT_EQ(rig.WindowWidth(), f.TradingLineLabel().Width() + 5);
  EXPECT_EQ(f.TradingLineLabel().left, 0);
}

TEST(TradingLineInClock, TooltipTellsTheHoursAndTheNetworkTime) {
  Rig rig;
  ClockModel& f = StartOnRb(rig);
  EXPECT_EQ(f.Tooltip().text, std::u16string(kUsageText) + u"\r上期所 rb：日盘 09:00–15:00，夜盘 21:00–23:00");
  f.OnCommand(Command::NetTime);
  f.OnNetTimeUpdate(u"已按网络时间校准：电脑时钟慢 1.234 秒");
  EXPECT_EQ(f.Tooltip().text, std::u16string(kUsageText) + u"\r已按网络时间校准：电脑时钟慢 1.234 秒" +
                                  u"\r上期所 rb：日盘 09:00–15:00，夜盘 21:00–23:00");
  // Past the known years the tooltip says so, and the line carries the mark.
  SetBeijing(rig, 2026, 12, 31, 15, 0);
  f.OnSecond();
  EXPECT_EQ(LineText(f), "今晚无夜盘 下次开盘 1月4日 08:55 ?");
  EXPECT_NE(f.Tooltip().text.find(u"节假日安排只知道到2026年"), std::u16string::npos);
}

TEST(TradingLineInClock, HolidayFileFromTheSettingsFolder) {
  {
    Rig rig;
    rig.files.Put(std::u16string(Rig::kDir) + u"holidays.txt", "years: 2027\n2027-02-05\n2027-02-08\n2027-02-09\n"
                                                               "2027-02-10\n2027-02-11\n2027-02-12\n2027-02-30\n");
    rig.files.Put(rig.IniPath(), "[winstate]\r\nsession=1\r\n");
    SetBeijing(rig, 2027, 2, 4, 15, 0);
    ClockModel& f = rig.Start();
    f.OnSecond();
    rig.FeeReply(u"rb2705", u"3.5元|螺纹钢");
    EXPECT_EQ(LineText(f), "今晚无夜盘 下次开盘 2月15日 08:55");
    EXPECT_NE(f.Tooltip().text.find(u"holidays.txt 第8行无法识别：2027-02-30"), std::u16string::npos);
    EXPECT_TRUE(rig.dialogs.messages.empty());
  }
  {
    // A file that cannot be read is the same as none: no box, the built-in table and the fixed rule.
    Rig rig;
    rig.files.unreadable.insert(std::u16string(Rig::kDir) + u"holidays.txt");
    rig.files.Put(rig.IniPath(), "[winstate]\r\nsession=1\r\n");
    SetBeijing(rig, 2027, 2, 4, 15, 0);
    ClockModel& f = rig.Start();
    f.OnSecond();
    rig.FeeReply(u"rb2705", u"3.5元|螺纹钢");
    EXPECT_EQ(LineText(f), "休市 距开盘 05:55:00 ?");
    EXPECT_TRUE(rig.dialogs.messages.empty());
  }
}

TEST(TradingLineInClock, RunsOnTheTimeSourcesUtcWhateverThePcsZone) {
  // The PC's wall clock says 09:18:48 (New York, UTC-5); the time source's UTC instant is the same
  // as 22:18:48 in Beijing. The line follows the instant, not the PC's wall clock.
  Rig rig;
  ClockModel& f = StartOnRb(rig);
  rig.time.now = {2026, 12, 15, 2, 9, 18, 48, 0};
  SetBeijing(rig, 2026, 12, 15, 22, 18, 48);
  f.OnSecond();
  EXPECT_EQ(LineText(f), "夜盘中 距收盘 00:41:12");
  // The network time moves the shown second 3 s on: so does the countdown.
  rig.time.utcTicks += 3 * kTicksPerSecond;
  f.OnSecond();
  EXPECT_EQ(LineText(f), "夜盘中 距收盘 00:41:09");
}

}  // namespace
}  // namespace clk::test

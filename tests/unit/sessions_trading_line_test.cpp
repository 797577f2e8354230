// The trading line as the clock drives it: the fee line's contract, a tick every second, a clock
// that jumps, and holidays.txt arriving.
#include <gtest/gtest.h>

#include <string>

#include "core/sessions/trading_line.h"
#include "core/ui/text.h"

namespace clk {
namespace {

std::int64_t Beijing(int year, int month, int day, int hour, int minute, int second = 0) {
  return UtcSecondsFromWallTime({year, month, day, 0, hour, minute, second, 0}, 8 * 60);
}

std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(TradingLine, FollowsTheContract) {
  TradingLine line;
  line.Update(Beijing(2026, 12, 15, 22, 18, 48));
  EXPECT_FALSE(line.Shown()) << "no contract";
  EXPECT_FALSE(line.SetContract(u"zz2605")) << "an unknown product is no change";
  EXPECT_FALSE(line.Shown());
  EXPECT_TRUE(line.SetContract(u"rb2605"));
  ASSERT_TRUE(line.Shown()) << "the time given before is used at once";
  EXPECT_EQ(ToUtf8(line.Text()), "夜盘中 距收盘 00:41:12");
  EXPECT_FALSE(line.SetContract(u"rb2610")) << "another month of the same product";
  EXPECT_TRUE(line.SetContract(u"IF2612"));
  EXPECT_EQ(ToUtf8(line.Text()), "休市 距开盘 11:06:12");
  EXPECT_TRUE(line.SetContract(u""));
  EXPECT_FALSE(line.Shown());
  EXPECT_TRUE(line.WidthSamples().empty());
  EXPECT_TRUE(line.TooltipLines().empty());
}

TEST(TradingLine, CountsDownEachSecondAndChangesPhaseOnTheBell) {
  TradingLine line;
  line.SetContract(u"rb2605");
  std::int64_t t = Beijing(2026, 12, 15, 22, 59, 57);
  EXPECT_TRUE(line.Update(t));
  const std::uint64_t night = line.Generation();
  const std::vector<std::u16string> widths = line.WidthSamples();
  ASSERT_EQ(widths.size(), 10u);
  EXPECT_EQ(ToUtf8(widths[8]), "夜盘中 距收盘 88:88:88");
  const char* expected[] = {"夜盘中 距收盘 00:00:03", "夜盘中 距收盘 00:00:02", "夜盘中 距收盘 00:00:01"};
  for (const char* text : expected) {
    EXPECT_EQ(ToUtf8(line.Text()), text);
    EXPECT_EQ(line.Generation(), night) << "the width holds while the phase does";
    EXPECT_TRUE(line.Update(++t));
  }
  EXPECT_EQ(ToUtf8(line.Text()), "休市 距开盘 09:55:00");
  EXPECT_NE(line.Generation(), night) << "a new phase is measured anew";
  EXPECT_FALSE(line.Update(t)) << "the same second twice changes nothing";
}

TEST(TradingLine, AClockSetBackOrForwardIsWorkedOutAnew) {
  TradingLine line;
  line.SetContract(u"SR605");
  line.Update(Beijing(2026, 12, 15, 23, 0, 5));
  EXPECT_EQ(ToUtf8(line.Text()), "休市 距开盘 09:59:55");
  // The network time moves the clock back into the session.
  line.Update(Beijing(2026, 12, 15, 22, 59, 58));
  EXPECT_EQ(ToUtf8(line.Text()), "夜盘中 距收盘 00:00:02");
  // And far forward, to a Saturday.
  line.Update(Beijing(2026, 12, 19, 12, 0));
  EXPECT_EQ(ToUtf8(line.Text()), "休市 下次开盘 周一 09:00");
}

TEST(TradingLine, HolidayFileConfirmsNextYearAndReportsBadLines) {
  TradingLine line;
  line.SetContract(u"rb2705");
  const std::int64_t at = Beijing(2027, 2, 4, 15, 0);
  line.Update(at);
  EXPECT_EQ(ToUtf8(line.Text()), "休市 距开盘 05:55:00 ?");
  const std::uint64_t before = line.Generation();
  const std::vector<std::uint8_t> file = Bytes("years: 2027\n2027-02-05\n2027-02-08\n2027-02-09\n2027-02-10\n"
                                               "2027-02-11\n2027-02-12\n2027-02-31\n");
  line.SetHolidayFile(std::span<const std::uint8_t>(file));
  EXPECT_EQ(ToUtf8(line.Text()), "今晚无夜盘 下次开盘 2月15日 08:55");
  EXPECT_NE(line.Generation(), before);
  const std::vector<std::u16string> tooltip = line.TooltipLines();
  ASSERT_EQ(tooltip.size(), 2u);
  EXPECT_EQ(ToUtf8(tooltip[1]), "holidays.txt 第8行无法识别：2027-02-31");
  // The file removed (or unreadable): a guess again.
  line.SetHolidayFile(std::nullopt);
  EXPECT_EQ(ToUtf8(line.Text()), "休市 距开盘 05:55:00 ?");
  EXPECT_EQ(line.TooltipLines().size(), 2u) << "the product and the last year known";
}

}  // namespace
}  // namespace clk

// The trading line: phase, next event and countdown for each timetable and night end, the exact
// seconds at which the bells change the phase, weekends, holiday eves, the first day after a holiday,
// working weekends, dates past the holiday table, other time zones, and holidays.txt.
#include <gtest/gtest.h>

#include <string>

#include "core/sessions/holiday_file.h"
#include "core/sessions/trading_phase.h"
#include "core/ui/text.h"

namespace clk {
namespace {

// UTC seconds of a Beijing wall-clock time.
std::int64_t Beijing(int year, int month, int day, int hour, int minute, int second = 0) {
  return UtcSecondsFromWallTime({year, month, day, 0, hour, minute, second, 0}, 8 * 60);
}

const Product& P(std::u16string_view code) {
  const Product* p = FindProduct(code);
  if (!p) throw std::runtime_error("no product " + ToUtf8(code));
  return *p;
}

struct LineCase {
  const char* what;
  std::u16string_view product;
  std::int64_t at;
  TradingPhase phase;
  std::u16string_view line;
};

void ExpectLines(const TradingCalendar& calendar, std::initializer_list<LineCase> cases) {
  for (const LineCase& c : cases) {
    const TradingStatus status = WorkOutTradingStatus(P(c.product), calendar, c.at);
    EXPECT_EQ(status.phase, c.phase) << c.what;
    EXPECT_EQ(ToUtf8(TradingLineText(status, c.at)), ToUtf8(c.line)) << c.what;
    EXPECT_GT(status.validUntil, c.at) << c.what;
  }
}

using enum TradingPhase;

TEST(TradingPhase, EachTimetableAndNightEnd) {
  const TradingCalendar calendar;
  ExpectLines(calendar, {
      // Tuesday 2026-12-15 and the night that belongs to Wednesday.
      {"rb in the night session", u"rb2605", Beijing(2026, 12, 15, 22, 18, 48), NightTrading, u"夜盘中 距收盘 00:41:12"},
      {"cu's night runs to 01:00", u"cu2602", Beijing(2026, 12, 15, 23, 30), NightTrading, u"夜盘中 距收盘 01:30:00"},
      {"au's night runs to 02:30", u"au2606", Beijing(2026, 12, 16, 1, 30), NightTrading, u"夜盘中 距收盘 01:00:00"},
      {"sc (INE) to 02:30", u"sc2602", Beijing(2026, 12, 16, 2, 0), NightTrading, u"夜盘中 距收盘 00:30:00"},
      {"SR (CZCE) to 23:00", u"SR605", Beijing(2026, 12, 15, 21, 0), NightTrading, u"夜盘中 距收盘 02:00:00"},
      {"jd has no night", u"jd2601", Beijing(2026, 12, 15, 21, 30), Closed, u"休市 距开盘 11:25:00"},
      {"rb's night auction", u"rb2605", Beijing(2026, 12, 15, 20, 56, 49), CallAuction, u"集合竞价 距撮合 00:02:11"},
      {"rb's auction matching", u"rb2605", Beijing(2026, 12, 15, 20, 59, 30), AuctionMatching, u"撮合中 不可下单"},
      {"before the night auction", u"rb2605", Beijing(2026, 12, 15, 16, 0), Closed, u"休市 距开盘 04:55:00"},
      // Commodity day sessions.
      {"first section", u"rb2605", Beijing(2026, 12, 16, 9, 0), DayTrading, u"交易中 距休息 01:15:00"},
      {"morning break", u"rb2605", Beijing(2026, 12, 16, 10, 20), ShortBreak, u"小节休息 距开盘 00:10:00"},
      {"second section", u"rb2605", Beijing(2026, 12, 16, 10, 30), DayTrading, u"交易中 距午休 01:00:00"},
      {"lunch", u"rb2605", Beijing(2026, 12, 16, 13, 17, 55), LunchBreak, u"午间休市 距开盘 00:12:05"},
      {"afternoon", u"ag2606", Beijing(2026, 12, 16, 13, 30), DayTrading, u"交易中 距收盘 01:30:00"},
      {"GFEX day only", u"lc2605", Beijing(2026, 12, 16, 14, 0), DayTrading, u"交易中 距收盘 01:00:00"},
      // CFFEX.
      {"IF's auction", u"IF2612", Beijing(2026, 12, 16, 9, 25), CallAuction, u"集合竞价 距撮合 00:04:00"},
      {"IF's matching", u"IF2612", Beijing(2026, 12, 16, 9, 29), AuctionMatching, u"撮合中 不可下单"},
      {"IF's morning", u"IF2612", Beijing(2026, 12, 16, 9, 30), DayTrading, u"交易中 距午休 02:00:00"},
      {"IF's lunch ends at 13:00", u"IF2612", Beijing(2026, 12, 16, 11, 30), LunchBreak, u"午间休市 距开盘 01:30:00"},
      {"IF's afternoon to 15:00", u"IF2612", Beijing(2026, 12, 16, 13, 0), DayTrading, u"交易中 距收盘 02:00:00"},
      {"T trades to 15:15", u"T2703", Beijing(2026, 12, 16, 15, 0), DayTrading, u"交易中 距收盘 00:15:00"},
      {"IF before the open", u"IF2612", Beijing(2026, 12, 16, 8, 0), Closed, u"休市 距开盘 01:25:00"},
  });
}

TEST(TradingPhase, BellsChangeThePhaseOnTheExactSecond) {
  const TradingCalendar calendar;
  ExpectLines(calendar, {
      {"22:59:59", u"rb2605", Beijing(2026, 12, 15, 22, 59, 59), NightTrading, u"夜盘中 距收盘 00:00:01"},
      {"23:00:00", u"rb2605", Beijing(2026, 12, 15, 23, 0, 0), Closed, u"休市 距开盘 09:55:00"},
      {"00:59:59", u"cu2602", Beijing(2026, 12, 16, 0, 59, 59), NightTrading, u"夜盘中 距收盘 00:00:01"},
      {"01:00:00", u"cu2602", Beijing(2026, 12, 16, 1, 0, 0), Closed, u"休市 距开盘 07:55:00"},
      {"02:29:59", u"au2606", Beijing(2026, 12, 16, 2, 29, 59), NightTrading, u"夜盘中 距收盘 00:00:01"},
      {"02:30:00", u"au2606", Beijing(2026, 12, 16, 2, 30, 0), Closed, u"休市 距开盘 06:25:00"},
      {"10:14:59", u"rb2605", Beijing(2026, 12, 16, 10, 14, 59), DayTrading, u"交易中 距休息 00:00:01"},
      {"10:15:00", u"rb2605", Beijing(2026, 12, 16, 10, 15, 0), ShortBreak, u"小节休息 距开盘 00:15:00"},
      {"14:59:59", u"rb2605", Beijing(2026, 12, 16, 14, 59, 59), DayTrading, u"交易中 距收盘 00:00:01"},
      {"15:00:00", u"rb2605", Beijing(2026, 12, 16, 15, 0, 0), Closed, u"休市 距开盘 05:55:00"},
      {"15:00:00 for IF", u"IF2612", Beijing(2026, 12, 16, 15, 0, 0), Closed, u"休市 距开盘 18:25:00"},
      {"15:14:59", u"T2703", Beijing(2026, 12, 16, 15, 14, 59), DayTrading, u"交易中 距收盘 00:00:01"},
      {"15:15:00", u"T2703", Beijing(2026, 12, 16, 15, 15, 0), Closed, u"休市 距开盘 18:10:00"},
  });
  // The status holds to the bell and not a second longer.
  const TradingStatus night = WorkOutTradingStatus(P(u"rb2605"), calendar, Beijing(2026, 12, 15, 21, 30));
  EXPECT_EQ(night.validUntil, Beijing(2026, 12, 15, 23, 0));
}

TEST(TradingPhase, MorningAfterANightAsEachExchangeHoldsIt) {
  const TradingCalendar calendar;
  ExpectLines(calendar, {
      // SHFE, INE and DCE hold a call auction before the day session of night products too.
      {"SHFE", u"rb2605", Beijing(2026, 12, 16, 8, 55), CallAuction, u"集合竞价 距撮合 00:04:00"},
      {"INE", u"sc2602", Beijing(2026, 12, 16, 8, 58), CallAuction, u"集合竞价 距撮合 00:01:00"},
      {"DCE", u"m2605", Beijing(2026, 12, 16, 8, 59, 1), AuctionMatching, u"撮合中 不可下单"},
      // CZCE only lets the night's orders be cancelled; new orders wait for 09:00.
      {"CZCE before the window", u"SR605", Beijing(2026, 12, 16, 8, 54, 59), Closed, u"休市 距开盘 00:05:01"},
      {"CZCE's cancel window", u"SR605", Beijing(2026, 12, 16, 8, 55), CancelOnly, u"仅可撤单 距开盘 00:05:00"},
      {"CZCE after the window", u"SR605", Beijing(2026, 12, 16, 8, 59), Closed, u"休市 距开盘 00:01:00"},
      {"CZCE opens", u"SR605", Beijing(2026, 12, 16, 9, 0), DayTrading, u"交易中 距休息 01:15:00"},
      // Day-only products of every exchange open with a call auction.
      {"CZCE day only", u"AP605", Beijing(2026, 12, 16, 8, 55), CallAuction, u"集合竞价 距撮合 00:04:00"},
      {"DCE day only", u"lh2601", Beijing(2026, 12, 16, 8, 59), AuctionMatching, u"撮合中 不可下单"},
      {"GFEX", u"si2602", Beijing(2026, 12, 16, 8, 55), CallAuction, u"集合竞价 距撮合 00:04:00"},
  });
}

TEST(TradingPhase, FridayNightAndTheMondayAfter) {
  const TradingCalendar calendar;
  ExpectLines(calendar, {
      {"Friday night is held", u"rb2605", Beijing(2026, 12, 18, 22, 0), NightTrading, u"夜盘中 距收盘 01:00:00"},
      {"into Saturday", u"au2606", Beijing(2026, 12, 19, 2, 29, 59), NightTrading, u"夜盘中 距收盘 00:00:01"},
      {"Saturday: the day", u"au2606", Beijing(2026, 12, 19, 2, 30), Closed, u"休市 下次开盘 周一 08:55"},
      {"CZCE: 09:00", u"SR605", Beijing(2026, 12, 19, 0, 0), Closed, u"休市 下次开盘 周一 09:00"},
      {"a day before: counts down", u"rb2605", Beijing(2026, 12, 20, 9, 0), Closed, u"休市 距开盘 23:55:00"},
      {"Monday's auction (SHFE)", u"rb2605", Beijing(2026, 12, 21, 8, 55), CallAuction, u"集合竞价 距撮合 00:04:00"},
      {"Monday's window (CZCE)", u"SR605", Beijing(2026, 12, 21, 8, 56), CancelOnly, u"仅可撤单 距开盘 00:04:00"},
      {"Monday for IF", u"IF2612", Beijing(2026, 12, 19, 12, 0), Closed, u"休市 下次开盘 周一 09:25"},
  });
  // Naming the day holds until the countdown takes over, a day before the open.
  const TradingStatus saturday = WorkOutTradingStatus(P(u"rb2605"), calendar, Beijing(2026, 12, 19, 12, 0));
  EXPECT_EQ(saturday.validUntil, Beijing(2026, 12, 20, 8, 55));
  EXPECT_EQ(saturday.nextOpen, Beijing(2026, 12, 21, 8, 55));
}

TEST(TradingPhase, HolidayEveFirstDayAfterAndWorkingWeekend) {
  const TradingCalendar calendar;
  ExpectLines(calendar, {
      // 2026-09-30, the last trading day before National Day (1-7 October).
      {"eve, night product", u"rb2701", Beijing(2026, 9, 30, 15, 0), Closed, u"今晚无夜盘 下次开盘 10月8日 08:55"},
      {"eve, no auction at 20:55", u"rb2701", Beijing(2026, 9, 30, 20, 55), Closed, u"今晚无夜盘 下次开盘 10月8日 08:55"},
      {"eve, CZCE", u"SR701", Beijing(2026, 9, 30, 21, 30), Closed, u"今晚无夜盘 下次开盘 10月8日 08:55"},
      {"eve, day-only product", u"jd2611", Beijing(2026, 9, 30, 15, 0), Closed, u"休市 下次开盘 10月8日 08:55"},
      {"eve, IF", u"IF2610", Beijing(2026, 9, 30, 15, 0), Closed, u"休市 下次开盘 10月8日 09:25"},
      {"after midnight", u"rb2701", Beijing(2026, 10, 1, 0, 0), Closed, u"休市 下次开盘 10月8日 08:55"},
      {"the day before: countdown", u"rb2701", Beijing(2026, 10, 7, 12, 0), Closed, u"休市 距开盘 20:55:00"},
      // 2026-10-08: every product opens with the call auction, CZCE's night products included.
      {"first day, SHFE", u"au2612", Beijing(2026, 10, 8, 8, 55), CallAuction, u"集合竞价 距撮合 00:04:00"},
      {"first day, CZCE", u"SR701", Beijing(2026, 10, 8, 8, 55), CallAuction, u"集合竞价 距撮合 00:04:00"},
      {"first day, night again", u"SR701", Beijing(2026, 10, 8, 21, 0), NightTrading, u"夜盘中 距收盘 02:00:00"},
      // 2026-10-10 and 2026-02-14 are Saturdays that the State Council made working days.
      {"working Saturday", u"rb2701", Beijing(2026, 10, 10, 10, 0), Closed, u"休市 下次开盘 周一 08:55"},
      {"working Saturday, day only", u"jd2611", Beijing(2026, 10, 10, 10, 0), Closed, u"休市 下次开盘 周一 08:55"},
      {"working Saturday in the Spring Festival", u"rb2605", Beijing(2026, 2, 14, 10, 0), Closed,
       u"休市 下次开盘 2月24日 08:55"},
      {"no night before it", u"rb2605", Beijing(2026, 2, 13, 21, 30), Closed, u"今晚无夜盘 下次开盘 2月24日 08:55"},
      // 2024-02-09, the eve of the Spring Festival, was an exchange-only closure.
      {"exchange closure's eve", u"rb2405", Beijing(2024, 2, 8, 15, 0), Closed, u"今晚无夜盘 下次开盘 2月19日 08:55"},
      {"exchange closure", u"IF2402", Beijing(2024, 2, 9, 10, 0), Closed, u"休市 下次开盘 2月19日 09:25"},
  });
  const TradingStatus eve = WorkOutTradingStatus(P(u"rb2701"), calendar, Beijing(2026, 9, 30, 15, 0));
  EXPECT_EQ(eve.validUntil, Beijing(2026, 10, 1, 0, 0)) << "'tonight' ends at midnight";
}

TEST(TradingPhase, PastTheTableTheLineIsUnconfirmed) {
  const TradingCalendar calendar;
  ExpectLines(calendar, {
      {"31 Dec 2026 trades as known", u"rb2705", Beijing(2026, 12, 31, 10, 0), DayTrading, u"交易中 距休息 00:15:00"},
      // 1 January is a holiday whatever the year: no night on 31 December.
      {"31 Dec 2026 evening", u"rb2705", Beijing(2026, 12, 31, 15, 0), Closed, u"今晚无夜盘 下次开盘 1月4日 08:55 ?"},
      {"1 Jan 2027", u"rb2705", Beijing(2027, 1, 1, 10, 0), Closed, u"休市 下次开盘 1月4日 08:55 ?"},
      {"an ordinary night in 2027", u"rb2705", Beijing(2027, 3, 2, 21, 30), NightTrading, u"夜盘中 距收盘 01:30:00 ?"},
      {"1 October 2027 by the fixed rule", u"rb2801", Beijing(2027, 9, 30, 15, 0), Closed,
       u"今晚无夜盘 下次开盘 10月4日 08:55 ?"},
  });
  const TradingStatus known = WorkOutTradingStatus(P(u"rb2705"), calendar, Beijing(2026, 12, 30, 21, 30));
  EXPECT_FALSE(known.unconfirmed);
  const TradingStatus unknown = WorkOutTradingStatus(P(u"rb2705"), calendar, Beijing(2026, 12, 31, 15, 0));
  const std::vector<std::u16string> tooltip = TradingTooltipLines(P(u"rb2705"), unknown, calendar, nullptr);
  ASSERT_EQ(tooltip.size(), 2u);
  EXPECT_EQ(ToUtf8(tooltip[0]), "上期所 rb：日盘 09:00–15:00，夜盘 21:00–23:00");
  EXPECT_EQ(ToUtf8(tooltip[1]), "? 节假日安排只知道到2026年，之后按周末和元旦、五一、国庆推算");
}

TEST(TradingPhase, SameLineWhereverThePcIs) {
  const TradingCalendar calendar;
  // Tuesday 2026-12-15 22:18:48 in Beijing is 09:18:48 in New York (UTC-5) and 23:18:48 in Tokyo.
  const std::int64_t beijing = Beijing(2026, 12, 15, 22, 18, 48);
  const std::int64_t newYork = UtcSecondsFromWallTime({2026, 12, 15, 2, 9, 18, 48, 0}, -5 * 60);
  const std::int64_t tokyo = UtcSecondsFromWallTime({2026, 12, 15, 2, 23, 18, 48, 0}, 9 * 60);
  EXPECT_EQ(newYork, beijing);
  EXPECT_EQ(tokyo, beijing);
  for (const std::int64_t at : {newYork, tokyo}) {
    const TradingStatus status = WorkOutTradingStatus(P(u"rb2605"), calendar, at);
    EXPECT_EQ(ToUtf8(TradingLineText(status, at)), "夜盘中 距收盘 00:41:12");
  }
  // Around the PC's own midnight nothing changes: 23:59:59 in New York is 12:59:59 in Beijing.
  const std::int64_t nyMidnight = UtcSecondsFromWallTime({2026, 12, 15, 2, 23, 59, 59, 0}, -5 * 60);
  const TradingStatus lunch = WorkOutTradingStatus(P(u"rb2605"), calendar, nyMidnight);
  EXPECT_EQ(ToUtf8(TradingLineText(lunch, nyMidnight)), "午间休市 距开盘 00:30:01");
}

TEST(TradingPhase, ProductsAreFoundByTheCodesLetters) {
  struct Case { std::u16string_view code; const char* letters; Exchange exchange; NightEnd night; };
  const Case cases[] = {
      {u"rb2410", "rb", Exchange::Shfe, NightEnd::At2300}, {u"RB2410", "rb", Exchange::Shfe, NightEnd::At2300},
      {u"SR501", "SR", Exchange::Czce, NightEnd::At2300},  {u"sr501", "SR", Exchange::Czce, NightEnd::At2300},
      {u"i2605", "i", Exchange::Dce, NightEnd::At2300},    {u"IF2412", "IF", Exchange::Cffex, NightEnd::None},
      {u"T2503", "T", Exchange::Cffex, NightEnd::None},    {u"TL2506", "TL", Exchange::Cffex, NightEnd::None},
      {u"sc2602", "sc", Exchange::Ine, NightEnd::At0230},  {u"bc2602", "bc", Exchange::Ine, NightEnd::At0100},
      {u"si2605", "si", Exchange::Gfex, NightEnd::None},   {u"ag", "ag", Exchange::Shfe, NightEnd::At0230},
  };
  for (const Case& c : cases) {
    const Product* p = FindProduct(c.code);
    ASSERT_NE(p, nullptr) << ToUtf8(c.code);
    EXPECT_EQ(p->letters, c.letters) << ToUtf8(c.code);
    EXPECT_EQ(p->exchange, c.exchange) << ToUtf8(c.code);
    EXPECT_EQ(p->night, c.night) << ToUtf8(c.code);
  }
  for (std::u16string_view unknown : {u"zz2501", u"r2501", u"rbb2501", u"2501", u"", u"螺纹2501"}) {
    EXPECT_EQ(FindProduct(unknown), nullptr) << ToUtf8(unknown);
  }
}

TEST(TradingPhase, NoTwoProductsShareLettersWhateverTheCase) {
  const auto products = Products();
  for (std::size_t i = 0; i < products.size(); ++i) {
    for (std::size_t j = i + 1; j < products.size(); ++j) {
      EXPECT_FALSE(EqualsNoCase(FromUtf8(products[i].letters), FromUtf8(products[j].letters)))
          << products[i].letters << " and " << products[j].letters;
    }
    EXPECT_EQ(FindProduct(FromUtf8(products[i].letters)), &products[i]) << products[i].letters;
  }
}

// The clock works the status out at a boundary and then only formats the countdown each second:
// that must give the line a fresh computation would give, at every second up to the next boundary.
TEST(TradingPhase, AStatusHoldsUntilItsBoundary) {
  const TradingCalendar calendar;
  for (std::u16string_view code : {u"rb2701", u"SR701", u"au2612", u"IF2610", u"T2612", u"jd2611"}) {
    const Product& product = P(code);
    // Around National Day 2026, a weekend and ordinary days: every 301 s, and the last second of
    // each status.
    const std::int64_t from = Beijing(2026, 9, 28, 0, 0);
    const std::int64_t to = Beijing(2026, 10, 13, 0, 0);
    auto expectSameLine = [&](const TradingStatus& held, std::int64_t t) {
      const TradingStatus fresh = WorkOutTradingStatus(product, calendar, t);
      EXPECT_EQ(ToUtf8(TradingLineText(held, t)), ToUtf8(TradingLineText(fresh, t))) << ToUtf8(code) << " at " << t;
      EXPECT_EQ(held.phase, fresh.phase) << ToUtf8(code) << " at " << t;
    };
    TradingStatus held = WorkOutTradingStatus(product, calendar, from);
    int boundaries = 0;
    for (std::int64_t t = from; t < to; t += 301) {
      if (t >= held.validUntil) {
        expectSameLine(held, held.validUntil - 1);
        held = WorkOutTradingStatus(product, calendar, t);
        ++boundaries;
      }
      expectSameLine(held, t);
      if (HasFailure()) return;
    }
    EXPECT_LT(boundaries, 15 * 30) << ToUtf8(code) << ": a handful of boundaries a day";
  }
}

TEST(TradingPhase, WidestLineKeepsEveryDigitPlace) {
  const TradingCalendar calendar;
  const TradingStatus night = WorkOutTradingStatus(P(u"rb2605"), calendar, Beijing(2026, 12, 15, 22, 18, 48));
  EXPECT_EQ(ToUtf8(TradingLineTextWithDigit(night, u'8')), "夜盘中 距收盘 88:88:88");
  const TradingStatus matching = WorkOutTradingStatus(P(u"rb2605"), calendar, Beijing(2026, 12, 15, 20, 59, 30));
  EXPECT_EQ(ToUtf8(TradingLineTextWithDigit(matching, u'8')), "撮合中 不可下单");
  const TradingStatus unconfirmed = WorkOutTradingStatus(P(u"rb2705"), calendar, Beijing(2027, 3, 2, 21, 30));
  EXPECT_EQ(ToUtf8(TradingLineTextWithDigit(unconfirmed, u'0')), "夜盘中 距收盘 00:00:00 ?");
}

}  // namespace
}  // namespace clk

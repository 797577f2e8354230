#include <gtest/gtest.h>

#include "core/clock/time_format.h"

namespace clk {
namespace {

Locale Chinese() {
  Locale l;
  const char16_t* zh[7] = {u"周日", u"周一", u"周二", u"周三", u"周四", u"周五", u"周六"};
  for (int i = 0; i < 7; ++i) l.shortDayNames[i] = zh[i];
  return l;
}

TEST(FormatDateTime, DisplayFormatsAndTokenRules) {
  const LocalTime sunday{2023, 9, 10, 0, 11, 58, 15, 0};
  const LocalTime midnight{2024, 1, 1, 1, 0, 0, 0, 0};  // new year's day, a Monday
  const LocalTime lateEve{2023, 12, 31, 0, 23, 59, 59, 999};
  Locale dotted = Chinese();
  dotted.timeSeparator = u".";
  Locale none = Chinese();
  none.timeSeparator = u"";
  struct Case { std::u16string_view format; LocalTime t; Locale locale; std::u16string want; };
  const Case cases[] = {
      {kFormatTime, sunday, Chinese(), u"11:58:15"},
      {kFormatDate, sunday, Chinese(), u"2023-09-10 周日 11:58:15"},
      {kFormatSeconds, sunday, Chinese(), u"15"},
      {kFormatDate, midnight, Chinese(), u"2024-01-01 周一 00:00:00"},
      {kFormatDate, lateEve, Chinese(), u"2023-12-31 周日 23:59:59"},
      {kFormatSeconds, midnight, Chinese(), u"00"},
      // The locale's separator, or none at all.
      {kFormatTime, sunday, dotted, u"11.58.15"},
      {kFormatTime, sunday, none, u"115815"},
      {kFormatDate, sunday, dotted, u"2023-09-10 周日 11.58.15"},
      // "mm" is the month unless the nearest letter before it belongs to an hour.
      {u"mm", sunday, Chinese(), u"09"},
      {u"hh mm", sunday, Chinese(), u"11 58"},
      {u"hh-dd-mm", sunday, Chinese(), u"11-10-09"},
      {u"yyyy-mm-dd hh:mm", sunday, Chinese(), u"2023-09-10 11:58"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTime(c.format, c.t, c.locale), c.want) << std::string(c.format.begin(), c.format.end());
}

}  // namespace
}  // namespace clk

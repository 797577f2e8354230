// The wall-clock time and the regional settings that the time formats use.
#pragma once
#include <string>

namespace clk {

// Local wall-clock time.
struct LocalTime {
  int year = 2000, month = 1, day = 1;  // month 1..12
  int weekday = 0;                      // 0 = Sunday
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// The user's regional settings that the time formats use.
struct Locale {
  std::u16string shortDayNames[7] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  std::u16string timeSeparator = u":";
};

}  // namespace clk

// Date-time formatting for the three display formats of the clock.
#pragma once
#include <string>
#include <string_view>

#include "core/ports.h"

namespace clk {

// The display formats.
inline constexpr std::u16string_view kFormatTime = u"hh:mm:ss";
inline constexpr std::u16string_view kFormatDate = u"yyyy-mm-dd ddd hh:mm:ss";
inline constexpr std::u16string_view kFormatSeconds = u"ss";

// Formats `t` by the tokens yyyy/yy, mm/m (minutes when the nearest letter before it belongs to an
// hour token, otherwise the month), dd/d, ddd (the locale's abbreviated weekday), hh/h (24-hour),
// nn/n (minutes), ss/s and ':' (the locale's time separator). Text in quotes and every other
// character stand for themselves.
std::u16string FormatDateTime(std::u16string_view format, const LocalTime& t, const Locale& locale);

}  // namespace clk

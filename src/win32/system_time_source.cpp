#include "win32/system_time_source.h"

#include "core/nettime/corrected_time.h"
#include "win32/system_functions.h"
#include "win32/wide_text.h"

namespace clk::win32 {

LocalTime CorrectedLocalNow(std::optional<std::int64_t> offset) {
  const auto ticks = static_cast<std::uint64_t>(CorrectedTime(PreciseNow100ns(), offset));
  FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME st, local;
  ::FileTimeToSystemTime(&utc, &st);
  if (!::SystemTimeToTzSpecificLocalTime(nullptr, &st, &local)) local = st;
  LocalTime t;
  t.year = local.wYear;
  t.month = local.wMonth;
  t.day = local.wDay;
  t.weekday = local.wDayOfWeek;
  t.hour = local.wHour;
  t.minute = local.wMinute;
  t.second = local.wSecond;
  t.millisecond = local.wMilliseconds;
  return t;
}

LocalTime SystemTimeSource::Now() { return CorrectedLocalNow(Offset()); }

std::int64_t SystemTimeSource::UtcTicks() { return CorrectedTime(PreciseNow100ns(), Offset()); }

Locale SystemTimeSource::CurrentLocale() {
  if (!locale_) {
    Locale l;
    wchar_t buf[80];
    // LOCALE_SABBREVDAYNAME1 is Monday; index 0 of the core's table is Sunday.
    for (int i = 0; i < 7; ++i) {
      const LCTYPE type = LOCALE_SABBREVDAYNAME1 + static_cast<LCTYPE>((i + 6) % 7);
      if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buf, 80) > 0) l.shortDayNames[i] = U16(buf);
    }
    if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STIME, buf, 80) > 0) l.timeSeparator = U16(buf);
    locale_ = l;
  }
  return *locale_;
}

}  // namespace clk::win32

#include "core/sessions/trading_calendar.h"

#include <algorithm>

namespace clk {

namespace {

using namespace std::chrono;

// Holidays fixed by the calendar date (全国年节及纪念日放假办法): taken as known in any year.
constexpr unsigned kFixedHolidays[][2] = {{1, 1}, {5, 1}, {10, 1}, {10, 2}, {10, 3}};
constexpr int kSearchDays = 366;

bool IsWeekend(CivilDay day) { const int w = WeekdayOf(day); return w == 0 || w == 6; }

}  // namespace

int WeekdayOf(CivilDay day) { return int(weekday{day}.c_encoding()); }

CivilDay CivilDayFromYmd(std::int32_t yyyymmdd) {
  return sys_days{year_month_day{year{yyyymmdd / 10000}, month(unsigned(yyyymmdd / 100 % 100)),
                                 day(unsigned(yyyymmdd % 100))}};
}

TradingCalendar::TradingCalendar() : TradingCalendar(PublicHolidays(), ExchangeClosures()) {}

TradingCalendar::TradingCalendar(const PublicHolidayTable& table, std::span<const ExchangeClosure> closures,
                                 const HolidayFile* userFile)
    : firstTableYear_(table.firstYear) {
  for (int y = table.firstYear; y <= table.lastYear; ++y) knownYears_.push_back(y);
  for (std::int32_t d : table.weekdayHolidays) closedWeekdays_.push_back(CivilDayFromYmd(d));
  for (const ExchangeClosure& c : closures) closedWeekdays_.push_back(CivilDayFromYmd(c.date));
  if (userFile) {
    closedWeekdays_.insert(closedWeekdays_.end(), userFile->closedDays.begin(), userFile->closedDays.end());
    knownYears_.insert(knownYears_.end(), userFile->coveredYears.begin(), userFile->coveredYears.end());
  }
  std::sort(knownYears_.begin(), knownYears_.end());
  knownYears_.erase(std::unique(knownYears_.begin(), knownYears_.end()), knownYears_.end());
  std::erase_if(closedWeekdays_, IsWeekend);
  std::sort(closedWeekdays_.begin(), closedWeekdays_.end());
  closedWeekdays_.erase(std::unique(closedWeekdays_.begin(), closedWeekdays_.end()), closedWeekdays_.end());
}

bool TradingCalendar::KnowsYear(int y) const { return std::binary_search(knownYears_.begin(), knownYears_.end(), y); }

int TradingCalendar::LastKnownYear() const {
  int y = firstTableYear_;
  while (KnowsYear(y + 1)) ++y;
  return y;
}

bool TradingCalendar::IsTradingDay(CivilDay d, Certainty& certainty) const {
  const year_month_day date{d};
  const bool known = KnowsYear(int(date.year()));
  if (!known) certainty.unconfirmed = true;
  if (IsWeekend(d) || std::binary_search(closedWeekdays_.begin(), closedWeekdays_.end(), d)) return false;
  if (known) return true;
  return std::none_of(std::begin(kFixedHolidays), std::end(kFixedHolidays), [&](const auto& md) {
    return unsigned(date.month()) == md[0] && unsigned(date.day()) == md[1];
  });
}

std::optional<CivilDay> TradingCalendar::NextTradingDay(CivilDay d, Certainty& certainty, bool orSame) const {
  for (int i = orSame ? 0 : 1; i <= kSearchDays; ++i) {
    if (IsTradingDay(d + days{i}, certainty)) return d + days{i};
  }
  return std::nullopt;
}

std::optional<CivilDay> TradingCalendar::PreviousTradingDay(CivilDay d, Certainty& certainty) const {
  for (int i = 1; i <= kSearchDays; ++i) {
    if (IsTradingDay(d - days{i}, certainty)) return d - days{i};
  }
  return std::nullopt;
}

}  // namespace clk

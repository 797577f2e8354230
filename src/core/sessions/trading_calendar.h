// Which days the mainland futures markets open. Trading days are Monday to Friday except public
// holidays and the exchanges' own closures; the weekends that the State Council makes working days
// are no trading days. The public holidays come from the built-in table (holiday_table.cpp) and from
// the user's holidays.txt. For a year that neither covers, the weekday rule holds with the holidays
// whose dates never move (1 January, 1 May, 1-3 October) plus what holidays.txt lists, and every
// answer about such a day is marked unconfirmed.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/sessions/exchange_closures.h"
#include "core/sessions/holiday_file.h"
#include "core/sessions/holiday_table.h"

namespace clk {

using CivilDay = std::chrono::sys_days;

// Collects whether any day that an answer rests on lies in a year whose holidays are not known.
struct Certainty {
  bool unconfirmed = false;
};

class TradingCalendar {
 public:
  // The built-in table and closures.
  TradingCalendar();
  TradingCalendar(const PublicHolidayTable& table, std::span<const ExchangeClosure> closures,
                  const HolidayFile* userFile = nullptr);

  bool IsTradingDay(CivilDay day, Certainty& certainty) const;
  // The first trading day after `day` (on or after, when `orSame`); nullopt when none lies within a
  // year, which only a holidays.txt closing everything can bring about.
  std::optional<CivilDay> NextTradingDay(CivilDay day, Certainty& certainty, bool orSame = false) const;
  std::optional<CivilDay> PreviousTradingDay(CivilDay day, Certainty& certainty) const;

  bool KnowsYear(int year) const;
  // The last year of the unbroken run of known years that starts with the table's first year.
  int LastKnownYear() const;

 private:
  std::vector<CivilDay> closedWeekdays_;  // ascending: known holidays, closures, the user's days
  std::vector<int> knownYears_;           // ascending
  int firstTableYear_ = 0;
};

// The day's weekday, 0 = Sunday.
int WeekdayOf(CivilDay day);
CivilDay CivilDayFromYmd(std::int32_t yyyymmdd);

}  // namespace clk

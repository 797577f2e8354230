// Where a product's market stands at an instant: trading, in a break, in a call auction, or closed,
// and how long until that changes or the market next opens. Sessions run on China Standard Time
// (UTC+8, no daylight saving) wherever the PC is, so everything here starts from a UTC instant.
//
// The status is worked out from the timetable and the calendar once, and holds until `validUntil`;
// in between, the line only counts down (TradingLineText), so a clock that asks every second does the
// calendar's work only at the boundaries and when the contract changes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/local_time.h"
#include "core/sessions/products.h"
#include "core/sessions/trading_calendar.h"

namespace clk {

inline constexpr std::int64_t kBeijingUtcOffsetSeconds = 8 * 3600;

enum class TradingPhase : std::uint8_t {
  NightTrading,     // the night session
  DayTrading,       // a day session
  CallAuction,      // the call auction's order entry before an open
  AuctionMatching,  // the call auction's matching minute: orders are refused
  CancelOnly,       // the morning window in which only the night's open orders can be cancelled
  ShortBreak,       // the morning break (10:15-10:30)
  LunchBreak,       // midday
  Closed,           // between a day's close and the next open: evenings, nights, weekends, holidays
};

struct TradingStatus {
  TradingPhase phase = TradingPhase::Closed;
  std::u16string label;                     // what the line says before the countdown
  std::optional<std::int64_t> countdownTo;  // UTC seconds: the line counts down to this instant
  std::optional<std::int64_t> nextOpen;     // UTC seconds: when orders are next taken, if closed
  std::int64_t validUntil = 0;              // UTC seconds: work the status out again from here on
  bool unconfirmed = false;                 // rests on a year whose holidays are not published yet
};

// Works the status out for `utcSeconds` (seconds since 1970-01-01 UTC).
TradingStatus WorkOutTradingStatus(const Product& product, const TradingCalendar& calendar,
                                   std::int64_t utcSeconds);

// The line at `utcSeconds` (within the status's validity): the label, the countdown "hh:mm:ss" where
// there is one, and " ?" when unconfirmed.
std::u16string TradingLineText(const TradingStatus& status, std::int64_t utcSeconds);
// The same line with every digit of the countdown replaced by `digit`: measuring it for each digit
// gives the widest the line can get while the status holds, so the window keeps one width.
std::u16string TradingLineTextWithDigit(const TradingStatus& status, char16_t digit);

// What the tooltip adds under the time when the line is shown: the product's exchange and hours,
// the last year whose holidays are known when the line is unconfirmed, and the lines of
// holidays.txt that could not be read.
std::vector<std::u16string> TradingTooltipLines(const Product& product, const TradingStatus& status,
                                                const TradingCalendar& calendar, const HolidayFile* userFile);
inline constexpr std::size_t kMaxTooltipBadLines = 5;

// The UTC instant of a wall-clock time in a zone `utcOffsetMinutes` east of UTC (480 for Beijing,
// -300 for New York in winter).
std::int64_t UtcSecondsFromWallTime(const LocalTime& wall, int utcOffsetMinutes);

}  // namespace clk

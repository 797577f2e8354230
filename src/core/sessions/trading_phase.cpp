#include "core/sessions/trading_phase.h"

#include <algorithm>

#include "core/ui/text.h"

namespace clk {

namespace {

using namespace std::chrono;

// Beijing civil time in seconds since 1970-01-01 00:00 Beijing.
using BeijingSeconds = std::int64_t;
constexpr std::int64_t kDay = 86'400;
constexpr std::int64_t kHour = 3'600;

// Texts of the line.
constexpr std::u16string_view kNightTrading = u"夜盘中 距收盘";
constexpr std::u16string_view kTradingToBreak = u"交易中 距休息";
constexpr std::u16string_view kTradingToLunch = u"交易中 距午休";
constexpr std::u16string_view kTradingToClose = u"交易中 距收盘";
constexpr std::u16string_view kAuction = u"集合竞价 距撮合";
constexpr std::u16string_view kMatching = u"撮合中 不可下单";
constexpr std::u16string_view kCancelOnly = u"仅可撤单 距开盘";
constexpr std::u16string_view kShortBreak = u"小节休息 距开盘";
constexpr std::u16string_view kLunchBreak = u"午间休市 距开盘";
constexpr std::u16string_view kClosedCountdown = u"休市 距开盘";
constexpr std::u16string_view kClosedNextOpen = u"休市 下次开盘 ";
constexpr std::u16string_view kNoNightTonight = u"今晚无夜盘 下次开盘 ";
constexpr std::u16string_view kClosedNoOpen = u"休市";
constexpr std::u16string_view kUnconfirmedMark = u" ?";
constexpr std::u16string_view kWeekdayNames[] = {u"周日", u"周一", u"周二", u"周三", u"周四", u"周五", u"周六"};

// A closed market shows a countdown only when it opens within this time; farther off, the day.
constexpr std::int64_t kCountdownReach = 24 * kHour;

struct Interval {
  BeijingSeconds start;
  BeijingSeconds end;
  TradingPhase phase;
};

BeijingSeconds At(CivilDay day, int hour, int minute) {
  return std::int64_t(day.time_since_epoch().count()) * kDay + hour * kHour + minute * 60;
}

CivilDay DayOf(BeijingSeconds t) {
  return CivilDay{days{t >= 0 ? t / kDay : (t - kDay + 1) / kDay}};
}

// The night opened on `previous` belongs to `day` and is held when no weekday lies between the two
// trading days: a Friday night before an ordinary weekend is held, the night before a holiday is not.
bool NightHeld(const Product& product, CivilDay day, std::optional<CivilDay> previous) {
  if (product.night == NightEnd::None || !previous) return false;
  for (CivilDay d = *previous + days{1}; d < day; d += days{1}) {
    const int w = WeekdayOf(d);
    if (w != 0 && w != 6) return false;
  }
  return true;
}

// The timetable of one trading day, its night session (opened on the previous trading day) first.
std::vector<Interval> TimetableOf(const Product& product, CivilDay day, std::optional<CivilDay> nightDay) {
  using enum TradingPhase;
  std::vector<Interval> out;
  if (nightDay) {
    const CivilDay n = *nightDay;
    out.push_back({At(n, 20, 55), At(n, 20, 59), CallAuction});
    out.push_back({At(n, 20, 59), At(n, 21, 0), AuctionMatching});
    const BeijingSeconds end = product.night == NightEnd::At2300   ? At(n, 23, 0)
                               : product.night == NightEnd::At0100 ? At(n + days{1}, 1, 0)
                                                                   : At(n + days{1}, 2, 30);
    out.push_back({At(n, 21, 0), end, NightTrading});
  }
  if (product.day == DayHours::Commodity) {
    if (nightDay && MorningAfterNightOf(product.exchange) == MorningAfterNight::CancelOnly) {
      out.push_back({At(day, 8, 55), At(day, 8, 59), CancelOnly});
    } else {
      out.push_back({At(day, 8, 55), At(day, 8, 59), CallAuction});
      out.push_back({At(day, 8, 59), At(day, 9, 0), AuctionMatching});
    }
    out.push_back({At(day, 9, 0), At(day, 10, 15), DayTrading});
    out.push_back({At(day, 10, 15), At(day, 10, 30), ShortBreak});
    out.push_back({At(day, 10, 30), At(day, 11, 30), DayTrading});
    out.push_back({At(day, 11, 30), At(day, 13, 30), LunchBreak});
    out.push_back({At(day, 13, 30), At(day, 15, 0), DayTrading});
  } else {
    out.push_back({At(day, 9, 25), At(day, 9, 29), CallAuction});
    out.push_back({At(day, 9, 29), At(day, 9, 30), AuctionMatching});
    out.push_back({At(day, 9, 30), At(day, 11, 30), DayTrading});
    out.push_back({At(day, 11, 30), At(day, 13, 0), LunchBreak});
    const int closeMinute = product.day == DayHours::Treasury ? 15 : 0;
    out.push_back({At(day, 13, 0), At(day, 15, closeMinute), DayTrading});
  }
  return out;
}

bool TakesOrders(TradingPhase phase) {
  return phase == TradingPhase::CallAuction || phase == TradingPhase::DayTrading ||
         phase == TradingPhase::NightTrading;
}

std::u16string TwoDigits(int n) { return {char16_t(u'0' + n / 10 % 10), char16_t(u'0' + n % 10)}; }
std::u16string Number(int n) { return FromUtf8(std::to_string(n)); }

std::u16string HoursMinutes(BeijingSeconds t) {
  const std::int64_t inDay = t - At(DayOf(t), 0, 0);
  return TwoDigits(int(inDay / kHour)) + u":" + TwoDigits(int(inDay / 60 % 60));
}

// "周一 08:55" when only a weekend lies before the open, "10月8日 08:55" when a holiday does.
std::u16string WhenText(BeijingSeconds open, bool afterHoliday) {
  const CivilDay openDay = DayOf(open);
  std::u16string day;
  if (afterHoliday) {
    const year_month_day date{openDay};
    day = Number(int(unsigned(date.month()))) + u"月" + Number(int(unsigned(date.day()))) + u"日";
  } else {
    day = kWeekdayNames[WeekdayOf(openDay)];
  }
  return day + u" " + HoursMinutes(open);
}

std::u16string Countdown(std::int64_t seconds, std::optional<char16_t> digit) {
  seconds = std::clamp<std::int64_t>(seconds, 0, 99 * kHour + 59 * 60 + 59);
  std::u16string text = TwoDigits(int(seconds / kHour)) + u":" + TwoDigits(int(seconds / 60 % 60)) + u":" +
                        TwoDigits(int(seconds % 60));
  if (digit) std::replace_if(text.begin(), text.end(), [](char16_t c) { return c != u':'; }, *digit);
  return text;
}

std::u16string LineText(const TradingStatus& status, std::int64_t utcSeconds, std::optional<char16_t> digit) {
  std::u16string text = status.label;
  if (status.countdownTo) text += u" " + Countdown(*status.countdownTo - utcSeconds, digit);
  if (status.unconfirmed) text += kUnconfirmedMark;
  return text;
}

std::u16string NightHoursText(NightEnd end) {
  switch (end) {
    case NightEnd::None: return u"无夜盘";
    case NightEnd::At2300: return u"夜盘 21:00–23:00";
    case NightEnd::At0100: return u"夜盘 21:00–次日01:00";
    case NightEnd::At0230: return u"夜盘 21:00–次日02:30";
  }
  return {};
}

std::u16string DayHoursText(DayHours hours) {
  switch (hours) {
    case DayHours::Commodity: return u"日盘 09:00–15:00";
    case DayHours::EquityIndex: return u"日盘 09:30–15:00";
    case DayHours::Treasury: return u"日盘 09:30–15:15";
  }
  return {};
}

}  // namespace

TradingStatus WorkOutTradingStatus(const Product& product, const TradingCalendar& calendar,
                                   std::int64_t utcSeconds) {
  const BeijingSeconds now = utcSeconds + kBeijingUtcOffsetSeconds;
  const CivilDay today = DayOf(now);
  Certainty certainty;
  TradingStatus status;
  auto toUtc = [](BeijingSeconds t) { return t - kBeijingUtcOffsetSeconds; };

  // The trading day whose timetable holds `now` or comes next: its night (if any) began on the
  // previous trading day, its day session ends on the day itself.
  auto timetable = [&](CivilDay day) {
    const std::optional<CivilDay> previous = calendar.PreviousTradingDay(day, certainty);
    return TimetableOf(product, day, NightHeld(product, day, previous) ? previous : std::nullopt);
  };
  std::optional<CivilDay> tradingDay = calendar.NextTradingDay(today, certainty, /*orSame=*/true);
  std::vector<Interval> intervals;
  if (tradingDay) {
    intervals = timetable(*tradingDay);
    if (now >= intervals.back().end) {
      tradingDay = calendar.NextTradingDay(*tradingDay, certainty);
      intervals = tradingDay ? timetable(*tradingDay) : std::vector<Interval>{};
    }
  }
  if (intervals.empty()) {  // no trading day within a year: the user's file closes everything
    status.label = std::u16string(kClosedNoOpen);
    status.validUntil = toUtc(At(today + days{1}, 0, 0));
    status.unconfirmed = certainty.unconfirmed;
    return status;
  }

  const auto current = std::find_if(intervals.begin(), intervals.end(),
                                    [&](const Interval& i) { return i.start <= now && now < i.end; });
  if (current != intervals.end()) {
    using enum TradingPhase;
    const auto next = current + 1;
    status.phase = current->phase;
    status.validUntil = toUtc(current->end);
    status.countdownTo = toUtc(current->end);
    switch (current->phase) {
      case NightTrading: status.label = kNightTrading; break;
      case DayTrading:
        status.label = next == intervals.end()            ? kTradingToClose
                       : next->phase == ShortBreak        ? kTradingToBreak
                       : next->phase == LunchBreak        ? kTradingToLunch
                                                          : kTradingToClose;
        break;
      case CallAuction: status.label = kAuction; break;
      case AuctionMatching: status.label = kMatching; status.countdownTo.reset(); break;
      case CancelOnly:
        status.label = kCancelOnly;
        status.countdownTo = toUtc(std::find_if(next, intervals.end(), [](const Interval& i) {
                                     return TakesOrders(i.phase);
                                   })->start);
        break;
      case ShortBreak: status.label = kShortBreak; break;
      case LunchBreak: status.label = kLunchBreak; break;
      case Closed: break;
    }
    status.unconfirmed = certainty.unconfirmed;
    return status;
  }

  // Closed: until the next interval begins, counting down (or naming the day) to the next open.
  const auto following = std::find_if(intervals.begin(), intervals.end(), [&](const Interval& i) { return i.start > now; });
  const auto open = std::find_if(following, intervals.end(), [](const Interval& i) { return TakesOrders(i.phase); });
  status.phase = TradingPhase::Closed;
  status.nextOpen = toUtc(open->start);
  status.validUntil = toUtc(following->start);
  // Whether a holiday lies between the open and the trading day before it: a property of the gap,
  // not of the hour, so the text holds while the status does.
  const CivilDay openDay = DayOf(open->start);
  bool afterHoliday = false;
  if (const auto before = calendar.PreviousTradingDay(openDay, certainty)) {
    for (CivilDay d = *before + days{1}; d < openDay; d += days{1}) {
      if (const int w = WeekdayOf(d); w != 0 && w != 6) afterHoliday = true;
    }
  }
  const bool hasNight = product.night != NightEnd::None;
  const bool nightSessionFirst = intervals.front().phase == TradingPhase::CallAuction &&
                                 DayOf(intervals.front().start) < *tradingDay;
  const bool closedAfterTradingToday = *tradingDay != today && calendar.IsTradingDay(today, certainty);
  if (hasNight && closedAfterTradingToday && !nightSessionFirst) {
    // The evening of the last trading day before a holiday: no night session tonight.
    status.label = std::u16string(kNoNightTonight) + WhenText(open->start, afterHoliday);
    status.validUntil = std::min(status.validUntil, toUtc(At(today + days{1}, 0, 0)));
  } else if (open->start - now <= kCountdownReach) {
    status.label = kClosedCountdown;
    status.countdownTo = toUtc(open->start);
  } else {
    status.label = std::u16string(kClosedNextOpen) + WhenText(open->start, afterHoliday);
    status.validUntil = std::min(status.validUntil, toUtc(open->start - kCountdownReach));
  }
  status.unconfirmed = certainty.unconfirmed;
  return status;
}

std::u16string TradingLineText(const TradingStatus& status, std::int64_t utcSeconds) {
  return LineText(status, utcSeconds, std::nullopt);
}

std::u16string TradingLineTextWithDigit(const TradingStatus& status, char16_t digit) {
  return LineText(status, 0, digit);
}

std::vector<std::u16string> TradingTooltipLines(const Product& product, const TradingStatus& status,
                                                const TradingCalendar& calendar, const HolidayFile* userFile) {
  std::vector<std::u16string> lines;
  lines.push_back(std::u16string(ExchangeShortName(product.exchange)) + u" " + FromUtf8(product.letters) + u"：" +
                  DayHoursText(product.day) + u"，" + NightHoursText(product.night));
  if (status.unconfirmed) {
    lines.push_back(u"? 节假日安排只知道到" + Number(calendar.LastKnownYear()) +
                    u"年，之后按周末和元旦、五一、国庆推算");
  }
  if (userFile) {
    const std::size_t shown = std::min(userFile->badLines.size(), kMaxTooltipBadLines);
    for (std::size_t i = 0; i < shown; ++i) {
      lines.push_back(std::u16string(kHolidayFileName) + u" 第" + Number(userFile->badLines[i].number) +
                      u"行无法识别：" + userFile->badLines[i].text);
    }
    if (userFile->badLineCount > int(shown)) {
      lines.push_back(std::u16string(kHolidayFileName) + u" 另有" + Number(userFile->badLineCount - int(shown)) +
                      u"行无法识别");
    }
  }
  return lines;
}

std::int64_t UtcSecondsFromWallTime(const LocalTime& wall, int utcOffsetMinutes) {
  const sys_days day{year_month_day{year{wall.year}, month(unsigned(wall.month)), std::chrono::day(unsigned(wall.day))}};
  return std::int64_t(day.time_since_epoch().count()) * kDay + wall.hour * kHour + wall.minute * 60 + wall.second -
         std::int64_t(utcOffsetMinutes) * 60;
}

}  // namespace clk

// Fuzzes holidays.txt: any bytes must parse without fault into bounded reports, and a calendar built
// with the result must still give every product a status that holds for a while and a line.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/sessions/holiday_file.h"
#include "core/sessions/trading_phase.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const clk::HolidayFile file = clk::ParseHolidayFile(std::span(data, size));
  Check(file.badLines.size() <= clk::kMaxReportedBadLines);
  Check(file.badLineCount >= int(file.badLines.size()));
  for (const clk::HolidayFileLine& line : file.badLines) {
    Check(line.number >= 1 && line.text.size() <= clk::kMaxReportedLineLength + 1);
  }
  for (std::size_t i = 1; i < file.coveredYears.size(); ++i) Check(file.coveredYears[i - 1] < file.coveredYears[i]);
  for (std::chrono::sys_days day : file.closedDays) Check(std::chrono::year_month_day{day}.ok());

  const clk::TradingCalendar calendar(clk::PublicHolidays(), clk::ExchangeClosures(), &file);
  // 2027-02-04 15:00 and 2027-10-01 10:00 Beijing: a year the file may cover.
  for (const std::int64_t at : {std::int64_t{1'801'724'400}, std::int64_t{1'822'356'000}}) {
    for (const char16_t* code : {u"rb2705", u"SR705", u"IF2703", u"au2706"}) {
      const clk::Product* product = clk::FindProduct(code);
      Check(product != nullptr);
      const clk::TradingStatus status = clk::WorkOutTradingStatus(*product, calendar, at);
      Check(status.validUntil > at);
      Check(!clk::TradingLineText(status, at).empty());
      Check(!clk::TradingTooltipLines(*product, status, calendar, &file).empty());
    }
  }
  return 0;
}

// The line under the fee that tells the trader where the contract's market stands: it follows the
// fee line's contract and the clock's second. The phase is worked out when the contract changes and
// at each boundary (or when the clock's time jumps); every other second only the countdown is
// formatted. Its width changes only with the phase, never from one second to the next: the layout
// measures the widest the line can get while the phase holds (WidthSamples).
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/sessions/holiday_file.h"
#include "core/sessions/trading_phase.h"

namespace clk {

class TradingLine {
 public:
  TradingLine();

  // The content of holidays.txt from the settings folder; nullopt when there is none or it cannot
  // be read, which is the same as an empty file.
  void SetHolidayFile(std::optional<std::span<const std::uint8_t>> bytes);
  // The contract the fee line shows; empty when it shows none. Answers whether the line's product
  // changed (appeared, went, or became another).
  bool SetContract(std::u16string_view contractCode);
  // The clock's time, UTC seconds. Answers whether the text changed.
  bool Update(std::int64_t utcSeconds);

  // A line is shown when the contract's product is in the table and a time was given.
  bool Shown() const { return product_ != nullptr && status_.has_value(); }
  const std::u16string& Text() const { return text_; }
  // Changes whenever the phase (and so the widest text) may have changed: the layout measures
  // WidthSamples() again when it differs from the value it last saw.
  std::uint64_t Generation() const { return generation_; }
  // The line with its countdown's digits each replaced by one digit, 0 to 9: the widest of them is
  // the width to reserve.
  std::vector<std::u16string> WidthSamples() const;
  // What the time's tooltip adds while the line is shown.
  std::vector<std::u16string> TooltipLines() const;
  const TradingCalendar& Calendar() const { return calendar_; }

 private:
  void WorkOut(std::int64_t utcSeconds);

  std::optional<HolidayFile> holidayFile_;
  TradingCalendar calendar_;
  std::u16string contract_;
  const Product* product_ = nullptr;
  std::optional<std::int64_t> now_;       // the last time given
  std::optional<TradingStatus> status_;  // for product_ at workedOutAt_
  std::int64_t workedOutAt_ = 0;
  std::u16string text_;
  std::uint64_t generation_ = 0;
};

}  // namespace clk

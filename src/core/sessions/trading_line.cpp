#include "core/sessions/trading_line.h"

namespace clk {

TradingLine::TradingLine() = default;

void TradingLine::SetHolidayFile(std::optional<std::span<const std::uint8_t>> bytes) {
  holidayFile_.reset();
  if (bytes) holidayFile_ = ParseHolidayFile(*bytes);
  calendar_ = TradingCalendar(PublicHolidays(), ExchangeClosures(), holidayFile_ ? &*holidayFile_ : nullptr);
  if (status_ && now_) {
    status_.reset();
    WorkOut(*now_);
  }
}

bool TradingLine::SetContract(std::u16string_view contractCode) {
  if (contractCode == contract_) return false;  // the same contract each second: no lookup
  contract_ = contractCode;
  const Product* product = FindProduct(contractCode);
  if (product == product_) return false;
  product_ = product;
  status_.reset();
  text_.clear();
  if (product_ && now_) WorkOut(*now_);
  ++generation_;
  return true;
}

bool TradingLine::Update(std::int64_t utcSeconds) {
  now_ = utcSeconds;
  if (!product_) return false;
  const std::u16string before = text_;
  // A new boundary, or a clock that was set back (or forward past the boundary): work it out anew.
  if (!status_ || utcSeconds >= status_->validUntil || utcSeconds < workedOutAt_) WorkOut(utcSeconds);
  text_ = TradingLineText(*status_, utcSeconds);
  return text_ != before;
}

void TradingLine::WorkOut(std::int64_t utcSeconds) {
  workedOutAt_ = utcSeconds;
  TradingStatus status = WorkOutTradingStatus(*product_, calendar_, utcSeconds);
  const bool sameShape = status_ && status_->phase == status.phase && status_->label == status.label &&
                         status_->countdownTo.has_value() == status.countdownTo.has_value() &&
                         status_->unconfirmed == status.unconfirmed;
  status_ = std::move(status);
  text_ = TradingLineText(*status_, utcSeconds);
  if (!sameShape) ++generation_;
}

std::vector<std::u16string> TradingLine::WidthSamples() const {
  std::vector<std::u16string> samples;
  if (!Shown()) return samples;
  for (char16_t digit = u'0'; digit <= u'9'; ++digit) samples.push_back(TradingLineTextWithDigit(*status_, digit));
  return samples;
}

std::vector<std::u16string> TradingLine::TooltipLines() const {
  if (!Shown()) return {};
  return TradingTooltipLines(*product_, *status_, calendar_, holidayFile_ ? &*holidayFile_ : nullptr);
}

}  // namespace clk

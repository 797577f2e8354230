// The fee line: the poll of the quote terminal and the fee service, the reply on the line, and the
// pointer over the fee (its note, and a click that opens the contract's fee page).
#include "core/clock/clock_model.h"
#include "core/fee/address.h"
#include "core/fee/poll.h"

namespace clk {

void ClockModel::PollFee() {
  if (!feeLabel_.visible) return;
  // The search and the request run off the window's thread, one at a time; a tick while one is
  // under way starts nothing, and the result comes back through OnFeeResult.
  if (ports_.fee->Busy()) return;
  ports_.fee->Start(fee_.shownContract, [this](FeePollResult r) { OnFeeResult(r); });
}

void ClockModel::OnFeeResult(const FeePollResult& result) {
  // A lookup that was under way when the fee display was switched off changes nothing: while the
  // display is off the captions and the shown contract keep their values.
  if (!feeLabel_.visible) return;
  const FeeJobOutcome outcome = ApplyFeeReply(result.code, fee_.shownContract, result.reply);
  switch (outcome.kind) {
    case FeeJobOutcome::Nothing:
      return;
    case FeeJobOutcome::OneField:
      feeLabel_.SetCaption(outcome.fee);
      break;
    case FeeJobOutcome::TwoFields:
      feeLabel_.SetCaption(outcome.fee);
      feeNoteLabel_.SetCaption(outcome.desc);
      fee_.shownContract = result.code;
      break;
  }
  UpdateTradingLine();
  Guarded([&] { ArrangeLabels(); });
}

void ClockModel::ToggleFee() {
  showFee_ = !showFee_;
  feeLabel_.visible = showFee_;
  UpdateTradingLine();
  SaveAll();
}

void ClockModel::OnEnterFee() {
  feeNoteLabel_.visible = true;
  ArrangeLabels();
}

void ClockModel::OnLeaveFee() {
  feeNoteLabel_.visible = false;
  ArrangeLabels();
}

void ClockModel::OnFeeClick() {
  if (fee_.shownContract.empty()) return;
  ports_.browser->Open(FeePageAddress(siteHost_, fee_.shownContract));
}

}  // namespace clk

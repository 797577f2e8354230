// The fee under the time: the poll, the fee switch and the click that opens the contract's page.
#include "core/clock/clock.h"
#include "core/fee/address.h"
#include "core/fee/poll.h"
#include "core/ui/text.h"

namespace clk {

void Tclockform::TimerFeeTimer() {
  if (!lblfee.visible) return;
  // The search and the request run off the window's thread, one at a time; a tick while one is
  // under way starts nothing, and the reply is applied here when it arrives.
  if (ports_.fee->Busy()) return;
  ports_.fee->Start(LastContract, [this](FeePollResult r) { Run([&] { ApplyFeeResult(r); }); });
}

void Tclockform::ApplyFeeResult(const FeePollResult& result) {
  // A lookup that was under way when the fee display was switched off changes nothing: while the
  // display is off the captions and LastContract keep their values.
  if (!lblfee.visible) return;
  const FeeJobOutcome outcome = ApplyFeeReply(result.code, LastContract, result.reply);
  switch (outcome.kind) {
    case FeeJobOutcome::Nothing:
      return;
    case FeeJobOutcome::OneField:
      lblfee.SetCaption(outcome.fee);
      break;
    case FeeJobOutcome::TwoFields:
      lblfee.SetCaption(outcome.fee);
      lblfeedesc.SetCaption(outcome.desc);
      LastContract = result.code;
      break;
  }
  ArrangeLabels();
}

void Tclockform::menufeeClick() {
  menufee.checked = !menufee.checked;
  lblfee.visible = menufee.checked;
  SaveAll();
}

void Tclockform::lblfeeClick() {
  if (LastContract.empty()) return;
  ports_.browser->Open(FeePageAddress(FromUtf8(CLOCK_SITE_HOST), LastContract));
}

}  // namespace clk

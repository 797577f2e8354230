// The fee line and the context menu's own commands: fee switch, colour and font.
#include "core/clock/clock.h"
#include "core/fee/poll.h"
#include "core/settings/font_file.h"

namespace clk {

void Clock::PollFee() {
  if (!feeLabel_.visible) return;
  // The search and the request run off the window's thread, one at a time; a tick while one is
  // under way starts nothing, and the result comes back through OnFeeResult.
  if (ports_.fee->Busy()) return;
  ports_.fee->Start(fee_.shownContract, [this](FeePollResult r) { OnFeeResult(r); });
}

void Clock::OnFeeResult(const FeePollResult& result) {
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
  Guarded([&] { ArrangeLabels(); });
}

void Clock::ToggleFee() {
  showFee_ = !showFee_;
  feeLabel_.visible = showFee_;
  SaveAll();
}

void Clock::PickColour() {
  if (const auto chosen = ports_.dialogs->PickColor(colourDialogPreset_)) {
    colourDialogPreset_ = *chosen;
    timeLabel_.SetFontColor(*chosen);
    ports_.window->Invalidate();
  }
  SaveAll();
}

void Clock::PickFont() {
  Font initial = DefaultDialogFont(timeLabel_.GetFont().pixelsPerInch);
  initial.Assign(timeLabel_.GetFont());
  if (const auto chosen = ports_.dialogs->PickFont(initial)) {
    timeLabel_.SetFont(*chosen);
    SaveAll();
  }
}

}  // namespace clk

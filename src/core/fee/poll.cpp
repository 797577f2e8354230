// One fee poll: the search and request off the window's thread, the decision on it.
#include "core/fee/poll.h"

#include "core/fee/split.h"

namespace clk {

FeeJobOutcome ApplyFeeReply(std::u16string_view code, std::u16string_view lastContract,
                            std::u16string_view reply) {
  FeeJobOutcome out;
  if (code == lastContract || code.empty() || reply.empty()) return out;
  std::vector<std::u16string> fields = SplitText(reply, u"|");
  if (fields.size() < 2) {
    out.kind = FeeJobOutcome::OneField;
    out.fee = std::u16string(reply);
    return out;
  }
  out.kind = FeeJobOutcome::TwoFields;
  out.fee = std::move(fields[0]);
  out.desc = std::move(fields[1]);
  out.code = std::u16string(code);
  return out;
}

FeePollResult RunFeePoll(WindowTree& tree, std::u16string_view lastContract,
                         const std::function<std::u16string(std::u16string_view code)>& getFee) {
  return LookUpFee(FindQuoteContract(tree), lastContract, getFee);
}

FeePollResult LookUpFee(std::optional<std::u16string> found, std::u16string_view lastContract,
                        const std::function<std::u16string(std::u16string_view code)>& getFee) {
  FeePollResult result;
  if (!found) return result;
  result.code = std::move(*found);
  if (result.code.empty() || result.code == lastContract) return result;
  if (getFee) result.reply = getFee(result.code);
  return result;
}

}  // namespace clk

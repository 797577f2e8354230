// One fee poll, split in two: the worker side finds the contract and asks the fee service; the
// window side decides from the reply what the fee labels show and whether the contract is settled.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/fee/contract.h"
#include "core/ports.h"

namespace clk {

// What a finished poll does to the window.
struct FeeJobOutcome {
  enum Kind {
    Nothing,    // no change at all: no caption, no contract on display, no layout
    OneField,   // the fee caption becomes `fee`; description and contract on display stay
    TwoFields,  // fee and description captions are set and `code` becomes the contract on display
  };
  Kind kind = Nothing;
  std::u16string fee, desc, code;
  bool operator==(const FeeJobOutcome&) const = default;
};

// The reply's fields, for the contract `code` found while `lastContract` was on display.
FeeJobOutcome ApplyFeeReply(std::u16string_view code, std::u16string_view lastContract,
                            std::u16string_view reply);

// The worker's part: search the terminal; when the code is new, ask `getFee` (which gives the reply
// text, empty on any failure). The reply stays empty when no request was made. A search that was
// cut short gives an empty code and makes no request, so nothing changes and the next poll searches
// again.
FeePollResult RunFeePoll(WindowTree& tree, std::u16string_view lastContract,
                         const std::function<std::u16string(std::u16string_view code)>& getFee);

// The same for a search made by other means: `found` is its answer (nullopt: cut short).
FeePollResult LookUpFee(std::optional<std::u16string> found, std::u16string_view lastContract,
                        const std::function<std::u16string(std::u16string_view code)>& getFee);

}  // namespace clk

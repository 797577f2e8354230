// Splitting a fee reply into its fields.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace clk {

// The parts of `text` between occurrences of `sep` (exact, case-sensitive), empty parts included:
// n separators give n + 1 fields. An empty text gives no fields; an empty separator is never found.
std::vector<std::u16string> SplitText(std::u16string_view text, std::u16string_view sep);

}  // namespace clk

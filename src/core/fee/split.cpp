// Splitting a fee reply into its fields.
#include "core/fee/split.h"

namespace clk {

std::vector<std::u16string> SplitText(std::u16string_view text, std::u16string_view sep) {
  std::vector<std::u16string> fields;
  if (text.empty()) return fields;
  if (!sep.empty()) {
    for (std::size_t at = text.find(sep); at != std::u16string_view::npos; at = text.find(sep)) {
      fields.emplace_back(text.substr(0, at));
      text.remove_prefix(at + sep.size());
    }
  }
  fields.emplace_back(text);
  return fields;
}

}  // namespace clk

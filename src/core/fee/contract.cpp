// The contract search: top-level windows whose title carries the terminal mark, and a pre-order walk
// of each one's descendants in which every level keeps its own two candidates.
#include "core/fee/contract.h"

#include <vector>

namespace clk {
namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool IsValidUtf16(std::u16string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 == s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

// One level of the walk: the child being looked at and the level's own candidates.
struct Level {
  WindowHandle child;
  std::u16string position;  // the text found at kCodePosition on this level
  std::u16string edit;      // the last code-like "Edit" text on this level
  std::int32_t number = 0;  // in the order the walk entered the levels
};

class WalkEveryTime final : public TerminalScanner {
 public:
  void Scan(WindowTree& tree, WindowHandle terminal, ContractSearch& search) override {
    ScanChildWindows(tree, terminal, search);
  }
};

}  // namespace

std::u16string TrimControlText(std::u16string_view text) {
  text = text.substr(0, text.find(u'\0'));
  std::size_t begin = 0, end = text.size();
  while (begin < end && text[begin] < 0x21) ++begin;
  while (end > begin && text[end - 1] < 0x21) --end;
  return std::u16string(text.substr(begin, end - begin));
}

bool IsContractCode(std::u16string_view text) {
  // "[a-zA-Z]{1,2}\d{2,4}" matches somewhere exactly when a letter is directly followed by two digits.
  if (!IsValidUtf16(text)) return false;
  for (std::size_t i = 0; i + 2 < text.size(); ++i)
    if (IsAsciiLetter(text[i]) && IsAsciiDigit(text[i + 1]) && IsAsciiDigit(text[i + 2])) return true;
  return false;
}

void ScanChildWindows(WindowTree& tree, WindowHandle parent, ContractSearch& search, WalkObserver* observer) {
  // Iterative rather than recursive, so that a deep tree cannot exhaust the stack; the window
  // system is asked in the same order as the recursive walk would ask it.
  std::vector<Level> levels;
  std::int32_t levelsEntered = 0;
  levels.push_back({tree.FirstChild(parent), {}, {}, levelsEntered++});
  std::int32_t visited = 0;
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.child == kNoWindow) {
      levels.pop_back();
      if (!levels.empty()) levels.back().child = tree.NextSibling(levels.back().child);
      continue;
    }
    if (++visited > kMaxDescendants || tree.CutShort()) return;
    const WindowHandle child = level.child;
    const bool isEdit = tree.ClassName(child) == kCodeClassName;
    const bool atPosition = search.childIndex == kCodePosition;
    if (observer) observer->OnVisit(child, level.number, isEdit, atPosition);
    // Only these two texts can change a candidate, and an edit candidate no longer counts on a
    // level once its position candidate is set; every other text read would be a wasted round trip.
    if (atPosition || (isEdit && level.position.empty())) {
      std::u16string text = TrimControlText(tree.Text(child));
      if (IsContractCode(text)) {
        if (atPosition) level.position = text;
        if (isEdit) level.edit = std::move(text);
      }
    }
    if (!level.position.empty()) {
      search.result = level.position;
    } else if (!level.edit.empty()) {
      search.result = level.edit;
    }
    ++search.childIndex;
    const WindowHandle first = tree.FirstChild(child);
    if (first != kNoWindow) {
      levels.push_back({first, {}, {}, levelsEntered++});  // `level` is not used past this point
    } else {
      level.child = tree.NextSibling(child);
    }
  }
}

std::optional<std::u16string> FindQuoteContract(WindowTree& tree) {
  WalkEveryTime walk;
  return FindQuoteContract(tree, walk);
}

std::optional<std::u16string> FindQuoteContract(WindowTree& tree, TerminalScanner& scanner) {
  ContractSearch search;
  std::int32_t seen = 0;
  for (WindowHandle w = tree.FirstTopLevel(); w != kNoWindow && seen < kMaxTopLevelWindows;
       w = tree.NextSibling(w), ++seen) {
    if (tree.CutShort()) return std::nullopt;
    const std::u16string title = tree.Title(w);
    const std::u16string_view searched = std::u16string_view(title).substr(0, 254);
    if (searched.empty() || searched.find(kTerminalTitleMark) == std::u16string_view::npos) continue;
    search.childIndex = 0;
    scanner.Scan(tree, w, search);
  }
  // Also after the last window: its own text read may be the one that went unanswered.
  if (tree.CutShort()) return std::nullopt;
  return search.result;
}

}  // namespace clk

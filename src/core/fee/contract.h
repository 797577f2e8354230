// Finding the contract code that the quote terminal shows, by walking its window tree. The walk is
// written against an abstract tree so that it runs off the window system: the Win32 layer answers the
// five questions with GetWindow / GetWindowTextW / GetClassNameW / WM_GETTEXT, the tests with a fake.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace clk {

// An opaque window handle; 0 is "no window".
using WindowHandle = std::uint64_t;
inline constexpr WindowHandle kNoWindow = 0;

// The window system as the contract search sees it. Every call may be made from a worker thread.
// A window that has vanished answers like one with no children, no siblings and empty texts.
class WindowTree {
 public:
  virtual ~WindowTree() = default;
  // The first top-level window of the whole Z order (from the top), the clock's own included.
  virtual WindowHandle FirstTopLevel() = 0;
  // The next window below `h` among its siblings (top-level or child), kNoWindow after the last.
  virtual WindowHandle NextSibling(WindowHandle h) = 0;
  // The topmost child of `h`, kNoWindow when it has none.
  virtual WindowHandle FirstChild(WindowHandle h) = 0;
  // A top-level window's title, at most 254 units (the rest is cut off).
  virtual std::u16string Title(WindowHandle h) = 0;
  // The window's class name, at most 255 units.
  virtual std::u16string ClassName(WindowHandle h) = 0;
  // The window's text. Costly for another process's window (a round trip to its thread), so the
  // search asks only where the text can decide the result. Empty when the window has vanished.
  virtual std::u16string Text(WindowHandle h) = 0;
  // True once the search can no longer give a trustworthy answer: a text read went unanswered, the
  // search's time is spent, or it was asked to stop. A walk that skipped a text may have kept an
  // older code that the skipped window would have replaced, so the search then gives no answer at
  // all. Asked between windows, so it also ends the walk early. A tree that always answers says no.
  virtual bool CutShort() { return false; }
};

// The state of one search: the answer so far and the pre-order position of the window being looked
// at among the descendants of the terminal window being walked. Each search has its own.
struct ContractSearch {
  std::u16string result;
  std::int32_t childIndex = 0;
};

// Title mark of a terminal window, the pre-order position whose text counts whatever its class, and
// the class whose text counts at any position.
inline constexpr std::u16string_view kTerminalTitleMark = u"\u6587\u534E";  // 文华
inline constexpr std::int32_t kCodePosition = 124;
inline constexpr std::u16string_view kCodeClassName = u"Edit";
// Bounds against a tree that changes under the walk (a window moved in the Z order can send the
// sibling chain round in a circle): no desktop has this many windows.
inline constexpr std::int32_t kMaxTopLevelWindows = 65536;
inline constexpr std::int32_t kMaxDescendants = 65536;

// Told of every window a walk looks at, in the walk's order, with what decides whether its text
// can count: `level` numbers the sibling groups in the order the walk enters them (from 0 within one
// ScanChildWindows call), `isEdit` is its class, `atPosition` whether it sits at kCodePosition.
class WalkObserver {
 public:
  virtual ~WalkObserver() = default;
  virtual void OnVisit(WindowHandle window, std::int32_t level, bool isEdit, bool atPosition) = 0;
};

// How a search covers the descendants of one terminal window, writing into `search` what a walk
// (ScanChildWindows) would. The plain search walks them every time.
class TerminalScanner {
 public:
  virtual ~TerminalScanner() = default;
  virtual void Scan(WindowTree& tree, WindowHandle terminal, ContractSearch& search) = 0;
};

// The code the terminal shows, the empty text when none is found; nullopt when the search was cut
// short (WindowTree::CutShort), which counts as no search at all. The top-level windows are always
// read from `tree`; each terminal window's descendants are covered by `scanner` (by default, walked).
std::optional<std::u16string> FindQuoteContract(WindowTree& tree);
std::optional<std::u16string> FindQuoteContract(WindowTree& tree, TerminalScanner& scanner);

// Walks the descendants of `parent` in pre-order, writing code candidates into `search.result`.
// `search.childIndex` counts the windows visited; the caller sets it to 0 before a terminal window.
// Stops at the first window at which the tree reports the search cut short. `observer`, when given,
// is told of each window visited.
void ScanChildWindows(WindowTree& tree, WindowHandle parent, ContractSearch& search,
                      WalkObserver* observer = nullptr);

// The window's text as the search uses it: up to the first NUL, leading and trailing characters
// below U+0021 removed.
std::u16string TrimControlText(std::u16string_view text);

// True when the text holds one or two ASCII letters followed by two to four ASCII digits; false for
// any text that is not valid UTF-16.
bool IsContractCode(std::u16string_view text);

}  // namespace clk

// Following the quote terminal's windows between searches instead of walking them every time. A walk
// of a terminal window's descendants is remembered as the few steps that the search's result can
// depend on: the windows whose text can count, and the last window of each level. Later searches
// replay those steps, reading only their texts, and give what a walk of the same tree gives. The
// memory of a terminal window is dropped when the window system reports a change in its tree (see
// EffectOf), and all of it by the safety walk (see TreeWatchSchedule), so that a missed report is
// still caught.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/fee/contract.h"

namespace clk {

// What a walk of one terminal window's descendants learned that the search's result depends on.
struct TerminalLayout {
  struct Step {
    WindowHandle window = kNoWindow;
    std::int32_t level = 0;   // as WalkObserver numbers them
    bool isEdit = false;      // its class is kCodeClassName
    bool atPosition = false;  // it sits at kCodePosition
    bool operator==(const Step&) const = default;
  };
  // In walk order: every window whose text can count (isEdit or atPosition), and the last window the
  // walk visited on each level, which leaves that level's candidate as the result.
  std::vector<Step> steps;
  std::int32_t levels = 0;     // levels entered by the walk
  std::size_t descendants = 0; // windows the walk visited
};

// A change in a watched terminal's process, as the window system reports it.
struct TreeEvent {
  enum Kind { Created, Destroyed, Reordered, ParentChanged, TextChanged };
  Kind kind = Created;
  // The window the event is about; for Reordered, the one whose children changed order, kNoWindow
  // for the order of the top-level windows.
  WindowHandle window = kNoWindow;
  // Created and ParentChanged: the window's top-level ancestor when the report was taken (the window
  // itself when it is top-level); kNoWindow when that was not asked or the window had gone.
  WindowHandle root = kNoWindow;
  // False when the report is about a part of the window (a caret, a scroll bar, a list item) and
  // not about the window, its text or its value.
  bool aboutWindow = true;
};

class ContractMemory;

// What an event means for the search: nothing; search soon with what is remembered (a text that can
// count, a title, the top-level windows changed); or walk one terminal window's descendants again.
struct TreeEventEffect {
  enum Action { None, SearchSoon, WalkAgain };
  Action action = None;
  WindowHandle terminal = kNoWindow;  // WalkAgain: whose descendants
  bool operator==(const TreeEventEffect&) const = default;
};
TreeEventEffect EffectOf(const TreeEvent& event, const ContractMemory& memory);

class ContractMemory final : public TerminalScanner {
 public:
  // One search (FindQuoteContract) over `tree`: the top-level windows and titles are read live, a
  // remembered terminal window is replayed (its texts read live), any other terminal window is
  // walked and remembered. A terminal window the search passes no more is forgotten.
  std::optional<std::u16string> Search(WindowTree& tree);

  // TerminalScanner, for Search.
  void Scan(WindowTree& tree, WindowHandle terminal, ContractSearch& search) override;

  // Applies what EffectOf says (forgets a terminal window to be walked again); true when a search
  // should follow.
  bool Apply(const TreeEvent& event);
  void Forget(WindowHandle terminal);
  void ForgetAll();

  // Remembered terminal windows, in the order the last search met them.
  const std::vector<WindowHandle>& Terminals() const { return order_; }
  bool Remembers(WindowHandle terminal) const { return terminals_.count(terminal) != 0; }
  const TerminalLayout* LayoutOf(WindowHandle terminal) const;
  // The remembered terminal window that `window` was walked under; kNoWindow when none.
  WindowHandle TerminalOf(WindowHandle window) const;
  // Whether the search reads `window`'s text (a step that can count).
  bool ReadsTextOf(WindowHandle window) const;

  // Terminal windows walked and replayed so far (for the benchmarks and tests).
  std::size_t walks() const { return walks_; }
  std::size_t replays() const { return replays_; }

 private:
  struct Remembered {
    TerminalLayout layout;
    std::vector<WindowHandle> descendants;  // every window the walk visited
  };
  void Walk(WindowTree& tree, WindowHandle terminal, ContractSearch& search);
  void Replay(WindowTree& tree, const TerminalLayout& layout, ContractSearch& search);
  void Remember(WindowHandle terminal, Remembered remembered);

  std::unordered_map<WindowHandle, Remembered> terminals_;
  std::unordered_map<WindowHandle, WindowHandle> owners_;  // descendant -> terminal window
  std::unordered_map<WindowHandle, int> textWindows_;      // windows whose text a step reads -> steps
  std::vector<WindowHandle> order_;
  std::vector<WindowHandle> met_;  // terminal windows met by the search under way
  std::size_t walks_ = 0, replays_ = 0;
};

// The steps of a walk, from the windows it visited in order (WalkObserver::OnVisit's arguments).
TerminalLayout CompileLayout(const std::vector<TerminalLayout::Step>& visits);

}  // namespace clk

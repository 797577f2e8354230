// The contract search with a memory of each terminal window's layout: walks remembered as steps,
// replayed with fresh texts, dropped when the window system reports a change in their tree.
#include "core/fee/contract_memory.h"

#include <algorithm>
#include <utility>

namespace clk {
namespace {

class VisitRecorder final : public WalkObserver {
 public:
  std::vector<TerminalLayout::Step> visits;
  void OnVisit(WindowHandle window, std::int32_t level, bool isEdit, bool atPosition) override {
    visits.push_back({window, level, isEdit, atPosition});
  }
};

bool ReadsText(const TerminalLayout::Step& step) { return step.isEdit || step.atPosition; }

}  // namespace

TerminalLayout CompileLayout(const std::vector<TerminalLayout::Step>& visits) {
  TerminalLayout layout;
  layout.descendants = visits.size();
  for (const TerminalLayout::Step& v : visits) layout.levels = std::max(layout.levels, v.level + 1);
  // A window whose text cannot count changes nothing but sets the result to its level's candidate,
  // as every later window of that level does again: only the level's last visit can leave it there.
  std::vector<bool> lastSeen(static_cast<std::size_t>(layout.levels), false);
  std::vector<bool> keep(visits.size(), false);
  for (std::size_t i = visits.size(); i-- > 0;) {
    const auto level = static_cast<std::size_t>(visits[i].level);
    if (!lastSeen[level]) keep[i] = lastSeen[level] = true;
    if (ReadsText(visits[i])) keep[i] = true;
  }
  for (std::size_t i = 0; i < visits.size(); ++i)
    if (keep[i]) layout.steps.push_back(visits[i]);
  return layout;
}

std::optional<std::u16string> ContractMemory::Search(WindowTree& tree) {
  met_.clear();
  std::optional<std::u16string> found = FindQuoteContract(tree, *this);
  if (!found) return found;  // the search may have stopped before some terminal windows
  // The search went through every top-level window: a terminal window it did not meet has gone or
  // lost its title mark.
  std::vector<WindowHandle> gone;
  for (const auto& [terminal, remembered] : terminals_)
    if (std::find(met_.begin(), met_.end(), terminal) == met_.end()) gone.push_back(terminal);
  for (WindowHandle terminal : gone) Forget(terminal);
  order_.clear();
  for (WindowHandle terminal : met_)
    if (Remembers(terminal) && std::find(order_.begin(), order_.end(), terminal) == order_.end())
      order_.push_back(terminal);
  return found;
}

void ContractMemory::Scan(WindowTree& tree, WindowHandle terminal, ContractSearch& search) {
  met_.push_back(terminal);
  const auto it = terminals_.find(terminal);
  if (it != terminals_.end()) {
    Replay(tree, it->second.layout, search);
  } else {
    Walk(tree, terminal, search);
  }
}

void ContractMemory::Walk(WindowTree& tree, WindowHandle terminal, ContractSearch& search) {
  ++walks_;
  VisitRecorder recorder;
  ScanChildWindows(tree, terminal, search, &recorder);
  if (tree.CutShort()) return;  // the walk may have stopped early: nothing to remember
  Remembered remembered;
  remembered.layout = CompileLayout(recorder.visits);
  remembered.descendants.reserve(recorder.visits.size());
  for (const TerminalLayout::Step& v : recorder.visits) remembered.descendants.push_back(v.window);
  Remember(terminal, std::move(remembered));
}

void ContractMemory::Replay(WindowTree& tree, const TerminalLayout& layout, ContractSearch& search) {
  ++replays_;
  // The walk's own rules (ScanChildWindows), over the remembered steps.
  struct Candidates {
    std::u16string position, edit;
  };
  std::vector<Candidates> levels(static_cast<std::size_t>(layout.levels));
  for (const TerminalLayout::Step& step : layout.steps) {
    Candidates& level = levels[static_cast<std::size_t>(step.level)];
    if (step.atPosition || (step.isEdit && level.position.empty())) {
      if (tree.CutShort()) return;
      std::u16string text = TrimControlText(tree.Text(step.window));
      if (IsContractCode(text)) {
        if (step.atPosition) level.position = text;
        if (step.isEdit) level.edit = std::move(text);
      }
    }
    if (!level.position.empty()) {
      search.result = level.position;
    } else if (!level.edit.empty()) {
      search.result = level.edit;
    }
  }
}

void ContractMemory::Remember(WindowHandle terminal, Remembered remembered) {
  Forget(terminal);
  for (WindowHandle w : remembered.descendants) owners_[w] = terminal;
  for (const TerminalLayout::Step& step : remembered.layout.steps)
    if (ReadsText(step)) ++textWindows_[step.window];
  terminals_.emplace(terminal, std::move(remembered));
}

void ContractMemory::Forget(WindowHandle terminal) {
  const auto it = terminals_.find(terminal);
  if (it == terminals_.end()) return;
  for (WindowHandle w : it->second.descendants) {
    const auto owner = owners_.find(w);
    if (owner != owners_.end() && owner->second == terminal) owners_.erase(owner);
  }
  for (const TerminalLayout::Step& step : it->second.layout.steps) {
    if (!ReadsText(step)) continue;
    const auto counted = textWindows_.find(step.window);
    if (counted != textWindows_.end() && --counted->second <= 0) textWindows_.erase(counted);
  }
  terminals_.erase(it);
  order_.erase(std::remove(order_.begin(), order_.end(), terminal), order_.end());
}

void ContractMemory::ForgetAll() {
  terminals_.clear();
  owners_.clear();
  textWindows_.clear();
  order_.clear();
}

const TerminalLayout* ContractMemory::LayoutOf(WindowHandle terminal) const {
  const auto it = terminals_.find(terminal);
  return it == terminals_.end() ? nullptr : &it->second.layout;
}

WindowHandle ContractMemory::TerminalOf(WindowHandle window) const {
  const auto it = owners_.find(window);
  return it == owners_.end() ? kNoWindow : it->second;
}

bool ContractMemory::ReadsTextOf(WindowHandle window) const { return textWindows_.count(window) != 0; }

bool ContractMemory::Apply(const TreeEvent& event) {
  const TreeEventEffect effect = EffectOf(event, *this);
  if (effect.action == TreeEventEffect::WalkAgain) {
    if (effect.terminal != kNoWindow) {
      Forget(effect.terminal);
    } else {
      ForgetAll();
    }
  }
  return effect.action != TreeEventEffect::None;
}

TreeEventEffect EffectOf(const TreeEvent& event, const ContractMemory& memory) {
  using E = TreeEventEffect;
  if (!event.aboutWindow || event.window == kNoWindow) {
    // The one report without a window: the top-level windows changed order, and with them the order
    // in which several terminal windows are searched.
    return event.aboutWindow && event.kind == TreeEvent::Reordered ? E{E::SearchSoon, kNoWindow} : E{};
  }
  const WindowHandle owner = memory.TerminalOf(event.window);
  const bool isTerminal = memory.Remembers(event.window);
  switch (event.kind) {
    case TreeEvent::TextChanged:
      // A text that can count, or a terminal window's title. Other texts change nothing.
      if (memory.ReadsTextOf(event.window) || isTerminal) return {E::SearchSoon, kNoWindow};
      return {};
    case TreeEvent::Created:
      if (event.root == event.window) return {E::SearchSoon, kNoWindow};  // a new top-level window
      if (memory.Remembers(event.root)) return {E::WalkAgain, event.root};
      return {};
    case TreeEvent::Destroyed:
      if (isTerminal) return {E::SearchSoon, kNoWindow};
      if (owner != kNoWindow) return {E::WalkAgain, owner};
      return {};
    case TreeEvent::Reordered:
      if (isTerminal) return {E::WalkAgain, event.window};
      if (owner != kNoWindow) return {E::WalkAgain, owner};
      return {};
    case TreeEvent::ParentChanged: {
      // Out of one terminal window's tree, into another's, or both.
      const WindowHandle into =
          event.root != event.window && memory.Remembers(event.root) ? event.root : kNoWindow;
      if (owner != kNoWindow && into != kNoWindow && owner != into) return {E::WalkAgain, kNoWindow};
      if (owner != kNoWindow) return {E::WalkAgain, owner};
      if (into != kNoWindow) return {E::WalkAgain, into};
      if (isTerminal) return {E::SearchSoon, kNoWindow};  // a terminal window became a child
      return {};
    }
  }
  return {};
}

}  // namespace clk

// The contract search with a memory of each terminal window's layout: its replays give what a walk
// gives, read only the texts that can count, and the reports of changes make it walk again where
// the tree changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/fee/contract.h"
#include "core/fee/contract_memory.h"

namespace clk {
namespace {

// A window tree held in memory that can change the way a program's windows do: windows come and
// go, change order, parent and text. Handles are never used twice. Counts the questions asked.
class LiveTree final : public WindowTree {
 public:
  struct Node {
    std::u16string cls, text;  // a top-level window's text is its title
    WindowHandle parent = kNoWindow;
    std::vector<WindowHandle> kids;  // in Z order from the top
    bool gone = false;
    bool silent = false;  // its text read goes unanswered
  };

  WindowHandle AddTop(std::u16string title) {
    const WindowHandle h = NewNode(u"Frame", std::move(title));
    tops_.push_back(h);
    return h;
  }
  WindowHandle Add(WindowHandle parent, std::u16string cls, std::u16string text = {}) {
    const WindowHandle h = NewNode(std::move(cls), std::move(text));
    node(h).parent = parent;
    node(parent).kids.push_back(h);
    return h;
  }
  // Below `after` among its siblings (at the top when kNoWindow).
  WindowHandle Insert(WindowHandle parent, WindowHandle after, std::u16string cls, std::u16string text = {}) {
    const WindowHandle h = NewNode(std::move(cls), std::move(text));
    node(h).parent = parent;
    auto& kids = node(parent).kids;
    kids.insert(after == kNoWindow ? kids.begin() : std::find(kids.begin(), kids.end(), after) + 1, h);
    return h;
  }
  void Destroy(WindowHandle h) {
    for (WindowHandle k : std::vector<WindowHandle>(node(h).kids)) Destroy(k);
    Unlink(h);
    node(h).gone = true;
  }
  void ToBottom(WindowHandle h) {
    const WindowHandle parent = node(h).parent;
    Unlink(h);
    if (parent == kNoWindow) tops_.push_back(h); else node(parent).kids.push_back(h);
  }
  void SetParent(WindowHandle h, WindowHandle parent) {
    Unlink(h);
    node(h).parent = parent;
    node(parent).kids.push_back(h);
  }
  WindowHandle RootOf(WindowHandle h) {
    while (node(h).parent != kNoWindow) h = node(h).parent;
    return h;
  }
  Node& node(WindowHandle h) { return nodes_.at(h - 1); }
  std::size_t size() const { return nodes_.size(); }

  WindowHandle FirstTopLevel() override { return tops_.empty() ? kNoWindow : tops_.front(); }
  WindowHandle NextSibling(WindowHandle h) override {
    if (node(h).parent != kNoWindow) ++structureQuestions;
    if (node(h).gone) return kNoWindow;
    const auto& list = node(h).parent == kNoWindow ? tops_ : node(node(h).parent).kids;
    const auto it = std::find(list.begin(), list.end(), h);
    return it + 1 < list.end() ? *(it + 1) : kNoWindow;
  }
  WindowHandle FirstChild(WindowHandle h) override {
    ++structureQuestions;
    return node(h).gone || node(h).kids.empty() ? kNoWindow : node(h).kids.front();
  }
  std::u16string Title(WindowHandle h) override { return node(h).gone ? u"" : node(h).text; }
  std::u16string ClassName(WindowHandle h) override {
    ++structureQuestions;
    return node(h).gone ? u"" : node(h).cls;
  }
  std::u16string Text(WindowHandle h) override {
    ++textReads;
    if (node(h).silent) unanswered = true;
    return node(h).gone || node(h).silent ? u"" : node(h).text;
  }
  bool CutShort() override { return unanswered; }

  int textReads = 0;
  int structureQuestions = 0;  // FirstChild, ClassName of any window, NextSibling of a child window
  bool unanswered = false;

 private:
  WindowHandle NewNode(std::u16string cls, std::u16string text) {
    nodes_.push_back(Node{std::move(cls), std::move(text), kNoWindow, {}, false, false});
    return nodes_.size();
  }
  void Unlink(WindowHandle h) {
    auto& list = node(h).parent == kNoWindow ? tops_ : node(node(h).parent).kids;
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
  }
  std::vector<Node> nodes_;
  std::vector<WindowHandle> tops_;
};

const std::u16string kTerminal = u"文华财经 随身行";

std::u16string Number(int n) {
  std::u16string out;
  for (char c : std::to_string(n)) out += static_cast<char16_t>(c);
  return out;
}

std::string Show(const std::optional<std::u16string>& s) {
  if (!s) return "(cut short)";
  std::string out;
  for (char16_t c : *s) out += c < 0x80 ? char(c) : '?';
  return out;
}

// A terminal like the stand-in's: panels of Statics, the window at position 124 a Static, an order
// panel with an "Edit" for the contract and two more "Edit" windows, and `extra` Statics after it.
struct Terminal {
  LiveTree tree;
  WindowHandle frame = kNoWindow, at124 = kNoWindow, contract = kNoWindow, price = kNoWindow, extraPanel = kNoWindow;
  explicit Terminal(int extra) {
    frame = tree.AddTop(kTerminal);
    for (int p = 0; p < 4; ++p) {
      const WindowHandle panel = tree.Add(frame, u"Panel");
      for (int i = 0; i < 30; ++i) tree.Add(panel, u"Static", u"zz99");
    }
    // Positions 0..123 are the four panels and their 120 Statics.
    at124 = tree.Add(frame, u"Static", u"成交量");
    const WindowHandle order = tree.Add(frame, u"Panel");
    const WindowHandle host = tree.Add(order, u"Host");
    contract = tree.Add(host, u"Edit", u"rb2410");
    price = tree.Add(order, u"Edit", u"3650");
    tree.Add(order, u"Edit", u"1");
    extraPanel = tree.Add(frame, u"Panel");
    for (int i = 0; i < extra; ++i) tree.Add(extraPanel, u"Static", u"x" + Number(i));
  }
};

TEST(ContractMemory, ReplaysReadOnlyTheTextsThatCanCount) {
  for (const int extra : {0, 5000}) {
    Terminal t(extra);
    ContractMemory memory;
    EXPECT_EQ(Show(memory.Search(t.tree)), "rb2410");
    EXPECT_EQ(memory.walks(), 1u);
    const int walkQuestions = t.tree.structureQuestions;
    EXPECT_GT(walkQuestions, 3 * extra);

    // Between changes: the texts of position 124 and of the three "Edit" windows, nothing else.
    t.tree.structureQuestions = t.tree.textReads = 0;
    EXPECT_EQ(Show(memory.Search(t.tree)), "rb2410");
    EXPECT_EQ(memory.replays(), 1u);
    EXPECT_EQ(t.tree.textReads, 4) << extra << " extra windows";
    EXPECT_EQ(t.tree.structureQuestions, 0) << extra << " extra windows";
    EXPECT_LE(memory.LayoutOf(t.frame)->steps.size(), 12u);

    // A new contract, without any report of it, is found by the next replay.
    t.tree.node(t.contract).text = u"ag2412";
    EXPECT_EQ(Show(memory.Search(t.tree)), "ag2412");
    t.tree.node(t.at124).text = u"cu2501";  // position 124 outranks the "Edit" on its level and below
    EXPECT_EQ(Show(memory.Search(t.tree)), "cu2501");
    EXPECT_EQ(memory.walks(), 1u);
  }
}

TEST(CompileLayout, KeepsTextWindowsAndEachLevelsLastWindow) {
  using Step = TerminalLayout::Step;
  struct Case {
    const char* name;
    std::vector<Step> visits;
    std::vector<WindowHandle> kept;
  };
  const Case cases[] = {
      {"nothing", {}, {}},
      {"one level of Statics: its last", {{1, 0, false, false}, {2, 0, false, false}, {3, 0, false, false}}, {3}},
      {"an Edit in the middle stays, with the last",
       {{1, 0, false, false}, {2, 0, true, false}, {3, 0, false, false}},
       {2, 3}},
      {"an Edit that is its level's last counts once", {{1, 0, false, false}, {2, 0, true, false}}, {2}},
      {"nested levels: each one's last, in walk order",
       {{1, 0, false, false}, {2, 1, false, false}, {3, 1, false, false}, {4, 0, false, false}, {5, 2, true, false},
        {6, 2, false, false}},
       {3, 4, 5, 6}},
      {"position 124 stays", {{1, 0, false, true}, {2, 0, false, false}}, {1, 2}},
  };
  for (const Case& c : cases) {
    const TerminalLayout layout = CompileLayout(c.visits);
    std::vector<WindowHandle> kept;
    for (const Step& s : layout.steps) kept.push_back(s.window);
    EXPECT_EQ(kept, c.kept) << c.name;
    EXPECT_EQ(layout.descendants, c.visits.size()) << c.name;
  }
}

// Random trees and random changes, each told as the window system reports it: after every change,
// the search with memory gives what a fresh walk gives, and walks again only where a report says
// the tree changed.
TEST(ContractMemory, FollowsReportedChangesLikeAFreshWalk) {
  const std::u16string others[] = {u"Static", u"EDIT", u"Button", u"AfxWnd"};
  const std::u16string texts[] = {u"", u"rb2410", u" ag2412\r\n", u"成交量", u"IF", u"cu2501", u"SR501"};
  std::mt19937 rng(20240917);
  auto pick = [&rng](const auto& arr) { return arr[rng() % std::size(arr)]; };
  int replayed = 0;
  for (int trial = 0; trial < 300; ++trial) {
    LiveTree tree;
    std::vector<WindowHandle> windows;  // descendants, alive or not
    std::vector<WindowHandle> tops;
    auto addTree = [&](WindowHandle top, int count) {
      std::vector<WindowHandle> inTree = {top};
      for (int i = 0; i < count; ++i) {
        const std::size_t back = std::min<std::size_t>(inTree.size(), 1 + rng() % 6);
        const WindowHandle parent = inTree[inTree.size() - 1 - rng() % back];
        inTree.push_back(tree.Add(parent, rng() % 100 < 15 ? u"Edit" : pick(others), pick(texts)));
        windows.push_back(inTree.back());
      }
    };
    for (int t = 0, n = 1 + int(rng() % 2); t < n; ++t) {
      tops.push_back(tree.AddTop(rng() % 4 ? kTerminal : u"Notepad"));
      addTree(tops.back(), 100 + int(rng() % 150));
    }
    ContractMemory memory;
    ASSERT_EQ(Show(memory.Search(tree)), Show(FindQuoteContract(tree))) << "trial " << trial;

    for (int step = 0; step < 12; ++step) {
      auto alive = [&] {
        std::vector<WindowHandle> out;
        for (WindowHandle w : windows)
          if (!tree.node(w).gone) out.push_back(w);
        return out;
      }();
      if (alive.empty()) break;
      const WindowHandle w = alive[rng() % alive.size()];
      TreeEvent event;
      event.window = w;
      const std::size_t before = memory.walks();
      switch (rng() % 8) {
        case 0: case 1: case 2:  // a text, reported as Windows reports it
          tree.node(w).text = pick(texts);
          event.kind = TreeEvent::TextChanged;
          break;
        case 3: {  // a new window somewhere among the siblings
          const WindowHandle parent = tree.node(w).parent;
          const WindowHandle h = tree.Insert(parent, rng() % 2 ? w : kNoWindow, rng() % 2 ? u"Edit" : u"Static",
                                             pick(texts));
          windows.push_back(h);
          event = {TreeEvent::Created, h, tree.RootOf(h), true};
          break;
        }
        case 4:
          event = {TreeEvent::Destroyed, w, kNoWindow, true};  // the root is not asked of a gone window
          tree.Destroy(w);
          break;
        case 5:
          tree.ToBottom(w);
          event = {TreeEvent::Reordered, tree.node(w).parent, kNoWindow, true};
          break;
        case 6: {  // into another window, perhaps of the other terminal; never into its own subtree
          const WindowHandle to = alive[rng() % alive.size()];
          WindowHandle up = to;
          while (up != kNoWindow && up != w) up = tree.node(up).parent;
          if (up == w) continue;
          tree.SetParent(w, to);
          event = {TreeEvent::ParentChanged, w, tree.RootOf(w), true};
          break;
        }
        case 7: {  // a title
          const WindowHandle top = tops[rng() % tops.size()];
          tree.node(top).text = tree.node(top).text == kTerminal ? u"Notepad" : kTerminal;
          event = {TreeEvent::TextChanged, top, kNoWindow, true};
          break;
        }
      }
      memory.Apply(event);
      const std::optional<std::u16string> want = FindQuoteContract(tree);
      tree.textReads = 0;
      const std::optional<std::u16string> got = memory.Search(tree);
      ASSERT_EQ(Show(got), Show(want)) << "trial " << trial << " step " << step;
      if (memory.walks() == before) ++replayed;
    }
  }
  EXPECT_GT(replayed, 1000);  // most changes did not call for a walk
}

TEST(ContractMemory, ATreeChangedWithoutAReportKeepsItsOldAnswerUntilForgotten) {
  // Why the safety walk is there: a window inserted before position 124 moves another window there.
  Terminal t(0);
  ContractMemory memory;
  t.tree.node(t.at124).text = u"IF2412";
  EXPECT_EQ(Show(memory.Search(t.tree)), "IF2412");
  const WindowHandle firstPanel = t.tree.node(t.frame).kids.front();
  t.tree.Insert(firstPanel, kNoWindow, u"Static", u"");
  EXPECT_EQ(Show(FindQuoteContract(t.tree)), "rb2410");  // another window is at 124 now
  EXPECT_EQ(Show(memory.Search(t.tree)), "IF2412");      // no report: the old layout
  memory.ForgetAll();
  EXPECT_EQ(Show(memory.Search(t.tree)), "rb2410");
}

TEST(ContractMemory, CutShortSearches) {
  {  // a replay whose text read goes unanswered gives no answer, and the layout stays remembered
    Terminal t(0);
    ContractMemory memory;
    ASSERT_EQ(Show(memory.Search(t.tree)), "rb2410");
    t.tree.node(t.price).silent = true;
    EXPECT_EQ(memory.Search(t.tree), std::nullopt);
    EXPECT_TRUE(memory.Remembers(t.frame));
    t.tree.node(t.price).silent = false;
    t.tree.unanswered = false;
    EXPECT_EQ(Show(memory.Search(t.tree)), "rb2410");
    EXPECT_EQ(memory.walks(), 1u);
  }
  {  // a walk cut short is not remembered: the next search walks again
    Terminal t(0);
    ContractMemory memory;
    t.tree.node(t.contract).silent = true;
    EXPECT_EQ(memory.Search(t.tree), std::nullopt);
    EXPECT_FALSE(memory.Remembers(t.frame));
    t.tree.node(t.contract).silent = false;
    t.tree.unanswered = false;
    EXPECT_EQ(Show(memory.Search(t.tree)), "rb2410");
    EXPECT_EQ(memory.walks(), 2u);
  }
}

TEST(ContractMemory, ForgetsTerminalWindowsTheSearchNoLongerMeets) {
  Terminal t(0);
  const WindowHandle second = t.tree.AddTop(kTerminal);
  const WindowHandle edit = t.tree.Add(second, u"Edit", u"ag2412");
  ContractMemory memory;
  EXPECT_EQ(Show(memory.Search(t.tree)), "ag2412");  // the lower terminal window's code comes last
  EXPECT_EQ(memory.Terminals(), (std::vector<WindowHandle>{t.frame, second}));
  EXPECT_EQ(memory.TerminalOf(edit), second);
  t.tree.node(second).text = u"Notepad";  // no report: the live titles are read by every search
  EXPECT_EQ(Show(memory.Search(t.tree)), "rb2410");
  EXPECT_FALSE(memory.Remembers(second));
  EXPECT_EQ(memory.TerminalOf(edit), kNoWindow);
  EXPECT_FALSE(memory.ReadsTextOf(edit));
  t.tree.Destroy(t.frame);
  EXPECT_EQ(Show(memory.Search(t.tree)), "");
  EXPECT_TRUE(memory.Terminals().empty());
}

TEST(EffectOf, Table) {
  Terminal t(3);
  const WindowHandle notepad = t.tree.AddTop(u"Notepad");
  const WindowHandle note = t.tree.Add(notepad, u"Edit", u"rb2410");
  const WindowHandle cell = t.tree.node(t.extraPanel).kids.front();
  ContractMemory memory;
  ASSERT_EQ(Show(memory.Search(t.tree)), "rb2410");
  const WindowHandle frame = t.frame, unknown = 9999;
  using E = TreeEventEffect;
  const E none{}, soon{E::SearchSoon, kNoWindow}, walk{E::WalkAgain, frame}, walkAll{E::WalkAgain, kNoWindow};
  struct Case {
    const char* name;
    TreeEvent event;
    E want;
  };
  const Case cases[] = {
      {"the contract field's text", {TreeEvent::TextChanged, t.contract, kNoWindow, true}, soon},
      {"position 124's text", {TreeEvent::TextChanged, t.at124, kNoWindow, true}, soon},
      {"a Static's text, which cannot count", {TreeEvent::TextChanged, cell, kNoWindow, true}, none},
      {"the terminal window's title", {TreeEvent::TextChanged, frame, kNoWindow, true}, soon},
      {"another program's Edit", {TreeEvent::TextChanged, note, kNoWindow, true}, none},
      {"a part of the contract field (its caret)", {TreeEvent::TextChanged, t.contract, kNoWindow, false}, none},
      {"a window created in the terminal", {TreeEvent::Created, unknown, frame, true}, walk},
      {"a window created that has already gone", {TreeEvent::Created, unknown, kNoWindow, true}, none},
      {"a new top-level window", {TreeEvent::Created, unknown, unknown, true}, soon},
      {"a window created in another program", {TreeEvent::Created, unknown, notepad, true}, none},
      {"a window of the terminal destroyed", {TreeEvent::Destroyed, cell, kNoWindow, true}, walk},
      {"the terminal window destroyed", {TreeEvent::Destroyed, frame, kNoWindow, true}, soon},
      {"an unknown window destroyed", {TreeEvent::Destroyed, unknown, kNoWindow, true}, none},
      {"a caret destroyed in the terminal", {TreeEvent::Destroyed, cell, kNoWindow, false}, none},
      {"the terminal's panel reordered", {TreeEvent::Reordered, t.extraPanel, kNoWindow, true}, walk},
      {"the terminal window's children reordered", {TreeEvent::Reordered, frame, kNoWindow, true}, walk},
      {"the top-level windows reordered", {TreeEvent::Reordered, kNoWindow, kNoWindow, true}, soon},
      {"another program's children reordered", {TreeEvent::Reordered, notepad, kNoWindow, true}, none},
      {"a window moved out of the terminal", {TreeEvent::ParentChanged, cell, notepad, true}, walk},
      {"a window moved into the terminal", {TreeEvent::ParentChanged, note, frame, true}, walk},
      {"the terminal window made a child", {TreeEvent::ParentChanged, frame, notepad, true}, soon},
      {"another program's window moved", {TreeEvent::ParentChanged, note, notepad, true}, none},
  };
  for (const Case& c : cases) EXPECT_EQ(EffectOf(c.event, memory), c.want) << c.name;

  // Between two terminal windows: both are walked again.
  const WindowHandle second = t.tree.AddTop(kTerminal);
  t.tree.Add(second, u"Edit", u"ag2412");
  ASSERT_EQ(Show(memory.Search(t.tree)), "ag2412");
  EXPECT_EQ(EffectOf({TreeEvent::ParentChanged, cell, second, true}, memory), walkAll);
  EXPECT_TRUE(memory.Apply({TreeEvent::ParentChanged, cell, second, true}));
  EXPECT_TRUE(memory.Terminals().empty());
}

}  // namespace
}  // namespace clk

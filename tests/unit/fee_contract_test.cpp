// The contract search against an in-memory window tree.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/fee/contract.h"
#include "core/fee/poll.h"

namespace clk {
namespace {

// A window tree held in memory. Handles are indices + 1; every Text() call is counted.
class FakeTree final : public WindowTree {
 public:
  struct Node {
    std::u16string title, cls, text;
    WindowHandle first = kNoWindow, last = kNoWindow, next = kNoWindow;
    bool gone = false;
    bool silent = false;  // its text read goes unanswered
  };
  // A window described with its children, in Z order from the top.
  struct W {
    W(std::u16string c, std::u16string t = {}, std::vector<W> k = {})
        : cls(std::move(c)), text(std::move(t)), kids(std::move(k)) {}
    std::u16string cls;
    std::u16string text;
    std::vector<W> kids;
  };

  WindowHandle AddTop(std::u16string title, const std::vector<W>& kids = {}) {
    const WindowHandle h = NewNode();
    node(h).title = std::move(title);
    if (lastTop_ != kNoWindow) node(lastTop_).next = h; else firstTop_ = h;
    lastTop_ = h;
    AddKids(h, kids);
    return h;
  }
  WindowHandle Add(WindowHandle parent, std::u16string cls, std::u16string text = {}) {
    const WindowHandle h = NewNode();
    node(h).cls = std::move(cls);
    node(h).text = std::move(text);
    Node& p = node(parent);
    if (p.last != kNoWindow) node(p.last).next = h; else p.first = h;
    p.last = h;
    return h;
  }
  void AddKids(WindowHandle parent, const std::vector<W>& kids) {
    for (const W& k : kids) AddKids(Add(parent, k.cls, k.text), k.kids);
  }
  Node& node(WindowHandle h) { return nodes_.at(h - 1); }

  WindowHandle FirstTopLevel() override { return firstTop_; }
  WindowHandle NextSibling(WindowHandle h) override { return node(h).gone ? kNoWindow : node(h).next; }
  WindowHandle FirstChild(WindowHandle h) override { return node(h).gone ? kNoWindow : node(h).first; }
  std::u16string Title(WindowHandle h) override { return node(h).gone ? u"" : node(h).title; }
  std::u16string ClassName(WindowHandle h) override { return node(h).gone ? u"" : node(h).cls; }
  std::u16string Text(WindowHandle h) override {
    ++textReads;
    if (node(h).silent) unanswered = true;
    return node(h).gone || node(h).silent ? u"" : node(h).text;
  }
  bool CutShort() override {
    ++cutShortAsked;
    return unanswered;
  }

  int textReads = 0;
  int cutShortAsked = 0;
  bool unanswered = false;

 private:
  WindowHandle NewNode() {
    nodes_.emplace_back();
    return nodes_.size();
  }
  std::vector<Node> nodes_;
  WindowHandle firstTop_ = kNoWindow, lastTop_ = kNoWindow;
};

using W = FakeTree::W;
const std::u16string kTerminal = u"文华财经 随身行";

// `n` windows that are not "Edit" but read like codes: they must never count unless at position 124.
std::vector<W> Fillers(int n) { return std::vector<W>(n, W{u"Static", u"zz99", {}}); }

std::vector<W> Join(std::vector<W> a, const std::vector<W>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string Show(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? char(c) : '?';
  return out;
}

TEST(IsContractCode, Table) {
  struct Case { std::u16string text; bool want; };
  const Case cases[] = {
      {u"rb2410", true}, {u"螺纹钢 rb2410", true}, {u"a10", true}, {u"SR501", true}, {u"abc123", true},
      {u"IF2412", true}, {u"x12345678", true}, {u"成交量 m05 合约", true},
      {u"螺纹钢2410", false}, {u"2410", false}, {u"IF", false}, {u"r 2410", false}, {u"a1", false},
      {u"ｒｂ２４１０", false}, {u"rb２４１０", false}, {u"", false}, {u"   ", false},
      {u"rb\u00B2\u00B3", false},                      // superscript digits are not ASCII digits
      {std::u16string(u"rb2410") + char16_t(0xD800), false},  // lone high surrogate
      {char16_t(0xDC00) + std::u16string(u"rb2410"), false},  // lone low surrogate
      {u"rb2410\U0001F600", true},                     // a valid pair is fine
  };
  for (const Case& c : cases) EXPECT_EQ(IsContractCode(c.text), c.want) << Show(c.text);
}

TEST(TrimControlText, Table) {
  struct Case { std::u16string text, want; };
  const Case cases[] = {
      {u" rb2410 ", u"rb2410"},
      {u"\t\r\n rb2410\r\n", u"rb2410"},
      {std::u16string(u"\r\n\0\0", 4), u""},
      {u"    ", u""},
      {u"\u3000rb2410\u3000", u"\u3000rb2410\u3000"},     // the ideographic space stays
      {u"\u00A0rb2410", u"\u00A0rb2410"},                 // so does the no-break space
      {u"rb 2410", u"rb 2410"},
      {std::u16string(u"rb2410\0ag2412", 13), u"rb2410"},  // the text ends at its NUL
      {std::u16string(u"\x01\x1F!x\x7F", 5), u"!x\x7F"},   // only characters below U+0021 go
  };
  for (const Case& c : cases) EXPECT_EQ(TrimControlText(c.text), c.want) << Show(c.text);
}

TEST(FindQuoteContract, WalkRules) {
  struct Case {
    const char* name;
    std::vector<W> kids;  // of one terminal window
    std::u16string want;
  };
  const std::vector<Case> cases = {
      {"trimmed edit text", {{u"Edit", u" rb2410 "}}, u"rb2410"},
      {"whole text is the code", {{u"Edit", u"螺纹钢 rb2410"}}, u"螺纹钢 rb2410"},
      {"no ascii letter", {{u"Edit", u"螺纹钢2410"}}, u""},
      {"later edit sibling wins", {{u"Edit", u"rb2410"}, {u"Edit", u"ag2412"}}, u"ag2412"},
      {"deeper edit written last", {{u"Edit", u"rb2410"}, {u"Static", u"", {{u"Edit", u"ag2412"}}}}, u"ag2412"},
      {"outer candidate written again at the next sibling",
       {{u"Edit", u"rb2410"}, {u"Static", u"", {{u"Edit", u"ag2412"}}}, {u"Button", u"OK"}},
       u"rb2410"},
      {"non-code edit does not clear the candidate", {{u"Edit", u"rb2410"}, {u"Edit", u"成交量"}}, u"rb2410"},
      {"other classes never count below position 124", Fillers(124), u""},
      {"class names compared exactly",
       {{u"EDIT", u"rb2410"}, {u"edit", u"rb2410"}, {u"TEdit", u"rb2410"}, {u"RichEdit20W", u"rb2410"},
        {u"Edit ", u"rb2410"}, {u"Edi", u"rb2410"}},
       u""},
      {"position 124 wins over a later edit sibling",
       Join(Fillers(124), {{u"Static", u"cu2501"}, {u"Edit", u"rb2410"}}), u"cu2501"},
      {"edit just before position 124, position 124 last",
       Join(Fillers(123), {{u"Edit", u"rb2410"}, {u"Static", u"cu2501"}}), u"cu2501"},
      {"position 124 without a code is ignored",
       Join(Fillers(123), {{u"Edit", u"rb2410"}, {u"Static", u"成交量"}, {u"Static", u"zz99"}}), u"rb2410"},
      {"position 124 is the 125th, not the 124th",
       Join(Fillers(123), {{u"Static", u"cu2501"}, {u"Static", u"成交量"}}), u""},
      {"any class at position 124", Join(Fillers(124), {{u"RichEdit20W", u" cu2501\r\n"}}), u"cu2501"},
      {"positions count in pre-order across levels",
       {{u"Static", u"", Fillers(100)}, {u"Static", u"", Join(Fillers(22), {{u"Button", u"cu2501"}})}},
       u"cu2501"},  // 1 + 100 + 1 + 22 = 124 windows before it
      {"the position candidate lasts only in its own level",
       {{u"Static", u"", Join(Fillers(123), {{u"Static", u"cu2501"}})}, {u"Static", u"", {{u"Edit", u"rb2410"}}}},
       u"rb2410"},
      {"fewer than 125 descendants: only edits", Join(Fillers(100), {{u"Edit", u"ag2412"}}), u"ag2412"},
      {"trailing breaks and NULs only", {{u"Edit", std::u16string(u"\r\n\0\0", 4)}}, u""},
      {"spaces only", {{u"Edit", u"   "}}, u""},
      {"ideographic space kept", {{u"Edit", u"\u3000rb2410"}}, u"\u3000rb2410"},
      {"lone surrogate", {{u"Edit", std::u16string(u"rb2410") + char16_t(0xDBFF)}}, u""},
  };
  for (const Case& c : cases) {
    FakeTree tree;
    tree.AddTop(u"Program Manager", {{u"Edit", u"zz11"}});  // no mark: never walked
    tree.AddTop(kTerminal, c.kids);
    EXPECT_EQ(FindQuoteContract(tree), c.want) << c.name;
  }
}

TEST(FindQuoteContract, TerminalWindows) {
  {  // every marked window is walked; the lower one writes last
    FakeTree tree;
    tree.AddTop(u"文华财经", {{u"Edit", u"rb2410"}});
    tree.AddTop(u"Clock");
    tree.AddTop(u"wh6 文华", {{u"Edit", u"ag2412"}});
    EXPECT_EQ(FindQuoteContract(tree), u"ag2412");
  }
  {  // a lower window that writes nothing leaves the upper one's code
    FakeTree tree;
    tree.AddTop(u"文华财经", {{u"Edit", u"rb2410"}});
    tree.AddTop(u"文华财经 2", {{u"Edit", u"成交量"}});
    EXPECT_EQ(FindQuoteContract(tree), u"rb2410");
  }
  {  // each window counts its own positions from 0
    FakeTree tree;
    tree.AddTop(u"文华财经", Fillers(10));
    tree.AddTop(u"文华财经", Join(Fillers(124), {{u"Static", u"cu2501"}}));
    EXPECT_EQ(FindQuoteContract(tree), u"cu2501");
  }
  {  // no marked window, or an empty title
    FakeTree tree;
    tree.AddTop(u"", {{u"Edit", u"rb2410"}});
    tree.AddTop(u"文 华", {{u"Edit", u"rb2410"}});
    EXPECT_EQ(FindQuoteContract(tree), u"");
  }
}

TEST(FindQuoteContract, TitleMarkWithinFirst254Units) {
  struct Case { std::size_t padding; bool walked; };
  for (const Case c : {Case{252, true}, Case{253, false}, Case{300, false}, Case{0, true}}) {
    FakeTree tree;
    tree.AddTop(std::u16string(c.padding, u'x') + u"文华", {{u"Edit", u"rb2410"}});
    EXPECT_EQ(FindQuoteContract(tree), c.walked ? u"rb2410" : u"") << c.padding;
  }
}

TEST(FindQuoteContract, ReadsTextsOnlyWhereTheyCanMatter) {
  // A terminal-like tree: 40 panes of 49 windows each, 2,000 descendants; every other pane holds
  // one "Edit" with a code. The other windows read like codes too, but only "Edit" windows and
  // the window at position 124 may be asked for their text.
  FakeTree tree;
  tree.AddTop(u"Desktop");
  const WindowHandle t = tree.AddTop(kTerminal);
  for (int pane = 0; pane < 40; ++pane) {
    const WindowHandle p = tree.Add(t, u"AfxWnd42", u"zz99");
    for (int i = 0; i < 49; ++i) {
      if (i == 7 && pane % 2 == 0) {
        const char16_t code[] = {u'm', char16_t(u'0' + pane / 10), char16_t(u'0' + pane % 10), 0};
        tree.Add(p, u"Edit", code);
      } else {
        tree.Add(p, u"Static", u"zz99");
      }
    }
  }
  EXPECT_EQ(FindQuoteContract(tree), u"m38");
  EXPECT_EQ(tree.textReads, 20 + 1);

  // Once position 124 holds a code, the later "Edit" windows of its level cannot change the result.
  FakeTree flat;
  flat.AddTop(kTerminal, Join(Fillers(124), {{u"Static", u"cu2501"}, {u"Edit", u"rb2410"}, {u"Edit", u"ag2412"}}));
  EXPECT_EQ(FindQuoteContract(flat), u"cu2501");
  EXPECT_EQ(flat.textReads, 1);
}

TEST(FindQuoteContract, VanishedWindowEndsItsLevel) {
  FakeTree tree;
  const WindowHandle t = tree.AddTop(kTerminal);
  tree.Add(t, u"Edit", u"rb2410");
  const WindowHandle b = tree.Add(t, u"Edit", u"ag2412");
  tree.Add(b, u"Edit", u"au2412");
  tree.Add(t, u"Edit", u"cu2501");
  tree.node(b).gone = true;  // its text, children and next sibling are gone with it
  EXPECT_EQ(FindQuoteContract(tree), u"rb2410");
}

TEST(FindQuoteContract, DeepTreeAndCircularChainsEnd) {
  {
    FakeTree tree;
    WindowHandle w = tree.AddTop(kTerminal);
    for (int i = 0; i < 60000; ++i) w = tree.Add(w, u"Static");
    tree.Add(w, u"Edit", u"rb2410");
    EXPECT_EQ(FindQuoteContract(tree), u"rb2410");
  }
  {  // a sibling chain that leads back to its start, as a Z-order change under the walk can make
    FakeTree tree;
    const WindowHandle t = tree.AddTop(kTerminal);
    const WindowHandle e = tree.Add(t, u"Edit", u"rb2410");
    const WindowHandle s = tree.Add(t, u"Static");
    tree.node(s).next = e;
    EXPECT_EQ(FindQuoteContract(tree), u"rb2410");
  }
  {  // the same among top-level windows
    FakeTree tree;
    const WindowHandle a = tree.AddTop(kTerminal, {{u"Edit", u"rb2410"}});
    const WindowHandle b = tree.AddTop(u"Clock");
    tree.node(b).next = a;
    EXPECT_EQ(FindQuoteContract(tree), u"rb2410");
  }
}

// The walk as the rules state it, recursively and reading every text: the oracle for random trees.
class EagerSearch {
 public:
  EagerSearch(WindowTree& tree, bool usePosition) : tree_(tree), usePosition_(usePosition) {}
  std::u16string Run() {
    for (WindowHandle w = tree_.FirstTopLevel(); w != kNoWindow; w = tree_.NextSibling(w)) {
      const std::u16string title = tree_.Title(w).substr(0, 254);
      if (title.empty() || title.find(u"文华") == std::u16string::npos) continue;
      childIndex_ = 0;
      Scan(w);
    }
    return result_;
  }

 private:
  void Scan(WindowHandle parent) {
    std::u16string position, edit;
    for (WindowHandle c = tree_.FirstChild(parent); c != kNoWindow; c = tree_.NextSibling(c)) {
      const std::u16string cls = tree_.ClassName(c);
      const std::u16string text = TrimControlText(tree_.Text(c));
      if (usePosition_ && childIndex_ == 124 && IsContractCode(text)) position = text;
      if (cls == u"Edit" && IsContractCode(text)) edit = text;
      if (!position.empty()) result_ = position;
      else if (!edit.empty()) result_ = edit;
      ++childIndex_;
      Scan(c);
    }
  }
  WindowTree& tree_;
  bool usePosition_;
  std::u16string result_;
  int childIndex_ = 0;
};

// A text read that went unanswered may have been the one that replaces an older code; the search
// then has no answer at all, rather than the code that the shortened walk happened to keep.
TEST(FindQuoteContract, AnUnansweredTextReadMeansNoAnswer) {
  struct Case {
    const char* name;
    std::vector<W> upper, lower;  // two terminal windows; `lower` empty: only one
    int silentRead;               // which "Edit" text read (from 1) goes unanswered
  };
  const Case cases[] = {
      {"the later Edit of a level", {W{u"Edit", u"rb2410"}, W{u"Edit", u"ag2412"}}, {}, 2},
      {"a deeper Edit", {W{u"Edit", u"rb2410"}, W{u"Panel", u"", {W{u"Edit", u"ag2412"}}}}, {}, 2},
      {"the lower terminal", {W{u"Edit", u"rb2410"}}, {W{u"Edit", u"ag2412"}}, 2},
      {"the first read of all", {W{u"Edit", u"rb2410"}, W{u"Edit", u"ag2412"}}, {}, 1},
  };
  for (const Case& c : cases) {
    FakeTree tree;
    tree.AddTop(kTerminal, c.upper);
    if (!c.lower.empty()) tree.AddTop(kTerminal, c.lower);
    int edits = 0;
    for (WindowHandle h = 1;; ++h) {
      FakeTree::Node& n = tree.node(h);
      if (n.cls == u"Edit" && ++edits == c.silentRead) {
        n.silent = true;
        break;
      }
    }
    EXPECT_EQ(FindQuoteContract(tree), std::nullopt) << c.name;
    EXPECT_EQ(tree.textReads, c.silentRead) << c.name << ": no text is read after the unanswered one";
  }

  // Every read answered: the same trees give their code, and the question was asked along the way.
  FakeTree answered;
  answered.AddTop(kTerminal, {W{u"Edit", u"rb2410"}, W{u"Edit", u"ag2412"}});
  EXPECT_EQ(FindQuoteContract(answered), u"ag2412");
  EXPECT_GE(answered.cutShortAsked, 2);
}

TEST(RunFeePoll, ACutShortSearchMakesNoRequest) {
  FakeTree tree;
  tree.AddTop(kTerminal, {W{u"Edit", u"rb2410"}, W{u"Edit", u"ag2412"}});
  tree.node(3).silent = true;
  int requests = 0;
  const FeePollResult r = RunFeePoll(tree, u"", [&](std::u16string_view) {
    ++requests;
    return std::u16string(u"x|y");
  });
  EXPECT_EQ(requests, 0);
  EXPECT_EQ(r.code, u"");
  EXPECT_EQ(r.reply, u"");
  // What the window side makes of it: nothing changes.
  EXPECT_EQ(ApplyFeeReply(r.code, u"cu2501", r.reply).kind, FeeJobOutcome::Nothing);
}

TEST(FindQuoteContract, LazyTextsGiveTheSameResultAsReadingEveryText) {
  const std::u16string titles[] = {u"文华财经", u"wh6 文华", u"Notepad", u""};
  const std::u16string others[] = {u"Static", u"EDIT", u"TEdit", u"Button", u"AfxWnd", u"RichEdit20W"};
  const std::u16string texts[] = {u"", u"", u"rb2410", u" ag2412\r\n", u"成交量", u"IF", u"cu2501",
                                  u"螺纹钢 rb2410", u"\u3000m05", u"SR501", u"  "};
  std::mt19937 rng(20240611);
  auto pick = [&rng](const auto& arr) { return arr[rng() % std::size(arr)]; };
  int decidedByPosition = 0, nonEmpty = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    FakeTree tree;
    const unsigned editPercent = rng() % 3 * 15;  // 0, 15 or 30 % of the windows are "Edit"
    const int tops = 1 + int(rng() % 3);
    for (int t = 0; t < tops; ++t) {
      std::vector<WindowHandle> inTree = {tree.AddTop(pick(titles))};
      const int count = int(rng() % 300);
      for (int i = 0; i < count; ++i) {
        // Favour recent windows as parents, so that trees get both deep and wide.
        const std::size_t back = std::min<std::size_t>(inTree.size(), 1 + rng() % 6);
        const WindowHandle parent = inTree[inTree.size() - 1 - rng() % back];
        inTree.push_back(tree.Add(parent, rng() % 100 < editPercent ? u"Edit" : pick(others), pick(texts)));
      }
    }
    const std::u16string want = EagerSearch(tree, true).Run();
    const int eagerReads = tree.textReads;
    tree.textReads = 0;
    const std::u16string got = FindQuoteContract(tree).value();
    ASSERT_EQ(got, want) << "trial " << trial;
    EXPECT_LE(tree.textReads, eagerReads);
    if (!got.empty()) ++nonEmpty;
    // Trees where position 124 decided the result, so that a generator that never reaches it
    // would show up here.
    if (EagerSearch(tree, false).Run() != want) ++decidedByPosition;
  }
  EXPECT_GT(nonEmpty, 500);
  EXPECT_GT(decidedByPosition, 100);
}

}  // namespace
}  // namespace clk

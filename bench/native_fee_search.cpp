// How long one contract search takes against a terminal-like window tree when each text read is a
// cross-process round trip: the search as built (texts read only where they can matter) against a
// walk that reads every text. Text reads cost a busy wait and two messages; class names cost neither.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/fee/contract.h"

namespace {

using clk::WindowHandle;
using SteadyClock = std::chrono::steady_clock;

class TerminalTree final : public clk::WindowTree {
 public:
  TerminalTree(std::chrono::nanoseconds textCost) : textCost_(textCost) {
    for (int i = 0; i < 30; ++i) AddTop(i == 12 ? u"文华财经 wh6" : u"Window " + Num(i));
    const WindowHandle t = 13;
    for (int pane = 0; pane < 40; ++pane) {
      const WindowHandle p = Add(t, u"AfxWnd42", u"");
      for (int i = 0; i < 49; ++i) {
        if (i == 7 && pane % 2 == 0) Add(p, u"Edit", u" m" + Num(pane) + u"\r\n");
        else Add(p, i % 3 ? u"Static" : u"Button", u"成交量 " + Num(i));
      }
    }
  }

  WindowHandle FirstTopLevel() override { return 1; }
  WindowHandle NextSibling(WindowHandle h) override { return nodes_[h - 1].next; }
  WindowHandle FirstChild(WindowHandle h) override { return nodes_[h - 1].first; }
  std::u16string Title(WindowHandle h) override { return nodes_[h - 1].title; }
  std::u16string ClassName(WindowHandle h) override { return nodes_[h - 1].cls; }
  std::u16string Text(WindowHandle h) override {
    messages += 2;  // WM_GETTEXTLENGTH, then WM_GETTEXT
    const auto until = SteadyClock::now() + textCost_;
    while (SteadyClock::now() < until) {
    }
    return nodes_[h - 1].text;
  }

  long messages = 0;
  int descendants = 0, edits = 0;

 private:
  struct Node {
    std::u16string title, cls, text;
    WindowHandle first = 0, last = 0, next = 0;
  };
  static std::u16string Num(int n) {
    std::u16string s;
    for (char c : std::to_string(n)) s += char16_t(c);
    return s;
  }
  void AddTop(std::u16string title) {
    nodes_.push_back({std::move(title), u"", u""});
    if (nodes_.size() > 1) nodes_[nodes_.size() - 2].next = nodes_.size();
  }
  WindowHandle Add(WindowHandle parent, std::u16string cls, std::u16string text) {
    ++descendants;
    if (cls == u"Edit") ++edits;
    nodes_.push_back({u"", std::move(cls), std::move(text)});
    const WindowHandle h = nodes_.size();
    Node& p = nodes_[parent - 1];
    if (p.last) nodes_[p.last - 1].next = h; else p.first = h;
    p.last = h;
    return h;
  }

  std::chrono::nanoseconds textCost_;
  std::vector<Node> nodes_;
};

// The walk with every text read, as a straightforward implementation would do it.
class ReadEveryText {
 public:
  explicit ReadEveryText(clk::WindowTree& tree) : tree_(tree) {}
  std::u16string Run() {
    for (WindowHandle w = tree_.FirstTopLevel(); w; w = tree_.NextSibling(w)) {
      const std::u16string title = tree_.Title(w).substr(0, 254);
      if (title.empty() || title.find(clk::kTerminalTitleMark) == std::u16string::npos) continue;
      index_ = 0;
      Scan(w);
    }
    return result_;
  }

 private:
  void Scan(WindowHandle parent) {
    std::u16string position, edit;
    for (WindowHandle c = tree_.FirstChild(parent); c; c = tree_.NextSibling(c)) {
      const std::u16string cls = tree_.ClassName(c);
      const std::u16string text = clk::TrimControlText(tree_.Text(c));
      if (index_ == clk::kCodePosition && clk::IsContractCode(text)) position = text;
      if (cls == clk::kCodeClassName && clk::IsContractCode(text)) edit = text;
      if (!position.empty()) result_ = position;
      else if (!edit.empty()) result_ = edit;
      ++index_;
      Scan(c);
    }
  }
  clk::WindowTree& tree_;
  std::u16string result_;
  int index_ = 0;
};

struct Figures {
  double msPerSearch;
  double messagesPerSearch;
  std::u16string result;
};

template <class Search>
Figures Measure(TerminalTree& tree, int runs, Search search) {
  tree.messages = 0;
  std::u16string result;
  const auto start = SteadyClock::now();
  for (int i = 0; i < runs; ++i) result = search();
  const std::chrono::duration<double, std::milli> took = SteadyClock::now() - start;
  return {took.count() / runs, double(tree.messages) / runs, result};
}

std::string Ascii(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? char(c) : '?';
  return out;
}

}  // namespace

int main() {
  using namespace std::chrono_literals;
  TerminalTree slow(150us);
  std::printf("terminal-like tree: %d descendants, %d \"Edit\", 30 top-level windows; "
              "text read = 2 messages + 0.15 ms busy wait\n",
              slow.descendants, slow.edits);
  const Figures lazy = Measure(slow, 20, [&] { return clk::FindQuoteContract(slow).value_or(u""); });
  const Figures every = Measure(slow, 5, [&] { return ReadEveryText(slow).Run(); });
  std::printf("%-28s %10.3f ms/search %8.0f messages/search  result '%s'\n", "texts only where they matter",
              lazy.msPerSearch, lazy.messagesPerSearch, Ascii(lazy.result).c_str());
  std::printf("%-28s %10.3f ms/search %8.0f messages/search  result '%s'\n", "every text read",
              every.msPerSearch, every.messagesPerSearch, Ascii(every.result).c_str());

  TerminalTree noCost(0ns);
  const Figures cpu = Measure(noCost, 2000, [&] { return clk::FindQuoteContract(noCost).value_or(u""); });
  std::printf("%-28s %10.3f ms/search (in-memory tree, no text cost)\n", "walk overhead", cpu.msPerSearch);
  if (lazy.result != every.result) {
    std::printf("RESULTS DIFFER\n");
    return 1;
  }
  return 0;
}

// A quote terminal for the fee tests: one top-level window titled like the terminal, whose one "Edit"
// child shows a contract code (empty: none). Counts the reads of that text.
#pragma once
#include <string>

#include "core/fee/contract.h"

namespace clk::test {

class OneEditTerminal final : public WindowTree {
 public:
  explicit OneEditTerminal(std::u16string code = u"") : shown(std::move(code)) {}
  std::u16string shown;
  int reads = 0;
  WindowHandle FirstTopLevel() override { return 1; }
  WindowHandle NextSibling(WindowHandle) override { return kNoWindow; }
  WindowHandle FirstChild(WindowHandle h) override { return h == 1 ? 2 : kNoWindow; }
  std::u16string Title(WindowHandle h) override { return h == 1 ? u"文华财经" : u""; }
  std::u16string ClassName(WindowHandle h) override { return h == 2 ? u"Edit" : u"Frame"; }
  std::u16string Text(WindowHandle h) override {
    if (h != 2) return u"";
    ++reads;
    return shown;
  }
};

}  // namespace clk::test

// The one error type of the core. A handler that raises it stops at the failing step; the window
// reports the text in a message box captioned with the application title and goes on.
#pragma once
#include <stdexcept>
#include <string>

namespace clk {

class Error : public std::runtime_error {
 public:
  explicit Error(std::u16string text);
  const std::u16string& text() const { return text_; }

 private:
  std::u16string text_;
};

// Replaces each "%s" of `pattern` in turn with the next argument.
std::u16string Format(std::u16string_view pattern, std::initializer_list<std::u16string_view> args);

}  // namespace clk

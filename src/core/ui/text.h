// UTF-16 helpers shared by the core.
#pragma once
#include <string>
#include <string_view>

namespace clk {

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view s);
// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::u16string FromUtf8(std::string_view s);
// ASCII-only case folding, as the window system compares names and as HTTP compares header names,
// media types and character set names: only A to Z change.
char16_t AsciiLower(char16_t c);
char AsciiLower(char c);
std::string AsciiLower(std::string_view s);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace clk

// Integer text of the settings file: the one syntax every integer, switch and colour value is read
// with, and the decimal form they are written in.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace clk {

// Optional leading spaces, an optional "+" or "-", then decimal digits (signed 32-bit range) or a
// hexadecimal number after "$", "x", "X", "0x" or "0X" (any 32-bit pattern, so $FFFFFFFF is -1).
// Nothing may follow; the empty text is no integer. A "-" negates the value (wrapping for hex).
std::optional<std::int32_t> ParseInteger(std::u16string_view text);

// Decimal, "-" in front of a negative value, no blanks, no leading zeros.
std::u16string IntToText(std::int32_t value);

}  // namespace clk

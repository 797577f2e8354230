// Names and text forms of colours and character sets, as the settings file and the font file
// write them: a name from the tables where the value has one, otherwise a number.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/ui/color.h"

namespace clk {

struct ColorName {
  std::u16string_view name;
  Color value;
};
struct CharsetName {
  std::u16string_view name;
  std::uint8_t value;
};

// The 52 colour names: 20 fixed colours, 30 system colours, clNone and clDefault.
std::span<const ColorName> ColorNames();
// The 18 character-set names.
std::span<const CharsetName> CharsetNames();

// Name of a colour value, exact match of the value.
std::optional<std::u16string_view> NameOfColor(Color value);
// Value of a colour name, compared without regard to letter case.
std::optional<Color> ColorOfName(std::u16string_view name);
std::optional<std::u16string_view> NameOfCharset(std::uint8_t value);
std::optional<std::uint8_t> CharsetOfName(std::u16string_view name);

// The colour's name, else "$" and eight upper-case hexadecimal digits.
std::u16string ColorToText(Color value);
// A colour name (any letter case), else integer text; anything else throws clk::Error
// "'<text>' is not a valid integer value".
Color TextToColor(std::u16string_view text);

}  // namespace clk

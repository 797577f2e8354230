// Colour and character-set names and the colour text of the settings file.
#include "core/settings/color_text.h"

#include "core/settings/integer.h"
#include "core/ui/error.h"
#include "core/ui/text.h"

namespace clk {

namespace {

constexpr Color Sys(int index) { return 0xFF000000u | Color(index); }

constexpr ColorName kColorNames[] = {
    {u"clBlack", 0x00000000},  {u"clMaroon", 0x00000080}, {u"clGreen", 0x00008000},
    {u"clOlive", 0x00008080},  {u"clNavy", 0x00800000},   {u"clPurple", 0x00800080},
    {u"clTeal", 0x00808000},   {u"clGray", 0x00808080},   {u"clSilver", 0x00C0C0C0},
    {u"clRed", 0x000000FF},    {u"clLime", 0x0000FF00},   {u"clYellow", 0x0000FFFF},
    {u"clBlue", 0x00FF0000},   {u"clFuchsia", 0x00FF00FF}, {u"clAqua", 0x00FFFF00},
    {u"clWhite", 0x00FFFFFF},  {u"clMoneyGreen", 0x00C0DCC0}, {u"clSkyBlue", 0x00F0CAA6},
    {u"clCream", 0x00F0FBFF},  {u"clMedGray", 0x00A4A0A0},
    {u"clScrollBar", Sys(0)},  {u"clBackground", Sys(1)}, {u"clActiveCaption", Sys(2)},
    {u"clInactiveCaption", Sys(3)}, {u"clMenu", Sys(4)}, {u"clWindow", Sys(5)},
    {u"clWindowFrame", Sys(6)}, {u"clMenuText", Sys(7)}, {u"clWindowText", Sys(8)},
    {u"clCaptionText", Sys(9)}, {u"clActiveBorder", Sys(10)}, {u"clInactiveBorder", Sys(11)},
    {u"clAppWorkSpace", Sys(12)}, {u"clHighlight", Sys(13)}, {u"clHighlightText", Sys(14)},
    {u"clBtnFace", Sys(15)},   {u"clBtnShadow", Sys(16)}, {u"clGrayText", Sys(17)},
    {u"clBtnText", Sys(18)},   {u"clInactiveCaptionText", Sys(19)}, {u"clBtnHighlight", Sys(20)},
    {u"cl3DDkShadow", Sys(21)}, {u"cl3DLight", Sys(22)}, {u"clInfoText", Sys(23)},
    {u"clInfoBk", Sys(24)},    {u"clHotLight", Sys(26)},  {u"clGradientActiveCaption", Sys(27)},
    {u"clGradientInactiveCaption", Sys(28)}, {u"clMenuHighlight", Sys(29)}, {u"clMenuBar", Sys(30)},
    {u"clNone", 0x1FFFFFFF},   {u"clDefault", 0x20000000},
};
static_assert(std::size(kColorNames) == 52);

constexpr CharsetName kCharsetNames[] = {
    {u"ANSI_CHARSET", 0},          {u"DEFAULT_CHARSET", 1},    {u"SYMBOL_CHARSET", 2},
    {u"MAC_CHARSET", 77},          {u"SHIFTJIS_CHARSET", 128}, {u"HANGEUL_CHARSET", 129},
    {u"JOHAB_CHARSET", 130},       {u"GB2312_CHARSET", 134},   {u"CHINESEBIG5_CHARSET", 136},
    {u"GREEK_CHARSET", 161},       {u"TURKISH_CHARSET", 162},  {u"HEBREW_CHARSET", 177},
    {u"ARABIC_CHARSET", 178},      {u"BALTIC_CHARSET", 186},   {u"RUSSIAN_CHARSET", 204},
    {u"THAI_CHARSET", 222},        {u"EASTEUROPE_CHARSET", 238}, {u"OEM_CHARSET", 255},
};
static_assert(std::size(kCharsetNames) == 18);

}  // namespace

std::span<const ColorName> ColorNames() { return kColorNames; }
std::span<const CharsetName> CharsetNames() { return kCharsetNames; }

std::optional<std::u16string_view> NameOfColor(Color value) {
  for (const auto& e : kColorNames)
    if (e.value == value) return e.name;
  return std::nullopt;
}

std::optional<Color> ColorOfName(std::u16string_view name) {
  for (const auto& e : kColorNames)
    if (EqualsNoCase(e.name, name)) return e.value;
  return std::nullopt;
}

std::optional<std::u16string_view> NameOfCharset(std::uint8_t value) {
  for (const auto& e : kCharsetNames)
    if (e.value == value) return e.name;
  return std::nullopt;
}

std::optional<std::uint8_t> CharsetOfName(std::u16string_view name) {
  for (const auto& e : kCharsetNames)
    if (EqualsNoCase(e.name, name)) return e.value;
  return std::nullopt;
}

std::u16string ColorToText(Color value) {
  if (auto name = NameOfColor(value)) return std::u16string(*name);
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string text = u"$";
  for (int shift = 28; shift >= 0; shift -= 4) text += kHex[(value >> shift) & 0xF];
  return text;
}

Color TextToColor(std::u16string_view text) {
  if (auto value = ColorOfName(text)) return *value;
  if (auto value = ParseInteger(text)) return static_cast<Color>(*value);
  throw Error(Format(u"'%s' is not a valid integer value", {text}));
}

}  // namespace clk

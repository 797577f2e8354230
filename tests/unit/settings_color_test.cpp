// Colour text of the settings file and the names of colours and character sets.
#include <gtest/gtest.h>

#include <set>

#include "core/settings/color_text.h"
#include "core/ui/error.h"

namespace clk {
namespace {

TEST(ColorText, WritesNameOrEightHexDigits) {
  struct Case {
    Color value;
    std::u16string_view want;
  };
  const Case cases[] = {
      {0x000000FF, u"clRed"},         {0x00FF0000, u"clBlue"},       {0x00F0CAA6, u"clSkyBlue"},
      {0x00A4A0A0, u"clMedGray"},     {0xFF000008, u"clWindowText"}, {0xFF00001A, u"clHotLight"},
      {0xFF00001E, u"clMenuBar"},     {0x1FFFFFFF, u"clNone"},       {0x20000000, u"clDefault"},
      {0x000080FF, u"$000080FF"},     {0x00000001, u"$00000001"},    {0x12ABCDEF, u"$12ABCDEF"},
      {0xFF000019, u"$FF000019"},     // system colour 25 has no name
      {0xFFFFFFFF, u"$FFFFFFFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(ColorToText(c.value), c.want) << std::hex << c.value;
}

TEST(ColorText, ReadsNameInAnyCaseOrInteger) {
  struct Case {
    std::u16string_view text;
    Color want;
  };
  const Case cases[] = {
      {u"clblue", 0x00FF0000},   {u"CLBLUE", 0x00FF0000},  {u"clRed", 0x000000FF},
      {u"$000000FF", 0x000000FF}, {u"255", 0x000000FF},    {u"0xFF", 0x000000FF},
      {u"$000080FF", 0x000080FF}, {u"-1", 0xFFFFFFFF},     {u" 16", 16},
      {u"clbtnface", 0xFF00000F}, {u"cl3ddkshadow", 0xFF000015}, {u"CLNONE", 0x1FFFFFFF},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TextToColor(c.text), c.want) << std::string(c.text.begin(), c.text.end());
  // Read back, a colour is written the way the first save wrote it.
  EXPECT_EQ(ColorToText(TextToColor(u"clblue")), u"clBlue");
  EXPECT_EQ(ColorToText(TextToColor(u"255")), u"clRed");
}

TEST(ColorText, TextThatIsNeitherNameNorIntegerIsAnError) {
  for (std::u16string_view text : {u"red", u"", u" clRed", u"clRed ", u"#FF0000", u"100px"}) {
    try {
      TextToColor(text);
      ADD_FAILURE() << "no error for " << std::string(text.begin(), text.end());
    } catch (const Error& e) {
      EXPECT_EQ(e.text(), u"'" + std::u16string(text) + u"' is not a valid integer value");
    }
  }
}

TEST(ColorText, EveryNameHasOneValueAndBack) {
  std::set<Color> values;
  std::set<std::u16string> names;
  for (const auto& e : ColorNames()) {
    values.insert(e.value);
    names.insert(std::u16string(e.name));
    EXPECT_EQ(NameOfColor(e.value), e.name);
    EXPECT_EQ(ColorOfName(e.name), e.value);
    EXPECT_EQ(ColorToText(e.value), e.name);
  }
  EXPECT_EQ(values.size(), 52u);
  EXPECT_EQ(names.size(), 52u);
  // The 30 system colours are exactly the indices 0..30 without 25.
  std::set<int> system;
  for (Color v : values)
    if (IsSystemColor(v)) system.insert(SystemColorIndex(v));
  EXPECT_EQ(system.size(), 30u);
  EXPECT_EQ(system.count(25), 0u);
  EXPECT_EQ(*system.rbegin(), 30);
}

TEST(ColorText, CharsetNames) {
  EXPECT_EQ(NameOfCharset(1), u"DEFAULT_CHARSET");
  EXPECT_EQ(NameOfCharset(134), u"GB2312_CHARSET");
  EXPECT_EQ(NameOfCharset(255), u"OEM_CHARSET");
  EXPECT_EQ(NameOfCharset(3), std::nullopt);
  EXPECT_EQ(CharsetOfName(u"default_charset"), 1);
  EXPECT_EQ(CharsetOfName(u"ChineseBig5_Charset"), 136);
  EXPECT_EQ(CharsetOfName(u"GB2312"), std::nullopt);
  std::set<int> values;
  for (const auto& e : CharsetNames()) {
    values.insert(e.value);
    EXPECT_EQ(CharsetOfName(e.name), e.value);
  }
  EXPECT_EQ(values.size(), 18u);
}

}  // namespace
}  // namespace clk

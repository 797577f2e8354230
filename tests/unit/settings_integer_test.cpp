// Integer text of the settings file: the syntax every integer, switch and colour value is read with.
#include <gtest/gtest.h>

#include <climits>

#include "core/settings/integer.h"

namespace clk {
namespace {

TEST(SettingsInteger, ParsesTheIntegerSyntax) {
  struct Case {
    std::u16string_view text;
    std::optional<std::int32_t> want;
  };
  const Case cases[] = {
      // decimal, signs, leading spaces and zeros
      {u"0", 0}, {u"540", 540}, {u" 300", 300}, {u"   7", 7}, {u"+5", 5}, {u"-5", -5},
      {u"007", 7}, {u"-0", 0}, {u" -12", -12},
      {u"2147483647", INT_MAX}, {u"-2147483648", INT_MIN},
      {u"2147483648", std::nullopt}, {u"-2147483649", std::nullopt},
      {u"99999999999999999999999", std::nullopt},
      // hexadecimal with every prefix, digits in either case, all 32 bits
      {u"0x64", 100}, {u"0X64", 100}, {u"x64", 100}, {u"X1f", 31}, {u"$ff", 255}, {u"$Ab", 171},
      {u"$FFFFFFFF", -1}, {u"$ffffffff", -1}, {u"$80000000", INT_MIN}, {u"$7FFFFFFF", INT_MAX},
      {u"$00000000000FF", 255}, {u"$100000000", std::nullopt},
      {u"-0x10", -16}, {u"-$10", -16}, {u"+$10", 16}, {u" 0x10", 16},
      {u"-$FFFFFFFF", 1}, {u"-$80000000", INT_MIN},
      // not integers
      {u"", std::nullopt}, {u" ", std::nullopt}, {u"-", std::nullopt}, {u"+", std::nullopt},
      {u"$", std::nullopt}, {u"0x", std::nullopt}, {u"-$", std::nullopt}, {u"100px", std::nullopt},
      {u"300 ", std::nullopt}, {u"\t5", std::nullopt}, {u"- 5", std::nullopt}, {u"--1", std::nullopt},
      {u"+-1", std::nullopt}, {u"0x-1", std::nullopt}, {u"$ 1", std::nullopt}, {u"1e3", std::nullopt},
      {u"1.0", std::nullopt}, {u"$G", std::nullopt}, {u"0b1", std::nullopt}, {u"true", std::nullopt},
      {u"yes", std::nullopt}, {u"\uFF11\uFF12", std::nullopt}, {std::u16string_view(u"12\0", 3), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseInteger(c.text), c.want) << "text: \"" << std::string(c.text.begin(), c.text.end()) << "\"";
  }
}

TEST(SettingsInteger, WritesPlainDecimalThatReadsBack) {
  struct Case {
    std::int32_t value;
    std::u16string_view want;
  };
  const Case cases[] = {{0, u"0"}, {24, u"24"}, {540, u"540"}, {-32, u"-32"}, {-5000, u"-5000"},
                        {INT_MAX, u"2147483647"}, {INT_MIN, u"-2147483648"}};
  for (const auto& c : cases) {
    EXPECT_EQ(IntToText(c.value), c.want);
    EXPECT_EQ(ParseInteger(IntToText(c.value)), c.value);
  }
}

}  // namespace
}  // namespace clk

/*
 * Checks the number parsers: the whole string must be decimal, or hexadecimal after 0x or 0X, with
 * leading zeros read as decimal and never octal. Values out of range, signs other than a leading
 * minus, spaces and suffixes are refused.
 */
#include "image/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace zelkor::testing {
namespace {

TEST(NumberText, DecimalOrHexadecimalAfter0xAndALeadingZeroIsOnlyAZero) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"010", 10},  // never octal
      {"0123", 123},
      {"08", 8},  // a digit octal would refuse
      {"0x10", 16},
      {"0XfF", 255},
      {"0x0010", 16},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"0x", std::nullopt},
      {"0x0x1", std::nullopt},
      {"1f", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"+1", std::nullopt},
      {"-1", std::nullopt},
      {"16k", std::nullopt},
      {"0b101", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseUnsignedNumber(c.text), c.value) << c.text;
}

TEST(NumberText, ASignedNumberTakesALeadingMinusOnly) {
  // The signed form takes a single leading minus on the same digits, so -010 is -10, -0x8000 is
  // hexadecimal, and INT64_MAX plus one is refused.
  EXPECT_EQ(ParseSignedNumber("-0x8000"), -0x8000);
  EXPECT_EQ(ParseSignedNumber("-010"), -10);
  EXPECT_EQ(ParseSignedNumber("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(ParseSignedNumber("9223372036854775808"), std::nullopt);
  EXPECT_EQ(ParseSignedNumber("--1"), std::nullopt);
  EXPECT_EQ(ParseSignedNumber("-"), std::nullopt);
  EXPECT_EQ(ParseSignedNumber("+1"), std::nullopt);
}

}  // namespace
}  // namespace zelkor::testing

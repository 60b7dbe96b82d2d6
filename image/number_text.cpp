/*
 * Parses decimal text, or hexadecimal text with a 0x or 0X prefix, into 64-bit values. Any
 * character that is not a digit of the chosen base refuses the text.
 */
#include "image/number_text.h"

#include <charconv>

namespace zelkor {

namespace {

constexpr int kDecimal = 10;
constexpr int kHexadecimal = 16;

bool IsDigitOf(char c, int base) {
  if (c >= '0' && c <= '9') return true;
  return base == kHexadecimal && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

}  // namespace

std::optional<std::uint64_t> ParseUnsignedNumber(std::string_view text) {
  int base = kDecimal;
  // Requiring more than two characters leaves a bare "0x" decimal, where the 'x' then fails the
  // digit check.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = kHexadecimal;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  // Checking every character first refuses signs, spaces and a second prefix before from_chars
  // runs.
  for (const char c : text) {
    if (!IsDigitOf(c, base)) return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // from_chars reports values above the 64-bit range as an error.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> ParseSignedNumber(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const auto magnitude = ParseUnsignedNumber(text);
  constexpr std::uint64_t kLargest = INT64_MAX;
  // Magnitudes above INT64_MAX are refused, so "-9223372036854775808" does not parse, while "-"
  // alone and "--5" fail the unsigned parse.
  if (!magnitude || *magnitude > kLargest) return std::nullopt;
  const auto value = static_cast<std::int64_t>(*magnitude);
  return negative ? -value : value;
}

}  // namespace zelkor

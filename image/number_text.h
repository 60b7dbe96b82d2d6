// Numbers as the command lines take them: decimal, or hexadecimal after 0x. A leading zero
// is only a zero: 010 is ten, never eight, so that a serial number or an offset written with
// a zero in front means what it shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zelkor {

// Digits only, with no sign and no space; nothing when the text is anything else or the
// number does not fit.
std::optional<std::uint64_t> ParseUnsignedNumber(std::string_view text);

// The same with an optional leading minus.
std::optional<std::int64_t> ParseSignedNumber(std::string_view text);

}  // namespace zelkor

// The one 64 KiB chip image the program works on.
#pragma once

#include <array>
#include <cstdint>

#include "line_protocol/chip_geometry.h"

namespace zelkor {

inline constexpr std::uint8_t kErasedByte = 0xFF;

using ImageBytes = std::array<std::uint8_t, kBufferSize>;

}  // namespace zelkor

// The two checksums programmer tools print for a chip, so that an image can be compared with
// what another tool or a data sheet says.
#pragma once

#include <cstdint>
#include <span>

namespace zelkor {

// CRC-32 as zip and Ethernet compute it (reflected polynomial 0xEDB88320).
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);
// All bytes added up, kept to 16 bits.
std::uint16_t ByteSum(std::span<const std::uint8_t> bytes);

}  // namespace zelkor

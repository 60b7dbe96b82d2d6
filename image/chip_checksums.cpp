/*
 * Computes both chip checksums: a CRC-32 through zlib, starting from zlib's initial value, and a
 * byte sum cut to 16 bits.
 */
#include "image/chip_checksums.h"

#include <zlib.h>

#include <numeric>

namespace zelkor {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  const uLong crc = crc32(0L, Z_NULL, 0);
  return static_cast<std::uint32_t>(
      crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::uint16_t ByteSum(std::span<const std::uint8_t> bytes) {
  // Only the low 16 bits of the sum survive the cast, so 300 bytes of 0xFF sum to 76500 and give
  // 10964.
  return static_cast<std::uint16_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

}  // namespace zelkor

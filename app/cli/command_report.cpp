/*
 * Reduces a chip's bytes to the CRC-32 and byte sum its report carries.
 */
#include "app/cli/command_report.h"

#include "image/chip_checksums.h"

namespace zelkor::cli {

ChipChecksums ChecksumsOf(std::span<const std::uint8_t> bytes) {
  return {Crc32(bytes), ByteSum(bytes)};
}

}  // namespace zelkor::cli

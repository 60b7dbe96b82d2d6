/*
 * Classifies the differences between an image and a chip's content. CompareWithImage lists the
 * differing bytes, CountMismatchBits totals their not-erased and unprogrammed bits, and
 * AddressesNeedingErasure keeps the addresses with at least one not-erased bit.
 */
#include "image/mismatch_bits.h"

#include <algorithm>
#include <bit>

namespace zelkor {

MismatchKind MismatchBitCounts::Dominant() const {
  // Equal counts give Both, and so does an empty list, where both counts are zero.
  if (notErased == unprogrammed) return MismatchKind::Both;
  return notErased > unprogrammed ? MismatchKind::NotErased : MismatchKind::Unprogrammed;
}

MismatchBitCounts CountMismatchBits(std::span<const ChipMismatch> mismatches) {
  MismatchBitCounts counts;
  for (const ChipMismatch& m : mismatches) {
    // Expected 0xF0 read as 0x3C gives two not-erased bits (0xC0) and two unprogrammed bits
    // (0x0C).
    counts.notErased += static_cast<std::size_t>(std::popcount(NotErasedBits(m.expected, m.read)));
    counts.unprogrammed +=
        static_cast<std::size_t>(std::popcount(UnprogrammedBits(m.expected, m.read)));
    ++counts.bytes;
    if (m.read == 0xFF) ++counts.readErased;
  }
  return counts;
}

std::vector<ChipMismatch> CompareWithImage(std::span<const std::uint8_t> image,
                                           std::span<const std::uint8_t> chip) {
  std::vector<ChipMismatch> found;
  // Only addresses below the shorter span's length are compared, so a length difference alone
  // yields no mismatch.
  for (std::size_t address = 0; address < std::min(image.size(), chip.size()); ++address) {
    if (image[address] != chip[address]) {
      found.push_back({static_cast<std::uint32_t>(address), image[address], chip[address]});
    }
  }
  return found;
}

std::vector<std::uint32_t> AddressesNeedingErasure(std::span<const std::uint8_t> image,
                                                   std::span<const std::uint8_t> chip) {
  std::vector<std::uint32_t> found;
  for (const ChipMismatch& m : CompareWithImage(image, chip)) {
    if (NotErasedBits(m.expected, m.read) != 0) found.push_back(m.address);
  }
  return found;
}

}  // namespace zelkor

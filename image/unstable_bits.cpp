/*
 * Compares the passes byte by byte with the first pass and reports each address where any pass
 * differs, together with every pass's value there.
 */
#include "image/unstable_bits.h"

#include <algorithm>

namespace zelkor {

std::vector<UnstableByte> FindUnstableBytes(std::span<const std::vector<std::uint8_t>> passes) {
  std::vector<UnstableByte> found;
  if (passes.empty()) return found;
  std::size_t size = passes.front().size();
  for (const auto& pass : passes) size = std::min(size, pass.size());
  for (std::size_t address = 0; address < size; ++address) {
    const std::uint8_t first = passes.front()[address];
    std::uint8_t bits = 0;
    // XOR with the first pass, ORed over all passes: reads of 0x5A, 0x5A, 0x5B give 0x01.
    for (const auto& pass : passes) bits |= static_cast<std::uint8_t>(pass[address] ^ first);
    if (bits == 0) continue;
    UnstableByte unstable{static_cast<std::uint32_t>(address), bits, {}};
    for (const auto& pass : passes) unstable.values.push_back(pass[address]);
    found.push_back(std::move(unstable));
  }
  return found;
}

}  // namespace zelkor

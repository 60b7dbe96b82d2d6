// Bytes that read differently from one pass over the chip to the next: a marginal or failing
// cell shows up here before the chip is trusted.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zelkor {

struct UnstableByte {
  std::uint32_t address;
  std::uint8_t bits;                 // every bit that did not read the same in all passes
  std::vector<std::uint8_t> values;  // what each pass read, in pass order
};

// Every address whose value differed between the passes, in address order. Passes are the
// chip's content as each read gave it; bytes beyond the shortest pass are not compared.
std::vector<UnstableByte> FindUnstableBytes(std::span<const std::vector<std::uint8_t>> passes);

}  // namespace zelkor

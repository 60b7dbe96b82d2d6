// What zelkor-cli prints about a chip's content: its checksums and, where it differs from an
// image, how many bytes differ and the first of them.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <vector>

namespace zelkor::cli {

inline constexpr std::size_t kMismatchesListed = 16;

struct Mismatch {
  std::uint32_t address;  // chip address
  std::uint8_t expected;
  std::uint8_t read;
};

// "CRC-32: 0x........" and "Sum: 0x....", one line each.
void PrintChecksums(std::ostream& out, std::span<const std::uint8_t> chip);

// The count, then the first kMismatchesListed in address order.
void PrintMismatches(std::ostream& out, std::vector<Mismatch> mismatches);

// Every address where chip and image differ, in address order.
std::vector<Mismatch> Compare(std::span<const std::uint8_t> image,
                              std::span<const std::uint8_t> chip);

}  // namespace zelkor::cli

// The two ways a byte of an EPROM can differ from its image. Programming only clears bits
// (1 to 0); only ultraviolet erasure brings a 0 back to 1. So a bit that reads 0 where the
// image has 1 was left from earlier data and no pulse can fix it, while a bit that reads 1
// where the image has 0 belongs to a weak or dead cell, or to a chip that needs more pulses.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zelkor {

// One byte where the chip and its image differ; the address is a chip address.
struct ChipMismatch {
  std::uint32_t address;
  std::uint8_t expected;
  std::uint8_t read;
};

// Bits that read 0 where the image has 1: the chip was not erased there.
constexpr std::uint8_t NotErasedBits(std::uint8_t expected, std::uint8_t read) {
  return static_cast<std::uint8_t>(expected & ~read);
}
// Bits that read 1 where the image has 0: the cells did not take the pulses.
constexpr std::uint8_t UnprogrammedBits(std::uint8_t expected, std::uint8_t read) {
  return static_cast<std::uint8_t>(read & ~expected);
}

enum class MismatchKind { NotErased, Unprogrammed, Both };

struct MismatchBitCounts {
  std::size_t notErased = 0;     // bits, over all mismatching bytes
  std::size_t unprogrammed = 0;  // bits, over all mismatching bytes
  std::size_t bytes = 0;         // mismatching bytes
  std::size_t readErased = 0;    // mismatching bytes that read FF: not a bit of them programmed
  // The kind with more bits; Both when they are even.
  MismatchKind Dominant() const;
};

MismatchBitCounts CountMismatchBits(std::span<const ChipMismatch> mismatches);

// Every address where chip and image differ, in address order.
std::vector<ChipMismatch> CompareWithImage(std::span<const std::uint8_t> image,
                                           std::span<const std::uint8_t> chip);

// The addresses where the image needs a bit the chip holds at 0 set back to 1: writing the
// image over this content cannot succeed without erasure. In address order.
std::vector<std::uint32_t> AddressesNeedingErasure(std::span<const std::uint8_t> image,
                                                   std::span<const std::uint8_t> chip);

}  // namespace zelkor

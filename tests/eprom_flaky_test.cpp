/*
 * Checks that a simulated EPROM byte marked flaky varies only in its masked bits while the stored
 * content stays as written. It also checks that two chips built the same way produce the same
 * sequence of reads.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "sim/eprom.h"

namespace zelkor::testing {
namespace {

using sim::Eprom;
using sim::EpromType;

// The levels of a read of the byte at address: powered, selected, outputs on.
sim::SocketLines ReadAt(std::uint16_t address) {
  // Only the address and VCC are set; the other lines keep their defaults.
  sim::SocketLines lines;
  lines.a0to14 = address;
  lines.vcc = 5.0;
  return lines;
}

// NoteRead comes before each Output, so every value read counts as a separate read of the chip.
std::vector<std::uint8_t> Reads(Eprom& chip, std::uint16_t address, int count) {
  std::vector<std::uint8_t> values;
  for (int i = 0; i < count; ++i) {
    chip.NoteRead(ReadAt(address));
    values.push_back(*chip.Output(ReadAt(address)));
  }
  return values;
}

TEST(EpromFlakyByte, OnlyTheMaskedBitsVaryAndEveryRunSeesTheSameReads) {
  std::vector<std::uint8_t> content(32768, 0xFF);
  content[0x123] = 0x5A;
  Eprom chip(EpromType::C27C256, content);
  // Mask 0x81 frees bits 0 and 7 of 0x5A, giving 0x5A, 0x5B (bit 0), 0xDA (bit 7) and 0xDB (both).
  chip.SetFlakyByte(0x123, 0x81);
  const auto values = Reads(chip, 0x123, 64);
  const std::set<std::uint8_t> seen(values.begin(), values.end());
  EXPECT_EQ(seen, (std::set<std::uint8_t>{0x5A, 0x5B, 0xDA, 0xDB})) << "both bits take both values";
  EXPECT_EQ(Reads(chip, 0x124, 8), std::vector<std::uint8_t>(8, 0xFF)) << "a neighbour is steady";
  EXPECT_EQ(chip.Content()[0x123], 0x5A) << "what the chip stores is not changed";

  Eprom again(EpromType::C27C256, content);
  again.SetFlakyByte(0x123, 0x81);
  // A new chip with the same content and mask repeats all 64 values.
  EXPECT_EQ(Reads(again, 0x123, 64), values);
}

}  // namespace
}  // namespace zelkor::testing

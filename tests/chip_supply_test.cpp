/*
 * Builds 27C256 chips from one ChipSupply and checks that each starts from the given content.
 * Troubles given for every chip, and those given for one chip number, both show once the chip is
 * programmed to 0: a dead byte keeps the bits its value names.
 */
#include "sim/chip_supply.h"

#include <gtest/gtest.h>

namespace zelkor::testing {
namespace {

using sim::ChipSupply;
using sim::ChipTroubles;
using sim::EpromType;

// Programs every byte of the chip to 0 with generous pulses and returns what it then holds.
std::vector<std::uint8_t> ProgrammedToZero(sim::Eprom& chip) {
  sim::SocketLines lines;
  lines.vcc = 6.0;
  lines.pin1 = sim::kProgrammingVolts;  // a 27C256's VPP
  lines.pin22 = sim::kLogicHigh;        // outputs off
  std::uint64_t time = 0;
  for (std::uint32_t a = 0; a < chip.Size(); ++a) {
    lines.a0to14 = static_cast<std::uint16_t>(a);
    // CE low, then high after ten typical programming times, is one generous pulse per byte.
    lines.ceHigh = false;
    chip.Update(lines, 0x00, time);
    time += 10 * sim::kTypicalProgramUnits;
    lines.ceHigh = true;
    chip.Update(lines, 0x00, time);
  }
  return chip.Content();
}

TEST(ChipSupply, EachChipStartsFromTheContentWithItsOwnTroubles) {
  std::vector<std::uint8_t> content(32768, 0xFF);
  content[5] = 0x42;
  ChipTroubles every, second;
  every.deadBytes[0x10] = 0x01;
  second.deadBytes[0x20] = 0xFF;
  // Chip number 2 alone also gets its own troubles, the dead byte at 0x20.
  const ChipSupply supply(EpromType::C27C256, content, every, {{2, second}});

  auto first = supply.Make(1);
  EXPECT_EQ(first->Content(), content);
  const auto firstAfter = ProgrammedToZero(*first);
  EXPECT_EQ(firstAfter[0x10], 0x01);
  EXPECT_EQ(firstAfter[0x20], 0x00);

  const auto secondAfter = ProgrammedToZero(*supply.Make(2));
  EXPECT_EQ(secondAfter[0x10], 0x01) << "every chip's trouble";
  EXPECT_EQ(secondAfter[0x20], 0xFF) << "the second chip's own";
  EXPECT_EQ(supply.Make(3)->Content(), content) << "a new chip, not the programmed one";
}

}  // namespace
}  // namespace zelkor::testing

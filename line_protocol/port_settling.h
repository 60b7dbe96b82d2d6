// A port keeps the levels the last program wrote to it, even one that was killed in the middle
// of a programming pulse: the board may still hold the chip at 12.75 V with chip enable low.
// Each port a program takes is therefore written with the levels the safe state ends with
// before anything else is done on it, the calibration and the search included.
#pragma once

#include <cstdint>

#include "line_protocol/board_link.h"
#include "line_protocol/chip_geometry.h"
#include "line_protocol/line_protocol.h"

namespace zelkor {

// The data register as the safe state leaves it: supply and programming voltage at their 0 V
// codes, the output-enable drive high, A14, A15 and chip enable low.
inline constexpr std::uint8_t kSafeDataLevels = kD0VppSelect1 | kD1OeDrive | kD5VccSelect1;

// The control register as the safe state leaves it: both clocks at rest, the serial line at
// logical 1, and the chip-type line for the chip.
constexpr std::uint8_t SafeControlLevels(Chip chip) {
  return static_cast<std::uint8_t>(kC2ShiftClock | (Is27C512(chip) ? kC0ChipType : 0));
}

static_assert(kSafeDataLevels == 0x23);
static_assert(SafeControlLevels(Chip::C27C256) == 0x04);
static_assert(SafeControlLevels(Chip::C27C512) == 0x05);

// The data register first, so that both voltages go off at once, then the control register;
// one unit after each, on the link's clock where it holds one.
void SettlePortAt(BoardLink& board, std::uint16_t base, Chip chip);

}  // namespace zelkor

// The trace of a simulated run that stopped before it searched for the board: the two writes
// that bring the port to the safe levels as the run takes it, and nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "line_protocol/port_settling.h"
#include "port_access/port_registers.h"
#include "port_access/recording_port.h"

namespace zelkor::testing {

inline std::string SafeLevelsAloneTrace(Chip chip, std::uint16_t base = kFirstPortBase) {
  const auto control = static_cast<std::uint16_t>(base + kControlOffset);
  return FormatAccess({0, Direction::Write, base, kSafeDataLevels}) + "\n" +
         FormatAccess({1, Direction::Write, control, SafeControlLevels(chip)}) + "\n";
}

inline std::vector<std::uint8_t> SafeLevelsAloneBytes(Chip chip) {
  const std::string text = SafeLevelsAloneTrace(chip);
  return {text.begin(), text.end()};
}

}  // namespace zelkor::testing

/*
 * Writes the safe data levels, then the chip's safe control levels, to a port no search has chosen
 * yet.
 */
#include "line_protocol/port_settling.h"

#include "port_access/port_registers.h"

namespace zelkor {

void SettlePortAt(BoardLink& board, std::uint16_t base, Chip chip) {
  board.WriteAt(base, kSafeDataLevels);
  board.WriteAt(static_cast<std::uint16_t>(base + kControlOffset), SafeControlLevels(chip));
}

}  // namespace zelkor

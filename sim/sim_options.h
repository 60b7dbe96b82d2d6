// What the simulated board of a run is made of: what sits in the socket, what the chip holds,
// where the board answers and which faults it has, and the files the run reads and writes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "sim/chip_supply.h"
#include "sim/eprom.h"
#include "sim/programmer_board.h"

namespace zelkor::sim {

inline constexpr int kExitBadOptions = 2;
inline constexpr std::uint16_t kFirstBoardBase = 0x378;

struct SimOptions {
  std::optional<EpromType> chip = EpromType::C27C512;  // nothing: an empty socket
  std::string imagePath;                               // the chip's starting content
  std::string statePath;                               // read at start if present, written at exit
  std::string tracePath;                               // every port access, one per line
  std::uint16_t base = kFirstBoardBase;
  BoardFaults faults;
  ChipTroubles everyChip;  // the weak, dead and flaky bytes of every chip
  // The troubles given with @N: only the Nth chip of a production run has them.
  std::map<int, ChipTroubles> troublesOfChip;
};

}  // namespace zelkor::sim

// The simulated board's command line: what sits in the socket, what the chip holds, where
// the board answers and which faults it has, and the files the run reads and writes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/chip_supply.h"
#include "sim/eprom.h"
#include "sim/programmer_board.h"
#include "sim/state_file_lock.h"

namespace zelkor::sim {

inline constexpr int kExitBadOptions = 2;

struct SimOptions {
  std::optional<EpromType> chip = EpromType::C27C512;  // nothing: an empty socket
  std::string imagePath;                               // the chip's starting content
  std::string statePath;                               // read at start if present, written at exit
  std::string tracePath;                               // every port access, one per line
  std::uint16_t base = 0x378;
  BoardFaults faults;
  std::map<std::uint32_t, unsigned> weakBytes;       // chip address: short pulses it needs
  std::map<std::uint32_t, std::uint8_t> deadBytes;   // chip address: bits that never clear
  std::map<std::uint32_t, std::uint8_t> flakyBytes;  // chip address: bits that read at random
  // The troubles given with @N: only the Nth chip of a production run has them.
  std::map<int, ChipTroubles> troublesOfChip;
  bool help = false;
  bool version = false;
};

struct ParsedOptions {
  SimOptions options;
  std::string error;  // empty when the command line is good
};

// args excludes the program name.
ParsedOptions ParseSimOptions(const std::vector<std::string>& args);

// The text of --help, with one line for each option and each fault.
std::string SimUsage(const std::string& programName);

struct AssembledBoard {
  std::unique_ptr<ProgrammerBoard> board;
  std::unique_ptr<StateFileLock> stateLock;  // held until the chip has been saved
  std::string error;                         // empty when the board is ready
};

// The board with its chip, loaded from the state file when it exists, else from the image.
// A state file that does not exist yet is made at once with the chip's starting content, so
// that a place where it cannot be written is refused before the run, not after it. Every
// file is read through the program's own image reader: a directory, a device, a pipe or a
// file of the wrong size is refused with its name and the reason, and never waited on.
AssembledBoard AssembleBoard(const SimOptions& options);

// The chips of a production run on this board: each starts as the first one did.
ChipSupply SupplyOfChips(const SimOptions& options, std::vector<std::uint8_t> content);

// Writes the chip in the socket to the state file, replacing it whole or not at all; an
// empty text on success.
std::string SaveChipState(ProgrammerBoard& board, const std::string& statePath);

}  // namespace zelkor::sim

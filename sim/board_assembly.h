// The simulated board with its chip, as the options of a run describe it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "image_files/file_calls.h"
#include "sim/chip_supply.h"
#include "sim/programmer_board.h"
#include "sim/sim_options.h"
#include "sim/state_file_lock.h"

namespace zelkor::sim {

struct AssembledBoard {
  std::unique_ptr<ProgrammerBoard> board;
  std::unique_ptr<StateFileLock> stateLock;  // held until the chip has been saved
  std::string error;                         // empty when the board is ready
};

// The board with its chip, loaded from the state file when it exists, else from the image. The
// options must agree with the socket: no image, weak or dead byte without a chip, and no byte
// beyond it; else the board is refused with the reason. The image and the state file are read
// through files.
AssembledBoard AssembleBoard(const SimOptions& options, FileCalls& files);

// The chips of a production run on this board: each starts as the first one did.
ChipSupply SupplyOfChips(const SimOptions& options, std::vector<std::uint8_t> content);

}  // namespace zelkor::sim

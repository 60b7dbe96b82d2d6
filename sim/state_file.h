// The state file of a run: the chip's content carried from one run to the next, held locked
// from the start of a run until its chip has been saved.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image_files/file_calls.h"
#include "sim/eprom.h"
#include "sim/programmer_board.h"
#include "sim/state_file_lock.h"

namespace zelkor::sim {

// Locks the state file and reads the chip's content from it when it exists. When it does not,
// makes it at once with content as it is, locked before another run can see it, so that a
// place where it cannot be written is refused before the run, not after it, and of two runs
// that start together one holds it and the other is refused. An error text when the file
// cannot be used.
std::string OpenStateFile(FileCalls& files, const std::string& statePath, EpromType type,
                          std::vector<std::uint8_t>& content, std::unique_ptr<StateFileLock>& lock);

bool StateFileExists(const std::string& statePath);

// Writes the chip in the socket to the state file, replacing it whole or not at all; an
// empty text on success, and when there is no state file or no chip.
std::string SaveChipState(FileCalls& files, ProgrammerBoard& board, const std::string& statePath);

}  // namespace zelkor::sim

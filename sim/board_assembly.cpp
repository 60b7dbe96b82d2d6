/*
 * Builds the simulated board for a run. The options are checked against the socket first, then the
 * board is made. Only with a chip is its content read from the image or state file and the
 * supply's first chip inserted. Any error leaves the result with neither board nor lock.
 */
#include "sim/board_assembly.h"

#include <vector>

#include "sim/chip_content_file.h"
#include "sim/state_file.h"

namespace zelkor::sim {

namespace {

// What the options say about the chip, checked against what sits in the socket.
std::string CheckSocket(const SimOptions& o) {
  if (!o.chip) {
    if (!o.imagePath.empty()) return "--image needs a chip in the socket";
    if (!o.everyChip.Empty() || !o.troublesOfChip.empty()) {
      return "--weak-byte, --dead-byte and --flaky-byte need a chip in the socket";
    }
    return {};
  }
  // The maps are ordered, so the last key is the highest address; an address equal to EpromBytes
  // is already one past the chip's last byte.
  const auto beyond = [&](const auto& bytes) {
    return !bytes.empty() && bytes.rbegin()->first >= EpromBytes(*o.chip);
  };
  const std::string chipName = ChipName(ChipOf(*o.chip));
  if (beyond(o.everyChip.deadBytes)) return "--dead-byte address beyond the " + chipName;
  if (beyond(o.everyChip.weakBytes)) return "--weak-byte address beyond the " + chipName;
  if (beyond(o.everyChip.flakyBytes)) return "--flaky-byte address beyond the " + chipName;
  // Bytes given for one chip number alone get a message that names no option.
  for (const auto& [number, own] : o.troublesOfChip) {
    if (beyond(own.weakBytes) || beyond(own.deadBytes) || beyond(own.flakyBytes)) {
      return "a byte's address beyond the " + chipName;
    }
  }
  return {};
}

// The chip's content and the lock on the state file, or an error text.
std::string PrepareChip(const SimOptions& options, FileCalls& files, EpromType type,
                        std::vector<std::uint8_t>& content, std::unique_ptr<StateFileLock>& lock) {
  const std::string& state = options.statePath;
  // The image is read only when no state file will supply the content: with no state path, or with
  // one whose file does not exist yet.
  const bool fromImage = !options.imagePath.empty() && (state.empty() || !StateFileExists(state));
  if (fromImage) {
    std::string error = LoadChipContent(files, options.imagePath, "image file", type, content);
    if (!error.empty()) return error;
  }
  if (state.empty()) return {};
  return OpenStateFile(files, state, type, content, lock);
}

}  // namespace

AssembledBoard AssembleBoard(const SimOptions& options, FileCalls& files) {
  AssembledBoard assembled;
  assembled.error = CheckSocket(options);
  if (!assembled.error.empty()) return assembled;
  assembled.board = std::make_unique<ProgrammerBoard>(options.base, 0, options.faults);
  if (!options.chip) return assembled;
  const EpromType type = *options.chip;
  // Starts as an erased chip of the type's size, every byte 0xFF; content that nothing loads keeps
  // this.
  std::vector<std::uint8_t> content(EpromBytes(type), 0xFF);
  assembled.error = PrepareChip(options, files, type, content, assembled.stateLock);
  if (!assembled.error.empty()) {
    // Board and lock are dropped together, so the caller sees only the error.
    assembled.board.reset();
    assembled.stateLock.reset();
    return assembled;
  }
  // A session may program chip after chip: the supply's chips keep no record of every access.
  assembled.board->InsertChip(SupplyOfChips(options, std::move(content)).Make(1));
  return assembled;
}

ChipSupply SupplyOfChips(const SimOptions& options, std::vector<std::uint8_t> content) {
  // With no chip in the options, the supply is made for the C27C512.
  const EpromType type = options.chip.value_or(EpromType::C27C512);
  return ChipSupply(type, std::move(content), options.everyChip, options.troublesOfChip);
}

}  // namespace zelkor::sim

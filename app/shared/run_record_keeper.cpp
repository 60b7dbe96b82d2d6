/*
 * Writes the port's record when an operation reports voltage ahead and removes it when the board
 * is safe again. written_ holds the base it wrote, so End removes only that record. The process
 * identity is read once, at construction, and Trouble tells at most one failure over the keeper's
 * life, whether in writing or in removing.
 */
#include "app/shared/run_record_keeper.h"

#include <cerrno>
#include <ctime>
#include <utility>

namespace zelkor {

RunRecordKeeper::RunRecordKeeper(std::filesystem::path dir, const BoardLink& board, DeviceOf device,
                                 TellTrouble tell, const std::filesystem::path& procRoot)
    : dir_(std::move(dir)),
      board_(board),
      device_(std::move(device)),
      tell_(std::move(tell)),
      self_(OwnIdentity(procRoot)) {}

void RunRecordKeeper::Stage(OperationStage stage, std::optional<Chip> chip) {
  switch (stage) {
    case OperationStage::ProgrammingVoltageAhead:
      Begin(VoltageOperation::Write, chip);
      break;
    case OperationStage::VoltageStepsAhead:
      Begin(VoltageOperation::VoltageSteps, std::nullopt);
      break;
    case OperationStage::SafeAgain:
      End();
      break;
    // Every other stage leaves the record as it is.
    default:
      break;
  }
}

// The port is the one the operation's search found the board at.
void RunRecordKeeper::Begin(VoltageOperation operation, std::optional<Chip> chip) {
  // No directory or no identity of its own is told as ENOENT for the directory.
  if (dir_.empty() || !self_) {
    Trouble(dir_, ENOENT);
    return;
  }
  const std::uint16_t base = board_.Registers().data;
  RunRecord record{*self_, static_cast<std::int64_t>(std::time(nullptr)),
                   base,   device_ ? device_(base) : std::nullopt,
                   chip,   operation};
  if (const int error = WriteRecord(dir_, record); error != 0) {
    Trouble(dir_, error);
    return;
  }
  // Set only after a successful write, so a failed one leaves End nothing to remove.
  written_ = base;
}

void RunRecordKeeper::End() {
  if (!written_) return;
  // Cleared before removal, so a second SafeAgain does nothing even when this removal fails.
  const std::uint16_t base = *std::exchange(written_, std::nullopt);
  if (const int error = RemoveRecord(dir_, base); error != 0) {
    Trouble(RecordFile(dir_, base), error);
  }
}

void RunRecordKeeper::Trouble(const std::filesystem::path& file, int error) {
  if (std::exchange(told_, true)) return;
  if (tell_) tell_({RecordTroubleKind::NotWritable, file.string(), error});
}

}  // namespace zelkor

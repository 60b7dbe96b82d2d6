// Keeps the port's record while an operation has programming voltage on the board: written
// when the operation says the voltage is ahead, removed once it says the board is safe again.
// A record that cannot be kept is said once, and the run goes on without it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/shared/run_record_files.h"
#include "line_protocol/board_link.h"
#include "line_protocol/operation_feedback.h"

namespace zelkor {

class RunRecordKeeper {
 public:
  // The kernel's device the port at a base is driven through; nothing where none is.
  using DeviceOf = std::function<std::optional<std::string>(std::uint16_t base)>;
  using TellTrouble = std::function<void(const RecordTrouble&)>;

  // board: the link the operations drive, whose port is the one its last search chose.
  RunRecordKeeper(std::filesystem::path dir, const BoardLink& board, DeviceOf device,
                  TellTrouble tell, const std::filesystem::path& procRoot = "/proc");
  RunRecordKeeper(const RunRecordKeeper&) = delete;
  RunRecordKeeper& operator=(const RunRecordKeeper&) = delete;

  // The stage an operation has reached on the board it found, and the chip type it drives.
  void Stage(OperationStage stage, std::optional<Chip> chip);

 private:
  void Begin(VoltageOperation operation, std::optional<Chip> chip);
  void End();
  void Trouble(const std::filesystem::path& file, int error);

  std::filesystem::path dir_;
  const BoardLink& board_;
  DeviceOf device_;
  TellTrouble tell_;
  std::optional<ProcessIdentity> self_;
  std::optional<std::uint16_t> written_;  // the base whose record is on disk
  bool told_ = false;
};

}  // namespace zelkor

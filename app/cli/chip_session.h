// The board, the chip type and the window's fields the operations use, for one command or a
// whole production run; a real board's delay unit is measured first, as at the window's start.
// The terminal's stop signals wait from the start until the board is given back, or, in a
// production run, until each chip is done.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/cli/cli_run.h"
#include "app/shared/board_session.h"
#include "app/shared/stop_signal_hold.h"
#include "image/image_buffer.h"
#include "line_protocol/line_protocol.h"
#include "operations/operation_frame.h"

namespace zelkor::cli {

class ChipSession {
 public:
  ChipSession(const CliRun& run, Chip chip);
  ~ChipSession();
  ChipSession(const ChipSession&) = delete;
  ChipSession& operator=(const ChipSession&) = delete;

  OperationContext& Op() { return op_; }
  Chip ChipType() const { return chipType_; }
  ImageBytes& Buffer() { return *buffer_; }
  // The chip's bytes in the buffer, chip address 0 first.
  std::span<std::uint8_t> ChipBytes() {
    return std::span<std::uint8_t>(*buffer_).subspan(ChipBufferOffset(chipType_));
  }
  std::uint32_t ChipAddress(std::uint16_t bufferOffset) const {
    return bufferOffset - ChipBufferOffset(chipType_);
  }
  // Reads the whole chip into the buffer.
  OperationResult ReadWholeChip();

  // A stop held so far is taken now, with the board at its safe levels between operations;
  // none is held until HoldStops.
  void LetStopsThrough() { stopsHeld_.reset(); }
  void HoldStops();

 private:
  const CliRun& run_;
  // First of all, so that it ends last, once the board was given back.
  std::optional<StopSignalHold> stopsHeld_;
  Chip chipType_;
  bool lastStepChanged_ = false;
  LineProtocol line_;
  OperationContext op_;
  std::unique_ptr<ImageBytes> buffer_;
  BoardSession board_;
};

}  // namespace zelkor::cli

// The board, the chip type and the window's fields the operations use, for one command or a
// whole production run; a real board's delay unit is measured first, as at the window's start.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "app/cli/cli_commands.h"
#include "app/shared/board_session.h"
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

 private:
  const CliRun& run_;
  Chip chipType_;
  bool lastStepChanged_ = false;
  LineProtocol line_;
  OperationContext op_;
  std::unique_ptr<ImageBytes> buffer_;
  BoardSession board_;
};

}  // namespace zelkor::cli

/*
 * Stands in for a port with no board: Open returns null when the levels file cannot be used,
 * writes update that file and the trace, and reads answer from the file.
 */
#include "tests/ppdev_standin/empty_port.h"

#include "port_access/port.h"
#include "port_access/recording_port.h"
#include "tests/ppdev_standin/board_behind_port.h"
#include "tests/ppdev_standin/pc_port.h"

namespace zelkor::ppdev_standin {

std::unique_ptr<EmptyPort> EmptyPort::Open(std::uint16_t base, const std::string& levelsPath,
                                           LineFile& trace) {
  std::unique_ptr<PortLevels> levels = PortLevels::Open(levelsPath);
  if (!levels) return nullptr;
  return std::make_unique<EmptyPort>(base, std::move(levels), trace);
}

EmptyPort::EmptyPort(std::uint16_t base, std::unique_ptr<PortLevels> levels, LineFile& trace)
    : base_(base), levels_(std::move(levels)), trace_(trace) {}

void EmptyPort::Write(std::uint16_t offset, std::uint8_t value, Writer writer) {
  levels_->Written(offset, value);
  const auto port = static_cast<std::uint16_t>(base_ + offset);
  std::string line = FormatAccess({clock_.Units(), Direction::Write, port, value});
  if (writer == Writer::kKernel) line += kKernelMark;
  trace_.Add(line);
}

std::uint8_t EmptyPort::Read(std::uint16_t offset) {
  // Status always reads the open-cable value. Data reads its latch only while the control
  // direction bit is clear, and control reads its own latch. Any other offset, and data while
  // turned round, reads kFloatingBus, and every read is traced.
  std::uint8_t value = kFloatingBus;
  if (offset == kStatusOffset) {
    value = kOpenCableStatus;
  } else if (offset == kDataOffset && (levels_->Control() & kDirection) == 0) {
    value = levels_->Data();
  } else if (offset == kControlOffset) {
    value = levels_->Control();
  }
  const auto port = static_cast<std::uint16_t>(base_ + offset);
  trace_.Add(FormatAccess({clock_.Units(), Direction::Read, port, value}));
  return value;
}

}  // namespace zelkor::ppdev_standin

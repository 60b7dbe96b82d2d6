// A port with nothing on its cable: the output registers keep what was written, in the port's
// levels file as on a port with a board, and the inputs float. Every access is in the trace at
// the port's own base, as a board's are.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tests/ppdev_standin/board_clock.h"
#include "tests/ppdev_standin/line_file.h"
#include "tests/ppdev_standin/port_levels.h"
#include "tests/ppdev_standin/port_registers_sink.h"

namespace zelkor::ppdev_standin {

// The status register of an open cable: the five inputs pulled high, BUSY inverted by the
// port, and the three unused bits reading high.
inline constexpr std::uint8_t kOpenCableStatus = 0x7F;

class EmptyPort final : public RegisterSink {
 public:
  // None when the levels file cannot be used.
  static std::unique_ptr<EmptyPort> Open(std::uint16_t base, const std::string& levelsPath,
                                         LineFile& trace);

  EmptyPort(std::uint16_t base, std::unique_ptr<PortLevels> levels, LineFile& trace);

  void Write(std::uint16_t offset, std::uint8_t value, Writer writer) override;
  // The data lines read back their latch, or float high while turned round.
  std::uint8_t Read(std::uint16_t offset) override;

 private:
  MachineBoardClock clock_;
  std::uint16_t base_;
  std::unique_ptr<PortLevels> levels_;
  LineFile& trace_;
};

}  // namespace zelkor::ppdev_standin

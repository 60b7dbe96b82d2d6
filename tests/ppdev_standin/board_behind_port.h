// The simulated programmer board on one of the stand-in's ports, at that port's base, with its
// chip kept in the port's state file between runs and the port's output levels in its levels
// file, and
// every register access in the trace: the program's own as zelkor-sim --trace writes them,
// the kernel's with " kernel" after them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "image_files/file_calls.h"
#include "sim/board_assembly.h"
#include "tests/ppdev_standin/board_clock.h"
#include "tests/ppdev_standin/line_file.h"
#include "tests/ppdev_standin/port_levels.h"
#include "tests/ppdev_standin/port_registers_sink.h"
#include "tests/ppdev_standin/standin_settings.h"

namespace zelkor::ppdev_standin {

inline constexpr const char* kKernelMark = " kernel";

class BoardBehindPort final : public RegisterSink {
  struct AssembleKey {
    explicit AssembleKey() = default;
  };

 public:
  // None, with the reason in error, when the chip's files cannot be used.
  static std::unique_ptr<BoardBehindPort> Assemble(const Settings& settings, std::size_t port,
                                                   LineFile& trace, std::string& error);

  BoardBehindPort(AssembleKey, std::uint16_t base, sim::AssembledBoard assembled,
                  std::unique_ptr<PortLevels> levels, LineFile& trace, std::string statePath);

  void Write(std::uint16_t offset, std::uint8_t value, Writer writer) override;
  std::uint8_t Read(std::uint16_t offset) override;

  // "vcc off vpp off": the two supplies as the board's switches decode them.
  std::string Supplies() const;
  // The supplies' text when a write has just changed them, else none.
  std::optional<std::string> ChangedSupplies();
  // An empty text once the chip is in the state file.
  std::string SaveChip();

 private:
  MachineBoardClock clock_;
  std::uint16_t base_;
  sim::AssembledBoard assembled_;
  std::unique_ptr<PortLevels> levels_;
  // The state file is written through the operating system's calls at the stand-in's end.
  FileCalls files_;
  LineFile& trace_;
  std::string statePath_;
  sim::Supply supply_ = sim::Supply::Volts5;
  sim::Programming programming_ = sim::Programming::Volts5;
};

}  // namespace zelkor::ppdev_standin

// One of the stand-in kernel's parallel ports, parportN: its ppdev driver, and behind it the
// board or the open cable, made at the first register access (a port never reached has
// neither). With several ports, each port's log lines start with its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tests/ppdev_standin/board_behind_port.h"
#include "tests/ppdev_standin/empty_port.h"
#include "tests/ppdev_standin/line_file.h"
#include "tests/ppdev_standin/ppdev_driver.h"
#include "tests/ppdev_standin/standin_settings.h"

namespace zelkor::ppdev_standin {

// Ends the process with the reason on standard error: the stand-in cannot stand in.
[[noreturn]] void RefuseToRun(const std::string& why);

class KernelPort final : public RegisterSink, public DriverLog {
 public:
  KernelPort(const Settings& settings, std::size_t number, DriverLog& log, LineFile& trace);
  KernelPort(const KernelPort&) = delete;
  KernelPort& operator=(const KernelPort&) = delete;

  std::size_t Number() const { return number_; }
  std::string Name() const { return "parport" + std::to_string(number_); }
  std::uint16_t Base() const { return settings_.ports[number_].base; }
  PpdevDriver& Driver() { return driver_; }
  // The supplies of a board that has been reached, with the port's name among several.
  std::optional<std::string> Supplies() const;
  // The chip of a board that has been reached goes into its state file.
  void SaveChip();

  void Write(std::uint16_t offset, std::uint8_t value, Writer writer) override;
  std::uint8_t Read(std::uint16_t offset) override;
  void Note(const std::string& line) override;

 private:
  RegisterSink& Cable();

  const Settings& settings_;
  std::size_t number_;
  DriverLog& log_;
  LineFile& trace_;
  std::string label_;
  std::unique_ptr<BoardBehindPort> board_;
  std::unique_ptr<EmptyPort> empty_;
  PpdevDriver driver_;
};

}  // namespace zelkor::ppdev_standin

/*
 * Builds the simulated board for one configured port and passes register accesses to it at that
 * port's base. Assemble builds the board from the settings and opens the levels file, then hands
 * both to the constructor through a private key, so only the class's own members can make one.
 * Writes go to the board, then the levels file, then the trace, and reads go to the board and the
 * trace. The remembered supplies let ChangedSupplies report only switches that a write caused.
 */
#include "tests/ppdev_standin/board_behind_port.h"

#include "port_access/recording_port.h"
#include "sim/state_file.h"

namespace zelkor::ppdev_standin {

namespace {

// "?" covers a value outside the listed enumerators; Volts12_75 below reads as "12.75V".
const char* SupplyName(sim::Supply supply) {
  switch (supply) {
    case sim::Supply::Off:
      return "off";
    case sim::Supply::Volts5:
      return "5V";
    case sim::Supply::Volts6:
      return "6V";
    case sim::Supply::Short:
      return "short";
  }
  return "?";
}

const char* ProgrammingName(sim::Programming programming) {
  switch (programming) {
    case sim::Programming::Off:
      return "off";
    case sim::Programming::Volts5:
      return "5V";
    case sim::Programming::Volts12_75:
      return "12.75V";
    case sim::Programming::Short:
      return "short";
  }
  return "?";
}

}  // namespace

std::unique_ptr<BoardBehindPort> BoardBehindPort::Assemble(const Settings& settings,
                                                           std::size_t port, LineFile& trace,
                                                           std::string& error) {
  // at() throws std::out_of_range for a port index beyond the settings' list.
  const std::uint16_t base = settings.ports.at(port).base;
  sim::SimOptions options;
  options.chip = settings.chip;
  options.imagePath = settings.image;
  options.statePath = settings.StatePath(port);
  options.base = base;
  FileCalls files;
  sim::AssembledBoard assembled = sim::AssembleBoard(options, files);
  // The levels file is not opened when the board cannot be built; the board's own error text is
  // passed on.
  if (!assembled.board) {
    error = assembled.error;
    return nullptr;
  }
  std::unique_ptr<PortLevels> levels = PortLevels::Open(settings.LevelsPath(port));
  if (!levels) {
    error = "cannot use " + settings.LevelsPath(port);
    return nullptr;
  }
  return std::make_unique<BoardBehindPort>(AssembleKey{}, base, std::move(assembled),
                                           std::move(levels), trace, settings.StatePath(port));
}

// The board starts at the levels the port holds: no access of this process, so none traced.
BoardBehindPort::BoardBehindPort(AssembleKey, std::uint16_t base, sim::AssembledBoard assembled,
                                 std::unique_ptr<PortLevels> levels, LineFile& trace,
                                 std::string statePath)
    : base_(base),
      assembled_(std::move(assembled)),
      levels_(std::move(levels)),
      trace_(trace),
      statePath_(std::move(statePath)) {
  // clock_ is declared first, so it is already running when the board is told to keep time by it.
  assembled_.board->KeepTimeBy(clock_);
  // These go straight to the board rather than through Write, so nothing is traced and the levels
  // file is not rewritten.
  assembled_.board->Out(base_ + kDataOffset, levels_->Data());
  assembled_.board->Out(base_ + kControlOffset, levels_->Control());
  // Brings supply_ and programming_ up to date with the start levels; the result is dropped, so
  // the first report comes from a later write.
  ChangedSupplies();
}

void BoardBehindPort::Write(std::uint16_t offset, std::uint8_t value, Writer writer) {
  const auto port = static_cast<std::uint16_t>(base_ + offset);
  assembled_.board->Out(port, value);
  levels_->Written(offset, value);
  std::string line = FormatAccess({clock_.Units(), Direction::Write, port, value});
  if (writer == Writer::kKernel) line += kKernelMark;
  trace_.Add(line);
}

std::uint8_t BoardBehindPort::Read(std::uint16_t offset) {
  const auto port = static_cast<std::uint16_t>(base_ + offset);
  const std::uint8_t value = assembled_.board->In(port);
  trace_.Add(FormatAccess({clock_.Units(), Direction::Read, port, value}));
  return value;
}

std::string BoardBehindPort::Supplies() const {
  const sim::ProgrammerBoard& board = *assembled_.board;
  // For example "vcc 5V vpp 12.75V short-seen", the last word only when ShortSeen holds.
  return std::string("vcc ") + SupplyName(board.SupplyVoltage()) + " vpp " +
         ProgrammingName(board.ProgrammingVoltage()) + (board.ShortSeen() ? " short-seen" : "");
}

std::optional<std::string> BoardBehindPort::ChangedSupplies() {
  const sim::ProgrammerBoard& board = *assembled_.board;
  if (board.SupplyVoltage() == supply_ && board.ProgrammingVoltage() == programming_) {
    return std::nullopt;
  }
  supply_ = board.SupplyVoltage();
  programming_ = board.ProgrammingVoltage();
  return Supplies();
}

std::string BoardBehindPort::SaveChip() {
  return sim::SaveChipState(files_, *assembled_.board, statePath_);
}

}  // namespace zelkor::ppdev_standin

#include "tests/ppdev_standin/kernel_port.h"

#include <cstdio>
#include <cstdlib>

namespace zelkor::ppdev_standin {

void RefuseToRun(const std::string& why) {
  std::fprintf(stderr, "ppdev stand-in: %s\n", why.c_str());
  // _Exit ends the process at once, without running destructors or atexit handlers.
  std::_Exit(EXIT_FAILURE);
}

KernelPort::KernelPort(const Settings& settings, std::size_t number, DriverLog& log,
                       LineFile& trace)
    : settings_(settings),
      number_(number),
      log_(log),
      trace_(trace),
      label_(settings.ports.size() > 1 ? Name() + " " : ""),
      driver_(*this, *this, settings.mode == Mode::kIrq, settings.mode == Mode::kPrinterHolds) {}

std::optional<std::string> KernelPort::Supplies() const {
  if (!board_) return std::nullopt;
  return label_ + board_->Supplies();
}

void KernelPort::SaveChip() {
  if (!board_) return;
  if (const std::string error = board_->SaveChip(); !error.empty()) Note("save: " + error);
}

RegisterSink& KernelPort::Cable() {
  if (board_) return *board_;
  if (empty_) return *empty_;
  // A port configured without a board gets the open cable; either failure ends the process, so the
  // returned reference always refers to an object.
  if (!settings_.ports[number_].board) {
    empty_ = EmptyPort::Open(Base(), settings_.LevelsPath(number_), trace_);
    if (!empty_) RefuseToRun("cannot use " + settings_.LevelsPath(number_));
    return *empty_;
  }
  std::string error;
  board_ = BoardBehindPort::Assemble(settings_, number_, trace_, error);
  if (!board_) RefuseToRun(error);
  // The levels the port kept from the process before.
  Note("levels at start " + board_->Supplies());
  return *board_;
}

void KernelPort::Write(std::uint16_t offset, std::uint8_t value, Writer writer) {
  Cable().Write(offset, value, writer);
  // Where a run stands: the supplies switched on for a read, the programming voltage for a
  // write, and off again.
  if (!board_) return;
  if (const std::optional<std::string> supplies = board_->ChangedSupplies()) Note(*supplies);
}

std::uint8_t KernelPort::Read(std::uint16_t offset) {
  return Cable().Read(offset);
}

void KernelPort::Note(const std::string& line) {
  log_.Note(label_ + line);
}

}  // namespace zelkor::ppdev_standin

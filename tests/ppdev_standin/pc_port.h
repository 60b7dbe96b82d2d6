// The PC-style port as the kernel's parport_pc drives it: the data and status registers as
// they are, the control register through a soft copy of which only some bits may be written.
#pragma once

#include <cstdint>

#include "tests/ppdev_standin/port_registers_sink.h"

namespace zelkor::ppdev_standin {

inline constexpr std::uint8_t kAckIntEn = 0x10;
inline constexpr std::uint8_t kDirection = 0x20;

class PcPort {
 public:
  // A port with an IRQ lets the interrupt enable bit be written; one without keeps it clear.
  PcPort(RegisterSink& sink, bool hasIrq);

  // The control value a newly registered device starts from: the interrupt enabled where the
  // port has an IRQ, as ppdev always gives an interrupt function.
  std::uint8_t InitialState() const;
  // The claim puts the device's saved control value back.
  void RestoreState(std::uint8_t saved);
  std::uint8_t SaveState() const { return control_; }
  void EnableIrq();

  void WriteData(std::uint8_t value) { sink_.Write(kDataOffset, value, Writer::kProgram); }
  std::uint8_t ReadData() { return sink_.Read(kDataOffset); }
  std::uint8_t ReadStatus() { return sink_.Read(kStatusOffset); }
  // Bits 0-3 only; bit 5 first turns the data lines round, as the kernel still allows.
  void WriteControl(std::uint8_t value);
  // The soft copy's bits 0-3: the register itself is never read.
  std::uint8_t ReadControl() const;
  void FrobControl(std::uint8_t mask, std::uint8_t value);
  void DataForward();
  void DataReverse();

 private:
  void Frob(std::uint8_t mask, std::uint8_t value, Writer writer);

  RegisterSink& sink_;
  std::uint8_t control_;
  std::uint8_t writable_;
};

}  // namespace zelkor::ppdev_standin

/*
 * Keeps a soft copy of the control register, which is never read back. Every change goes through
 * Frob, which clears the masked bits, XORs in the value, keeps only the writable bits and writes
 * the result to the sink, marked as the program's write or the kernel's. Data and status go
 * straight to the sink.
 */
#include "tests/ppdev_standin/pc_port.h"

namespace zelkor::ppdev_standin {

namespace {

// STROBE, AUTOFD, INIT and SELECT_IN: what PPWCONTROL and PPRCONTROL reach.
constexpr std::uint8_t kLineBits = 0x0F;
// INIT high and SELECT_IN low: the state the driver gives a port and a new device.
constexpr std::uint8_t kIdleControl = 0x0C;

}  // namespace

PcPort::PcPort(RegisterSink& sink, bool hasIrq)
    : sink_(sink),
      control_(kIdleControl),
      writable_(static_cast<std::uint8_t>(~kAckIntEn | (hasIrq ? kAckIntEn : 0))) {}

std::uint8_t PcPort::InitialState() const {
  return static_cast<std::uint8_t>(kIdleControl | (writable_ & kAckIntEn));
}

void PcPort::RestoreState(std::uint8_t saved) {
  control_ = saved & writable_;
  sink_.Write(kControlOffset, control_, Writer::kKernel);
}

void PcPort::EnableIrq() {
  Frob(kAckIntEn, kAckIntEn, Writer::kKernel);
}

void PcPort::WriteControl(std::uint8_t value) {
  if (value & kDirection) DataReverse();
  Frob(kLineBits, value & kLineBits, Writer::kProgram);
}

std::uint8_t PcPort::ReadControl() const {
  return control_ & kLineBits;
}

void PcPort::FrobControl(std::uint8_t mask, std::uint8_t value) {
  if (mask & kDirection) {
    if (value & kDirection) {
      DataReverse();
    } else {
      DataForward();
    }
  }
  Frob(mask & kLineBits, value & kLineBits, Writer::kProgram);
}

void PcPort::DataForward() {
  Frob(kDirection, 0, Writer::kKernel);
}

void PcPort::DataReverse() {
  Frob(kDirection, kDirection, Writer::kKernel);
}

void PcPort::Frob(std::uint8_t mask, std::uint8_t value, Writer writer) {
  // For example, control 0x1C with mask 0x0F and value 0x01 gives 0x10 ^ 0x01 = 0x11.
  control_ = static_cast<std::uint8_t>(((control_ & ~mask) ^ value) & writable_);
  sink_.Write(kControlOffset, control_, writer);
}

}  // namespace zelkor::ppdev_standin

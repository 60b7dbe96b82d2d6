/*
 * Holds the kernel's ioperm grant for the three registers at a base: Open obtains it and the
 * destructor gives it back, while Probe obtains and returns it at once. Out and In reach the port
 * instructions only inside that range.
 */
#include "port_access/direct_io_port.h"

#include <cerrno>

namespace zelkor {

std::unique_ptr<DirectIoPort> DirectIoPort::Open(PortCalls& calls, std::uint16_t base) {
  if (calls.Ioperm(base, kPortRegisterCount, true) != 0) return nullptr;
  return std::make_unique<DirectIoPort>(OpenKey{}, calls, base);
}

bool DirectIoPort::Probe(PortCalls& calls, std::uint16_t base, int* error) {
  if (calls.Ioperm(base, kPortRegisterCount, true) != 0) {
    if (error != nullptr) *error = errno;
    return false;
  }
  calls.Ioperm(base, kPortRegisterCount, false);
  return true;
}

DirectIoPort::DirectIoPort(OpenKey, PortCalls& calls, std::uint16_t base)
    : calls_(calls), base_(base) {}

DirectIoPort::~DirectIoPort() {
  calls_.Ioperm(base_, kPortRegisterCount, false);
}

bool DirectIoPort::Covers(std::uint16_t port) const {
  // With base 0x378, ports 0x378 to 0x37A are covered; the first test keeps the int subtraction
  // from going negative.
  return port >= base_ && port - base_ < static_cast<int>(kPortRegisterCount);
}

void DirectIoPort::Out(std::uint16_t port, std::uint8_t value) {
  if (Covers(port)) calls_.OutByte(port, value);
}

std::uint8_t DirectIoPort::In(std::uint16_t port) {
  return Covers(port) ? calls_.InByte(port) : kFloatingBus;
}

}  // namespace zelkor

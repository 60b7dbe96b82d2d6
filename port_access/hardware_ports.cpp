#include "port_access/hardware_ports.h"

#include <optional>

#include "port_access/direct_io_port.h"
#include "port_access/port_registers.h"
#include "port_access/ppdev_port.h"

namespace zelkor {

namespace {

constexpr std::array<std::uint16_t, 2> kStandardBases{kFirstPortBase, kSecondPortBase};

PortCalls& CallsOf(const HardwarePaths& paths) {
  return paths.calls != nullptr ? *paths.calls : SystemPortCalls();
}

struct Backend {
  PortBackend kind = PortBackend::kNone;
  std::unique_ptr<Port> port;
};

// A port that the kernel has registered to another driver is not driven around that driver's
// back: only a port that ppdev cannot offer at all falls back to the port instructions.
Backend OpenBackend(const HardwarePaths& paths, std::uint16_t base) {
  PortCalls& calls = CallsOf(paths);
  if (const std::optional<std::string> device = PpdevDeviceAt(base, paths)) {
    PpdevPort::Opening opening = PpdevPort::Open(calls, *device, base);
    if (opening.claim == PpdevClaim::kClaimed)
      return {PortBackend::kPpdev, std::move(opening.port)};
    if (opening.claim == PpdevClaim::kBusy) return {};
  }
  if (std::unique_ptr<DirectIoPort> direct = DirectIoPort::Open(calls, base)) {
    return {PortBackend::kDirectIo, std::move(direct)};
  }
  return {};
}

PortAttempt Examine(const HardwarePaths& paths, std::uint16_t base) {
  PortCalls& calls = CallsOf(paths);
  PortAttempt attempt;
  attempt.base = base;
  if (const std::optional<std::string> device = PpdevDeviceAt(base, paths)) {
    attempt.device = *device;
    const PpdevClaim claim = PpdevPort::Probe(calls, *device, &attempt.deviceError);
    attempt.drivable = claim == PpdevClaim::kClaimed;
    attempt.deviceBusy = claim == PpdevClaim::kBusy;
    if (claim != PpdevClaim::kUnavailable) return attempt;
  }
  attempt.iopermTried = true;
  attempt.drivable = DirectIoPort::Probe(calls, base, &attempt.iopermError);
  return attempt;
}

}  // namespace

std::optional<std::string> PpdevDeviceAt(std::uint16_t base, const HardwarePaths& paths) {
  const std::optional<int> number = FindParportNumber(paths.procRoot, base);
  if (!number) return std::nullopt;
  return ParportDevice(paths.devDir, *number).string();
}

HardwarePortSpace::HardwarePortSpace(std::unique_ptr<Port> first, PortBackend firstBackend,
                                     std::unique_ptr<Port> second, PortBackend secondBackend)
    : slots_{Slot{kFirstPortBase, firstBackend, std::move(first)},
             Slot{kSecondPortBase, secondBackend, std::move(second)}} {}

Port* HardwarePortSpace::PortFor(std::uint16_t port) const {
  for (const Slot& slot : slots_) {
    if (slot.port && port >= slot.base && port - slot.base <= kControlOffset) {
      return slot.port.get();
    }
  }
  return nullptr;
}

void HardwarePortSpace::Out(std::uint16_t port, std::uint8_t value) {
  if (Port* target = PortFor(port)) target->Out(port, value);
}

std::uint8_t HardwarePortSpace::In(std::uint16_t port) {
  Port* source = PortFor(port);
  return source != nullptr ? source->In(port) : kFloatingBus;
}

PortBackend HardwarePortSpace::BackendAt(std::uint16_t base) const {
  for (const Slot& slot : slots_) {
    if (slot.base == base) return slot.backend;
  }
  return PortBackend::kNone;
}

std::unique_ptr<HardwarePortSpace> OpenHardwarePortSpace(const HardwarePaths& paths,
                                                         const PortTaken& taken) {
  const auto open = [&](std::uint16_t base) {
    Backend backend = OpenBackend(paths, base);
    if (backend.port && taken) taken(*backend.port, base);
    return backend;
  };
  Backend first = open(kStandardBases[0]);
  Backend second = open(kStandardBases[1]);
  return std::make_unique<HardwarePortSpace>(std::move(first.port), first.kind,
                                             std::move(second.port), second.kind);
}

std::unique_ptr<Port> OpenHardwarePorts(const HardwarePaths& paths) {
  return OpenHardwarePortSpace(paths);
}

std::vector<PortAttempt> ExaminePortAccess(const HardwarePaths& paths) {
  std::vector<PortAttempt> attempts;
  for (const std::uint16_t base : kStandardBases) {
    attempts.push_back(Examine(paths, base));
    if (attempts.back().drivable) break;
  }
  return attempts;
}

}  // namespace zelkor

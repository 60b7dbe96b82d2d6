/*
 * Builds the port space from a list of planned ports: each slot holds a plan and, once opened, a
 * backend that OpenBackend chooses, ppdev first and the port instructions only where ppdev reports
 * the port unavailable. Out and In route an address to the first open slot whose registers contain
 * it, else the bus floats. The search opens, keeps or releases slots through Take and LetGo, and
 * the examine functions repeat the same choice with probes that hand each grant back at once.
 */
#include "port_access/hardware_ports.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "port_access/direct_io_port.h"
#include "port_access/port_registers.h"
#include "port_access/ppdev_port.h"

namespace zelkor {

namespace {

PortCalls& CallsOf(const HardwarePaths& paths) {
  return paths.calls != nullptr ? *paths.calls : SystemPortCalls();
}

struct Backend {
  PortBackend kind = PortBackend::kNone;
  std::unique_ptr<Port> port;
};

// A port that the kernel has registered to another driver is not driven around that driver's
// back: only a port that ppdev cannot offer at all falls back to the port instructions.
Backend OpenBackend(const HardwarePaths& paths, const PlannedPort& plan) {
  PortCalls& calls = CallsOf(paths);
  // An empty device means the kernel lists no port at this base, so ppdev is not tried.
  if (!plan.device.empty()) {
    PpdevPort::Opening opening = PpdevPort::Open(calls, plan.device, plan.base);
    if (opening.claim == PpdevClaim::kClaimed)
      return {PortBackend::kPpdev, std::move(opening.port)};
    if (opening.claim == PpdevClaim::kBusy) return {};
  }
  // Reached only when ppdev was unavailable or absent; only a standard base may then use ioperm.
  if (!plan.portInstructions) return {};
  if (std::unique_ptr<DirectIoPort> direct = DirectIoPort::Open(calls, plan.base)) {
    return {PortBackend::kDirectIo, std::move(direct)};
  }
  return {};
}

// Why the device would not do, in the kernel's own terms: who holds a busy port, which group
// may open a node the user may not.
void ExplainDevice(const HardwarePaths& paths, PortAttempt& attempt) {
  if (attempt.deviceBusy) {
    // The holders can be named only where the base appears in the kernel's port list.
    if (const std::optional<int> number = FindParportNumber(paths.procRoot, attempt.base))
      attempt.holders = PortHolders(paths.procRoot, *number);
  } else if (attempt.deviceError == EACCES || attempt.deviceError == EPERM) {
    attempt.nodeGroup = CallsOf(paths).NodeGroup(attempt.device);
  }
}

}  // namespace

std::optional<std::string> PpdevDeviceAt(std::uint16_t base, const HardwarePaths& paths) {
  const std::optional<int> number = FindParportNumber(paths.procRoot, base);
  if (!number) return std::nullopt;
  return ParportDevice(paths.devDir, *number).string();
}

std::vector<PlannedPort> EveryPort(const HardwarePaths& paths) {
  std::vector<PlannedPort> ports;
  for (const std::uint16_t base : kStandardBases) ports.push_back(PortAtBase(base, paths));
  for (const KernelPort& port : ListKernelPorts(paths.procRoot)) {
    // A base already planned keeps its first entry, so a kernel port at a standard base is not
    // planned twice; kernel-only ports never get port instructions.
    if (std::ranges::find(ports, port.base, &PlannedPort::base) != ports.end()) continue;
    ports.push_back({port.base, ParportDevice(paths.devDir, port.number).string(), false});
  }
  return ports;
}

PlannedPort PortAtBase(std::uint16_t base, const HardwarePaths& paths) {
  return {base, PpdevDeviceAt(base, paths).value_or(""), IsStandardBase(base)};
}

HardwarePortSpace::HardwarePortSpace(std::vector<PlannedPort> ports, std::size_t openNow,
                                     const HardwarePaths& paths, const PortTaken& taken)
    : paths_(paths) {
  for (PlannedPort& plan : ports) slots_.push_back({std::move(plan), PortBackend::kNone, nullptr});
  // The min keeps an openNow larger than the list in range, and taken hears of a port only when it
  // opened.
  for (std::size_t i = 0; i < std::min(openNow, slots_.size()); ++i) {
    if (Open(slots_[i]) && taken) taken(*slots_[i].port, slots_[i].plan.base);
  }
}

bool HardwarePortSpace::Open(Slot& slot) {
  Backend backend = OpenBackend(paths_, slot.plan);
  slot.backend = backend.kind;
  slot.port = std::move(backend.port);
  return slot.port != nullptr;
}

Port* HardwarePortSpace::PortFor(std::uint16_t port) const {
  for (const Slot& slot : slots_) {
    // Each slot answers for base through base plus kControlOffset; the first open slot containing
    // the address wins.
    if (slot.port && port >= slot.plan.base && port - slot.plan.base <= kControlOffset) {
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

std::vector<std::uint16_t> HardwarePortSpace::Order() const {
  std::vector<std::uint16_t> bases;
  for (const Slot& slot : slots_) bases.push_back(slot.plan.base);
  return bases;
}

PortTaking HardwarePortSpace::Take(std::uint16_t base) {
  Slot* slot = SlotAt(slots_, base);
  if (slot == nullptr) return PortTaking::kUnavailable;
  if (slot->port) return PortTaking::kAsItWas;
  if (Open(*slot)) return PortTaking::kTakenAnew;
  // kAsItWas here leaves slot.port null, so PortFor skips the slot and the search's writes go
  // nowhere.
  return slot->plan.portInstructions ? PortTaking::kAsItWas : PortTaking::kUnavailable;
}

void HardwarePortSpace::LetGo(std::uint16_t base) {
  if (Slot* slot = SlotAt(slots_, base)) {
    // Destroying the backend gives back what it held; a DirectIoPort returns its ioperm grant in
    // its destructor.
    slot->port.reset();
    slot->backend = PortBackend::kNone;
  }
}

PortWay HardwarePortSpace::WayTo(std::uint16_t base) const {
  const Slot* slot = SlotAt(slots_, base);
  if (slot == nullptr) return {};
  return {slot->plan.device, slot->backend};
}

std::unique_ptr<HardwarePortSpace> OpenHardwarePortSpace(const HardwarePaths& paths,
                                                         const PortTaken& taken) {
  // Only the first kStandardBases.size() ports, the standard bases EveryPort lists first, are
  // opened now; the rest wait for a Take.
  return std::make_unique<HardwarePortSpace>(EveryPort(paths), kStandardBases.size(), paths, taken);
}

std::unique_ptr<HardwarePortSpace> OpenChosenPort(const PlannedPort& port,
                                                  const HardwarePaths& paths,
                                                  const PortTaken& taken) {
  return std::make_unique<HardwarePortSpace>(std::vector<PlannedPort>{port}, 1, paths, taken);
}

PortAttempt ExaminePort(const PlannedPort& port, const HardwarePaths& paths) {
  PortCalls& calls = CallsOf(paths);
  PortAttempt attempt;
  attempt.base = port.base;
  attempt.device = port.device;
  if (!port.device.empty()) {
    const PpdevClaim claim = PpdevPort::Probe(calls, port.device, &attempt.deviceError);
    attempt.drivable = claim == PpdevClaim::kClaimed;
    attempt.deviceBusy = claim == PpdevClaim::kBusy;
    ExplainDevice(paths, attempt);
    // Claimed or busy ends the examination where OpenBackend would stop; only an unavailable
    // device goes on to ioperm.
    if (claim != PpdevClaim::kUnavailable) return attempt;
  }
  if (!port.portInstructions) return attempt;
  attempt.iopermTried = true;
  // Probe gives the grant back at once, so examining leaves nothing held.
  attempt.drivable = DirectIoPort::Probe(calls, port.base, &attempt.iopermError);
  return attempt;
}

std::vector<PortAttempt> ExaminePortAccess(const HardwarePaths& paths) {
  std::vector<PortAttempt> attempts;
  for (const PlannedPort& port : EveryPort(paths)) {
    attempts.push_back(ExaminePort(port, paths));
    // Stops at the first drivable port; the failures before it stay in the list to explain them.
    if (attempts.back().drivable) break;
  }
  return attempts;
}

}  // namespace zelkor

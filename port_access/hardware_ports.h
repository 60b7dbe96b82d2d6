// The real port space the program drives. A search tries the two standard bases first, each
// through ppdev where the kernel has the port, else through the processor's port instructions
// where the kernel grants them, else nothing (reads float, writes vanish); then every other port
// the kernel lists, through ppdev alone. Or, where the user named one port, that port alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "port_access/port.h"
#include "port_access/port_calls.h"
#include "port_access/search_ports.h"

namespace zelkor {

struct HardwarePaths {
  std::filesystem::path procRoot = "/proc";
  std::filesystem::path devDir = "/dev";
  PortCalls* calls = nullptr;  // the operating system's calls when not set
};

// A port a search may try: its base, the kernel's device for it (empty where the kernel lists
// none), and whether the processor's port instructions may reach it, as at a standard base alone.
struct PlannedPort {
  std::uint16_t base = 0;
  std::string device;
  bool portInstructions = false;

  bool operator==(const PlannedPort&) const = default;
};

// Both standard bases, then each other port the kernel lists in its number order; a base the
// kernel lists twice is taken at its lowest number.
std::vector<PlannedPort> EveryPort(const HardwarePaths& paths = {});
// The port at base as the kernel has it; a base outside both the standard ones and the kernel's
// list has no way to it.
PlannedPort PortAtBase(std::uint16_t base, const HardwarePaths& paths = {});

// Told of each port opened at the start the moment it is taken, before the next one is tried:
// the port keeps whatever levels the last program left on it, and the board must not wait at
// them. A port taken later by a search is brought to those levels by the search.
using PortTaken = std::function<void(Port& port, std::uint16_t base)>;

class HardwarePortSpace final : public Port, public SearchPorts {
 public:
  // The ports in search order; the first openNow of them are opened now, in that order.
  HardwarePortSpace(std::vector<PlannedPort> ports, std::size_t openNow, const HardwarePaths& paths,
                    const PortTaken& taken);

  void Out(std::uint16_t port, std::uint8_t value) override;
  std::uint8_t In(std::uint16_t port) override;

  std::vector<std::uint16_t> Order() const override;
  // A standard base that cannot be had is searched all the same, its writes going nowhere, so
  // that the search's traffic does not depend on what the machine offers; any other port that
  // cannot be had is passed by.
  PortTaking Take(std::uint16_t base) override;
  void LetGo(std::uint16_t base) override;
  PortWay WayTo(std::uint16_t base) const override;

 private:
  struct Slot {
    PlannedPort plan;
    PortBackend backend = PortBackend::kNone;
    std::unique_ptr<Port> port;
  };
  template <typename Slots>
  static auto SlotAt(Slots& every, std::uint16_t base) -> decltype(&every.front()) {
    for (auto& slot : every) {
      if (slot.plan.base == base) return &slot;
    }
    return nullptr;
  }
  Port* PortFor(std::uint16_t port) const;
  bool Open(Slot& slot);

  HardwarePaths paths_;
  std::vector<Slot> slots_;
};

// Every port of the search, the standard ones opened at the start.
std::unique_ptr<HardwarePortSpace> OpenHardwarePortSpace(const HardwarePaths& paths = {},
                                                         const PortTaken& taken = {});
// The one port the user named, opened at the start; the search is made there alone.
std::unique_ptr<HardwarePortSpace> OpenChosenPort(const PlannedPort& port,
                                                  const HardwarePaths& paths = {},
                                                  const PortTaken& taken = {});

// The kernel's ppdev device (/dev/parport0) for the port at base, when the kernel has one.
std::optional<std::string> PpdevDeviceAt(std::uint16_t base, const HardwarePaths& paths = {});

// What was tried at one port, and how it went.
struct PortAttempt {
  std::uint16_t base = 0;
  std::string device;       // the /dev/parportN of the kernel's port at base; empty: no such port
  int deviceError = 0;      // errno of the device's open or claim
  bool deviceBusy = false;  // the kernel has the port registered to another driver
  bool iopermTried = false;
  int iopermError = 0;  // errno of the refused port instructions
  bool drivable = false;
  std::vector<std::string> holders;  // the devices the kernel has registered on a busy port
  std::string nodeGroup;             // the group that owns a device node the user may not open
};

// Tries the ports in order, as a search would take them, up to the first that can be driven.
// Writes no register.
std::vector<PortAttempt> ExaminePortAccess(const HardwarePaths& paths = {});
// Whether the one port can be driven, and if not why. Writes no register.
PortAttempt ExaminePort(const PlannedPort& port, const HardwarePaths& paths = {});

}  // namespace zelkor

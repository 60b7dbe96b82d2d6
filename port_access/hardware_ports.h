// The real port space the program drives: the parallel ports at the two standard bases,
// each through ppdev where the kernel has the port, else through the processor's port
// instructions where the kernel grants them, else nothing (reads float, writes vanish).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "port_access/port.h"
#include "port_access/port_calls.h"

namespace zelkor {

struct HardwarePaths {
  std::filesystem::path procRoot = "/proc";
  std::filesystem::path devDir = "/dev";
  PortCalls* calls = nullptr;  // the operating system's calls when not set
};

enum class PortBackend { kNone, kPpdev, kDirectIo };

class HardwarePortSpace final : public Port {
 public:
  HardwarePortSpace(std::unique_ptr<Port> first, PortBackend firstBackend,
                    std::unique_ptr<Port> second, PortBackend secondBackend);

  void Out(std::uint16_t port, std::uint8_t value) override;
  std::uint8_t In(std::uint16_t port) override;

  // How the port at a standard base is reached; kNone for any other base.
  PortBackend BackendAt(std::uint16_t base) const;

 private:
  struct Slot {
    std::uint16_t base;
    PortBackend backend;
    std::unique_ptr<Port> port;
  };
  Port* PortFor(std::uint16_t port) const;

  std::array<Slot, 2> slots_;
};

// The kernel's ppdev device (/dev/parport0) for the port at base, when the kernel has one.
std::optional<std::string> PpdevDeviceAt(std::uint16_t base, const HardwarePaths& paths = {});

// Told of each port the moment it is taken, before the next one is tried: the port keeps
// whatever levels the last program left on it, and the board must not wait at them.
using PortTaken = std::function<void(Port& port, std::uint16_t base)>;

std::unique_ptr<HardwarePortSpace> OpenHardwarePortSpace(const HardwarePaths& paths = {},
                                                         const PortTaken& taken = {});
std::unique_ptr<Port> OpenHardwarePorts(const HardwarePaths& paths = {});

// What was tried at one standard base, and how it went.
struct PortAttempt {
  std::uint16_t base = 0;
  std::string device;       // the /dev/parportN of the kernel's port at base; empty: no such port
  int deviceError = 0;      // errno of the device's open or claim
  bool deviceBusy = false;  // the kernel has the port registered to another driver
  bool iopermTried = false;
  int iopermError = 0;  // errno of the refused port instructions
  bool drivable = false;
};

// Tries the bases in order, as OpenHardwarePorts would, up to the first that can be driven.
// Writes no register.
std::vector<PortAttempt> ExaminePortAccess(const HardwarePaths& paths = {});

}  // namespace zelkor

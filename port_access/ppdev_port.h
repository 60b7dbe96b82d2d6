// The parallel port through the kernel's ppdev driver: /dev/parportN for the port whose I/O
// base is 0x378 or 0x278. The kernel keeps the port for us while we hold the claim, so no
// printer driver writes between two of our accesses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "port_access/port.h"
#include "port_access/port_calls.h"

namespace zelkor {

// The I/O base in the text of a base-addr file: its first number, decimal ("888\t0\n" is
// 0x378); none when the text does not start with one.
std::optional<unsigned long> ParseBaseAddress(std::string_view text);

// A port the kernel has registered: its number N (parportN) and its I/O base.
struct KernelPort {
  int number = 0;
  std::uint16_t base = 0;

  bool operator==(const KernelPort&) const = default;
};

// Every port published in <procRoot>/sys/dev/parport/parportN/base-addr, in number order; a
// port whose base cannot be read or lies beyond the I/O space is left out.
std::vector<KernelPort> ListKernelPorts(const std::filesystem::path& procRoot);

// The lowest number N of the kernel's ports whose I/O base is base; none when no port has it.
std::optional<int> FindParportNumber(const std::filesystem::path& procRoot, std::uint16_t base);

// The devices the kernel has registered on parportN (the printer driver's lp0, say), as it
// lists them in <procRoot>/sys/dev/parport/parportN/devices, in name order.
std::vector<std::string> PortHolders(const std::filesystem::path& procRoot, int number);

// The device node of parportN in devDir.
std::filesystem::path ParportDevice(const std::filesystem::path& devDir, int number);

enum class PpdevClaim {
  kClaimed,
  kUnavailable,  // no such device, not ours to open, or not a ppdev device
  kBusy,         // the kernel has the port registered to another driver
};

// An open ppdev descriptor; released if claimed, then closed, when it goes.
class PpdevDevice {
 public:
  PpdevDevice(PortCalls& calls, const std::string& path);
  ~PpdevDevice();
  PpdevDevice(const PpdevDevice&) = delete;
  PpdevDevice& operator=(const PpdevDevice&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // The errno of the open or the claim that failed; 0 while nothing has.
  int Error() const { return error_; }
  // Claims the port for this descriptor alone. Any other driver registered on the port makes
  // the claim fail at once; a shared claim would sleep until that driver lets go.
  PpdevClaim ClaimExclusively();
  bool SetDataForward();
  void WriteData(std::uint8_t value);
  void WriteControl(std::uint8_t value);
  // The floating bus when the read fails.
  std::uint8_t ReadStatus();

 private:
  PortCalls& calls_;
  int fd_;
  int error_ = 0;
  bool claimed_ = false;
};

class PpdevPort final : public Port {
  struct OpenKey {
    explicit OpenKey() = default;
  };

 public:
  struct Opening {
    PpdevClaim claim;
    std::unique_ptr<PpdevPort> port;  // set when claimed
  };

  // Opens and claims the device and drives the data lines as outputs.
  static Opening Open(PortCalls& calls, const std::string& devicePath, std::uint16_t base);
  // Whether Open would get the device: claims it and lets go again, with no register access of
  // its own (the kernel itself puts the port's idle control value back on a claim).
  // error, when given, receives the errno of the open or the claim that failed.
  static PpdevClaim Probe(PortCalls& calls, const std::string& devicePath, int* error = nullptr);

  PpdevPort(OpenKey, PortCalls& calls, const std::string& devicePath, std::uint16_t base);

  // The data register at base and the control register at base + 2 take writes, the status
  // register at base + 1 is read; every other port number floats.
  void Out(std::uint16_t port, std::uint8_t value) override;
  std::uint8_t In(std::uint16_t port) override;

 private:
  std::uint16_t base_;
  PpdevDevice device_;
};

}  // namespace zelkor

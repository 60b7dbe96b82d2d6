/*
 * Finds the kernel's parallel ports under a proc root and reaches one through ppdev. Port lists
 * come from each parportN directory's base-addr file, sorted by N. PpdevDevice owns the descriptor
 * and its claim. PpdevPort, made only through Open, maps register numbers at its base onto ppdev
 * data, control and status requests, and only once the claim has succeeded. Destroying either one
 * releases a held claim and closes the descriptor.
 */
#include "port_access/ppdev_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "port_access/port_registers.h"

namespace zelkor {

namespace {

constexpr std::string_view kParportPrefix = "parport";
// A base-addr file is read only up to this many characters; the number parsed sits at its start.
constexpr std::size_t kBaseAddrLimit = 64;

// The ppdev requests, named once.
constexpr unsigned long kExclusive = PPEXCL;
constexpr unsigned long kClaim = PPCLAIM;
constexpr unsigned long kRelease = PPRELEASE;
constexpr unsigned long kDataDirection = PPDATADIR;
constexpr unsigned long kWriteData = PPWDATA;
constexpr unsigned long kWriteControl = PPWCONTROL;
constexpr unsigned long kReadStatus = PPRSTATUS;
constexpr int kDataForward = 0;

// O_NONBLOCK is not given: ppdev looks at it only for read and write, never for the claim.
constexpr int kOpenFlags = O_RDWR | O_CLOEXEC;

// The N of a name such as parport1; none for parport, parport-1, parport1a or an N too large for
// int.
std::optional<int> ParportNumber(std::string_view name) {
  if (!name.starts_with(kParportPrefix)) return std::nullopt;
  const std::string_view digits = name.substr(kParportPrefix.size());
  if (digits.empty() || !std::isdigit(static_cast<unsigned char>(digits.front()))) {
    return std::nullopt;
  }
  int number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

// A file that will not open gives none; the buffer is cut to what gcount reports, so only the
// characters read reach the parser.
std::optional<unsigned long> ReadBaseAddress(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::string text(kBaseAddrLimit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return ParseBaseAddress(text);
}

}  // namespace

std::optional<unsigned long> ParseBaseAddress(std::string_view text) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) {
    return std::nullopt;
  }
  unsigned long base = 0;
  const char* const last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, base);
  if (error != std::errc{}) return std::nullopt;
  // "0x378" or "888abc" is not the kernel's decimal number.
  if (end != last && !std::isspace(static_cast<unsigned char>(*end))) return std::nullopt;
  return base;
}

std::vector<KernelPort> ListKernelPorts(const std::filesystem::path& procRoot) {
  std::vector<KernelPort> ports;
  std::error_code error;
  // A proc root without sys/dev/parport sets error and gives an empty list rather than throwing.
  std::filesystem::directory_iterator entries(procRoot / "sys/dev/parport", error);
  if (error) return ports;
  for (const std::filesystem::directory_entry& entry : entries) {
    const std::optional<int> number = ParportNumber(entry.path().filename().string());
    if (!number) continue;
    const std::optional<unsigned long> address = ReadBaseAddress(entry.path() / "base-addr");
    // The base must fit a 16-bit I/O port number, so 65536 or more is left out.
    if (!address || *address > std::numeric_limits<std::uint16_t>::max()) continue;
    ports.push_back({*number, static_cast<std::uint16_t>(*address)});
  }
  // Directory order is unspecified, so the list is sorted by N; FindParportNumber relies on this
  // to return the lowest N for a shared base.
  std::ranges::sort(ports, {}, &KernelPort::number);
  return ports;
}

std::optional<int> FindParportNumber(const std::filesystem::path& procRoot, std::uint16_t base) {
  for (const KernelPort& port : ListKernelPorts(procRoot)) {
    if (port.base == base) return port.number;
  }
  return std::nullopt;
}

std::vector<std::string> PortHolders(const std::filesystem::path& procRoot, int number) {
  std::vector<std::string> holders;
  std::error_code error;
  const std::filesystem::path devices =
      procRoot / "sys/dev/parport" / ("parport" + std::to_string(number)) / "devices";
  // The error overload leaves the range empty when parportN or its devices directory is missing,
  // so an unknown N gives no holders.
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(devices, error)) {
    // Beside one directory per registered device the kernel keeps the file naming the one that
    // has the port claimed at the moment.
    if (entry.is_directory(error)) holders.push_back(entry.path().filename().string());
  }
  std::ranges::sort(holders);
  return holders;
}

std::filesystem::path ParportDevice(const std::filesystem::path& devDir, int number) {
  return devDir / (std::string(kParportPrefix) + std::to_string(number));
}

PpdevDevice::PpdevDevice(PortCalls& calls, const std::string& path)
    : calls_(calls), fd_(calls.Open(path, kOpenFlags)) {
  // errno is read right after a failed Open, before any other call can change it.
  if (fd_ < 0) error_ = errno;
}

PpdevDevice::~PpdevDevice() {
  if (fd_ < 0) return;
  // Only a held claim is released; a failed claim leaves claimed_ false and needs only the close.
  if (claimed_) calls_.Ioctl(fd_, kRelease, nullptr);
  calls_.Close(fd_);
}

PpdevClaim PpdevDevice::ClaimExclusively() {
  if (fd_ < 0) return PpdevClaim::kUnavailable;
  // A descriptor that refuses PPEXCL is not a fresh ppdev device.
  if (calls_.Ioctl(fd_, kExclusive, nullptr) != 0) {
    error_ = errno;
    return PpdevClaim::kUnavailable;
  }
  // A failure at the claim, after PPEXCL was accepted, is reported as kBusy; one at PPEXCL as
  // kUnavailable.
  if (calls_.Ioctl(fd_, kClaim, nullptr) != 0) {
    error_ = errno;
    return PpdevClaim::kBusy;
  }
  // Set only on success, so the destructor releases only a claim that was actually held.
  claimed_ = true;
  return PpdevClaim::kClaimed;
}

bool PpdevDevice::SetDataForward() {
  // PPDATADIR takes a pointer to an int; 0 selects forward, with the port driving the data lines.
  int direction = kDataForward;
  return calls_.Ioctl(fd_, kDataDirection, &direction) == 0;
}

void PpdevDevice::WriteData(std::uint8_t value) {
  unsigned char byte = value;
  calls_.Ioctl(fd_, kWriteData, &byte);
}

void PpdevDevice::WriteControl(std::uint8_t value) {
  unsigned char byte = value;
  calls_.Ioctl(fd_, kWriteControl, &byte);
}

std::uint8_t PpdevDevice::ReadStatus() {
  unsigned char byte = kFloatingBus;
  if (calls_.Ioctl(fd_, kReadStatus, &byte) != 0) return kFloatingBus;
  return byte;
}

PpdevPort::Opening PpdevPort::Open(PortCalls& calls, const std::string& devicePath,
                                   std::uint16_t base) {
  // Constructing opens the device; each return below that drops port destroys it, which releases a
  // claim already taken and closes the descriptor.
  auto port = std::make_unique<PpdevPort>(OpenKey{}, calls, devicePath, base);
  const PpdevClaim claim = port->device_.ClaimExclusively();
  if (claim != PpdevClaim::kClaimed) return {claim, nullptr};
  // In the port's bidirectional mode a reversed direction would leave the data lines floating.
  if (!port->device_.SetDataForward()) return {PpdevClaim::kUnavailable, nullptr};
  return {PpdevClaim::kClaimed, std::move(port)};
}

PpdevClaim PpdevPort::Probe(PortCalls& calls, const std::string& devicePath, int* error) {
  // The device lives only for this call, so its claim is released and its descriptor closed on
  // return; its errno is copied out before that.
  PpdevDevice device(calls, devicePath);
  const PpdevClaim claim = device.ClaimExclusively();
  if (error != nullptr) *error = device.Error();
  return claim;
}

PpdevPort::PpdevPort(OpenKey, PortCalls& calls, const std::string& devicePath, std::uint16_t base)
    : base_(base), device_(calls, devicePath) {}

void PpdevPort::Out(std::uint16_t port, std::uint8_t value) {
  // For base 0x378 a write to 0x378 goes to the data register and one to 0x37A to the control
  // register; 0x379 and every other number are dropped.
  if (port == base_) {
    device_.WriteData(value);
  } else if (port == base_ + kControlOffset) {
    device_.WriteControl(value);
  }
}

std::uint8_t PpdevPort::In(std::uint16_t port) {
  // For base 0x378 only 0x379 reads the status register; the data and control registers read as
  // the floating bus, as does every other number.
  if (port == base_ + kStatusOffset) return device_.ReadStatus();
  return kFloatingBus;
}

}  // namespace zelkor

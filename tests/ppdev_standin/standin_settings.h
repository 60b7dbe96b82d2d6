// What the stand-in is told through the environment of the program it is loaded into.
//   ZELKOR_PPDEV_DIR    its directory: the kernel's files, the chip's state, the port's levels
//                       (port.levels: data and control, as the last process left them), the
//                       trace and the driver's log (without it the stand-in stays out of the way)
//   ZELKOR_PPDEV_MODE   normal, irq (the ports have an IRQ), eacces or ebusy (the nodes cannot
//                       be opened), lp (the printer driver's device "lp" is registered on every
//                       port, so the exclusive claim is refused), none (no port)
//   ZELKOR_PPDEV_PORTS  the kernel's ports in number order, parport0 first, comma-separated,
//                       each its base and what its cable leads to: "0x378:empty,0xdc00:board".
//                       Without it, parport0 at 0x378 with the board. Port N's files beyond
//                       parport0's carry its number: portN.levels, chipN.state.
//   ZELKOR_PPDEV_CHIP   27c256 or 27c512 (the default), the chip in every board's socket
//   ZELKOR_PPDEV_IMAGE  the chip's content while the directory holds no state yet
// Each port is published as the kernel publishes it: /proc/sys/dev/parport/parportN with
// base-addr, irq and devices/ (active, which names the device that has the port claimed, and a
// directory per registered device, such as lp/timeslice), /sys/class/parport/parportN, and
// the node /dev/parportN, which the stat calls see as udev makes it: ppdev's character device
// 99,N, owner root, group lp (gid 7 on a machine without it), mode 0660. A port the stand-in
// does not have, and every port in mode none, has no node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/eprom.h"

namespace zelkor::ppdev_standin {

enum class Mode { kNormal, kIrq, kNoAccess, kNodeBusy, kPrinterHolds, kNoPort };

inline constexpr std::uint16_t kStandardBase = 0x378;

struct PortSetting {
  std::uint16_t base = kStandardBase;
  bool board = true;  // the programmer board on the cable, else nothing at all
  bool operator==(const PortSetting&) const = default;
};

struct Settings {
  std::string dir;
  Mode mode = Mode::kNormal;
  std::vector<PortSetting> ports{PortSetting{}};
  sim::EpromType chip = sim::EpromType::C27C512;
  std::string image;

  std::string KernelRoot() const { return dir + "/kernel"; }
  std::string TracePath() const { return dir + "/trace"; }
  std::string LogPath() const { return dir + "/driver.log"; }
  // parport0's files have no number, as with one port.
  std::string StatePath(std::size_t port = 0) const { return Numbered("chip", port, ".state"); }
  std::string LevelsPath(std::size_t port = 0) const { return Numbered("port", port, ".levels"); }

 private:
  std::string Numbered(const char* name, std::size_t port, const char* extension) const {
    return dir + "/" + name + (port == 0 ? "" : std::to_string(port)) + extension;
  }
};

// The ports of a ZELKOR_PPDEV_PORTS value; none, with the reason in error, for a bad one.
std::optional<std::vector<PortSetting>> ParsePorts(const std::string& text, std::string& error);

// None when ZELKOR_PPDEV_DIR is not set; a bad value of another setting is an error text.
std::optional<Settings> SettingsFromEnvironment(std::string& error);

}  // namespace zelkor::ppdev_standin

// What the stand-in is told through the environment of the program it is loaded into.
//   ZELKOR_PPDEV_DIR    its directory: the kernel's files, the chip's state, the port's levels
//                       (port.levels: data and control, as the last process left them), the
//                       trace and the driver's log (without it the stand-in stays out of the way)
//   ZELKOR_PPDEV_MODE   normal, irq (the port has an IRQ), eacces or ebusy (the node cannot be
//                       opened), lp (the printer driver holds the port), none (no port at all)
//   ZELKOR_PPDEV_CHIP   27c256 or 27c512 (the default), the chip in the socket
//   ZELKOR_PPDEV_IMAGE  the chip's content while the directory holds no state yet
#pragma once

#include <optional>
#include <string>

#include "sim/eprom.h"

namespace zelkor::ppdev_standin {

enum class Mode { kNormal, kIrq, kNoAccess, kNodeBusy, kPrinterHolds, kNoPort };

struct Settings {
  std::string dir;
  Mode mode = Mode::kNormal;
  sim::EpromType chip = sim::EpromType::C27C512;
  std::string image;

  std::string KernelRoot() const { return dir + "/kernel"; }
  std::string StatePath() const { return dir + "/chip.state"; }
  std::string TracePath() const { return dir + "/trace"; }
  std::string LogPath() const { return dir + "/driver.log"; }
  std::string LevelsPath() const { return dir + "/port.levels"; }
};

// None when ZELKOR_PPDEV_DIR is not set; a bad value of another setting is an error text.
std::optional<Settings> SettingsFromEnvironment(std::string& error);

}  // namespace zelkor::ppdev_standin

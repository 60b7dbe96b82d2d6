/*
 * Answers ppdev requests for each open file: PPCLAIM and PPEXCL work on any file, every other
 * request needs the file's claim, and register requests go to the PcPort. The driver counts
 * registered devices and claims, and tracks the exclusive hold and the claiming file; each
 * PpdevFile keeps its own flags and saved control value. Results are 0 or an errno value.
 */
#include "tests/ppdev_standin/ppdev_driver.h"

#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

namespace zelkor::ppdev_standin {

namespace {

std::uint8_t ByteAt(const void* argument) {
  std::uint8_t value = 0;
  std::memcpy(&value, argument, sizeof value);
  return value;
}

void PutByte(void* argument, std::uint8_t value) {
  std::memcpy(argument, &value, sizeof value);
}

}  // namespace

std::string RequestName(unsigned long request) {
  switch (request) {
    case PPCLAIM:
      return "PPCLAIM";
    case PPEXCL:
      return "PPEXCL";
    case PPRELEASE:
      return "PPRELEASE";
    case PPYIELD:
      return "PPYIELD";
    case PPWDATA:
      return "PPWDATA";
    case PPRDATA:
      return "PPRDATA";
    case PPRSTATUS:
      return "PPRSTATUS";
    case PPWCONTROL:
      return "PPWCONTROL";
    case PPRCONTROL:
      return "PPRCONTROL";
    case PPFCONTROL:
      return "PPFCONTROL";
    case PPDATADIR:
      return "PPDATADIR";
    default:
      return "request " + std::to_string(request);
  }
}

// A registered printer already counts as one device, so a later exclusive registration fails.
PpdevDriver::PpdevDriver(RegisterSink& sink, DriverLog& log, bool hasIrq, bool printerRegistered)
    : port_(sink, hasIrq), log_(log), registeredDevices_(printerRegistered ? 1 : 0) {}

int PpdevDriver::Ioctl(PpdevFile& file, unsigned long request, void* argument) {
  switch (request) {
    case PPCLAIM:
      return Claim(file);
    case PPEXCL:
      // Only a wish until the registration; too late once registered, unless already granted.
      if (file.registered) return file.exclusive ? 0 : EINVAL;
      file.exclusive = true;
      return 0;
    default:
      break;
  }
  // Every other request, an unknown one included, needs the claim: without it the answer is
  // EINVAL.
  if (!file.claimed) return EINVAL;
  return ClaimedRequest(file, request, argument);
}

int PpdevDriver::ClaimedRequest(PpdevFile& file, unsigned long request, void* argument) {
  switch (request) {
    case PPRSTATUS:
      PutByte(argument, port_.ReadStatus());
      return 0;
    case PPRDATA:
      PutByte(argument, port_.ReadData());
      return 0;
    case PPRCONTROL:
      PutByte(argument, port_.ReadControl());
      return 0;
    case PPWDATA:
      port_.WriteData(ByteAt(argument));
      return 0;
    case PPWCONTROL:
      port_.WriteControl(ByteAt(argument));
      return 0;
    case PPFCONTROL: {
      // PPFCONTROL's argument is two bytes, the mask and then the value.
      const auto* pair = static_cast<const std::uint8_t*>(argument);
      port_.FrobControl(pair[0], pair[1]);
      return 0;
    }
    case PPDATADIR: {
      int direction = 0;
      // PPDATADIR's argument is an int: any nonzero value turns the data lines round.
      std::memcpy(&direction, argument, sizeof direction);
      if (direction != 0) {
        port_.DataReverse();
      } else {
        port_.DataForward();
      }
      return 0;
    }
    case PPYIELD:
      return 0;
    case PPRELEASE:
      Unclaim(file);
      return 0;
    default:
      return EINVAL;
  }
}

int PpdevDriver::Claim(PpdevFile& file) {
  if (file.claimed) return EINVAL;
  if (!file.registered) {
    // A refused registration leaves the file unregistered, so a later PPCLAIM tries again.
    if (const int error = Register(file); error != 0) return error;
  }
  // Another open file has the port: the kernel would sleep until it lets go, which one
  // process holding both would never see.
  if (owner_ != nullptr) return EAGAIN;
  owner_ = &file;
  file.claimed = true;
  ++claims_;
  // A new registration restores InitialState; a later claim restores the value saved at the last
  // release.
  port_.RestoreState(file.savedControl);
  // ppdev wants to hear of every interrupt.
  port_.EnableIrq();
  return 0;
}

int PpdevDriver::Register(PpdevFile& file) {
  // No exclusive device beside another, and nothing beside an exclusive one.
  if (exclusiveHeld_ || (file.exclusive && registeredDevices_ > 0)) {
    log_.Note("cannot grant exclusive access");
    return ENXIO;
  }
  ++registeredDevices_;
  exclusiveHeld_ = file.exclusive;
  file.registered = true;
  file.savedControl = port_.InitialState();
  return 0;
}

void PpdevDriver::Unclaim(PpdevFile& file) {
  // Saving the soft copy lets this file's next claim put the same control value back.
  file.savedControl = port_.SaveState();
  file.claimed = false;
  owner_ = nullptr;
  --claims_;
}

void PpdevDriver::Release(PpdevFile& file) {
  // Runs when the last descriptor goes: a claim still held is dropped and logged, then the
  // registration is undone and any exclusive hold is freed.
  if (file.claimed) {
    log_.Note("released pardevice because user-space forgot");
    Unclaim(file);
  }
  if (file.registered) {
    --registeredDevices_;
    if (file.exclusive) exclusiveHeld_ = false;
    file.registered = false;
  }
}

}  // namespace zelkor::ppdev_standin

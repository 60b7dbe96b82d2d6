// The kernel's ppdev driver for one port, parport0: what open, ioctl and the last close of an
// open file do. The device is registered only at the first PPCLAIM (exclusively after PPEXCL),
// and every register access needs the claim. Each refusal is the kernel's errno.
#pragma once

#include <cstdint>
#include <string>

#include "tests/ppdev_standin/pc_port.h"

namespace zelkor::ppdev_standin {

// One open file of /dev/parport0, shared by every descriptor dup'd from it.
struct PpdevFile {
  bool exclusive = false;
  bool registered = false;
  bool claimed = false;
  std::uint8_t savedControl = 0;
};

// What the driver tells about itself, a line at a time.
class DriverLog {
 public:
  virtual ~DriverLog() = default;
  virtual void Note(const std::string& line) = 0;
};

class PpdevDriver {
 public:
  // printerRegistered: another driver (lp) has a device registered on the port.
  PpdevDriver(RegisterSink& sink, DriverLog& log, bool hasIrq, bool printerRegistered);

  // 0 or the errno of the request.
  int Ioctl(PpdevFile& file, unsigned long request, void* argument);
  // The last descriptor of the file has gone: a claim still held is released.
  void Release(PpdevFile& file);

  int Claims() const { return claims_; }

 private:
  int Claim(PpdevFile& file);
  int Register(PpdevFile& file);
  void Unclaim(PpdevFile& file);
  int ClaimedRequest(PpdevFile& file, unsigned long request, void* argument);

  PcPort port_;
  DriverLog& log_;
  int registeredDevices_;
  bool exclusiveHeld_ = false;
  PpdevFile* owner_ = nullptr;  // the device that has the port claimed
  int claims_ = 0;
};

// The request's name for the log.
std::string RequestName(unsigned long request);

}  // namespace zelkor::ppdev_standin

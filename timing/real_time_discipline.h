// What a program that drives a board does so that nothing but the machine's own noise
// stretches a pulse: pauses at safe points ahead of the real-time throttle, for the board's
// link to pace with (BoardLink::PaceWith), and, where the program may, its memory locked
// against page faults.
#pragma once

#include <optional>
#include <string>

#include "timing/linux_pause_services.h"
#include "timing/memory_lock.h"
#include "timing/rt_throttle.h"
#include "timing/safe_point_pauses.h"

namespace zelkor {

class RealTimeDiscipline {
 public:
  RealTimeDiscipline(WaitClock& wallClock, bool lockMemory);
  RealTimeDiscipline(const RealTimeDiscipline&) = delete;
  RealTimeDiscipline& operator=(const RealTimeDiscipline&) = delete;

  SafePointPauses& Pauses() { return pauses_; }
  // Not read: the pauses follow the kernel's default settings instead.
  bool ThrottleSettingsRead() const { return throttleRead_.has_value(); }
  // Why the memory is not locked, when it was asked for and could not be had.
  std::optional<std::string> MemoryLockRefusal() const;

 private:
  LinuxPauseServices services_;
  ThreadRunClock runClock_;
  std::optional<RtThrottle> throttleRead_;
  SafePointPauses pauses_;
  std::optional<MemoryLockResult> lock_;
};

}  // namespace zelkor

/*
 * Builds the safe-point pauses from the kernel's throttle settings, or their defaults when
 * unreadable, and locks memory when asked.
 */
#include "timing/real_time_discipline.h"

namespace zelkor {

RealTimeDiscipline::RealTimeDiscipline(WaitClock& wallClock, bool lockMemory)
    : throttleRead_(ReadRtThrottle()),
      pauses_(wallClock, runClock_, throttleRead_.value_or(RtThrottle{}), services_) {
  if (lockMemory) lock_ = LockMemory();
}

std::optional<std::string> RealTimeDiscipline::MemoryLockRefusal() const {
  // Nothing to report when no lock was asked for or the lock was granted.
  if (!lock_ || lock_->locked) return std::nullopt;
  return lock_->reason;
}

}  // namespace zelkor

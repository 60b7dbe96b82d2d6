// The safe-point pauses' view of Linux: the calling thread's policy, a sleep, and the
// thread's own processor time, the time the real-time throttle counts.
#pragma once

#include "link/safe_point_pauses.h"
#include "link/wait_clock.h"

namespace zelkor {

class LinuxPauseServices final : public PauseServices {
 public:
  bool HoldsRealTime() override;
  std::uint64_t Pause(std::uint64_t nanoseconds) override;
};

// CLOCK_THREAD_CPUTIME_ID: what the calling thread has run.
class ThreadRunClock final : public WaitClock {
 public:
  std::uint64_t Nanoseconds() override;
};

}  // namespace zelkor

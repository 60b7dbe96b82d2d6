// The safe-point pauses' view of Linux: the calling thread's policy and a step down from it, a
// sleep, and the thread's own processor time.
#pragma once

#include "timing/safe_point_pauses.h"
#include "timing/wait_clock.h"

namespace zelkor {

class LinuxPauseServices final : public PauseServices {
 public:
  bool HoldsRealTime() override;
  bool LeaveRealTime() override;
  void ReturnToRealTime() override;
  std::uint64_t Pause(std::uint64_t nanoseconds) override;

 private:
  int keptPolicy_ = 0;
  int keptPriority_ = 0;
};

// CLOCK_THREAD_CPUTIME_ID: what the calling thread has run.
class ThreadRunClock final : public WaitClock {
 public:
  std::uint64_t Nanoseconds() override;
};

}  // namespace zelkor

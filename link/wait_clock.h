// The floor under every wait: a wait counts its calibrated loop, then, where a clock is bound,
// goes on until the clock shows its units at 5 us. A calibration taken on a busy machine or a
// loop preempted halfway can then only make a wait longer, never shorter: a short pulse
// under-programs a byte, and a short settle reads a supply that is still rising.
#pragma once

#include <cstdint>

namespace zelkor {

inline constexpr std::uint64_t kNanosecondsPerUnit = 5000;

class WaitClock {
 public:
  virtual ~WaitClock() = default;
  // Nanoseconds on a clock that never goes back.
  virtual std::uint64_t Nanoseconds() = 0;
};

// CLOCK_MONOTONIC, read through the vDSO: some tens of nanoseconds per read.
class MonotonicWaitClock final : public WaitClock {
 public:
  std::uint64_t Nanoseconds() override;
};

// The programs that drive a board bind the monotonic clock for their whole run. Unbound, waits
// are the loop alone, which keeps the tests, with their uncalibrated loop, as fast as the
// simulated board lets them be.
void BindWaitClock(WaitClock& clock);
void UnbindWaitClock();
WaitClock* BoundWaitClock();

class WaitClockBinding {
 public:
  explicit WaitClockBinding(WaitClock& clock) { BindWaitClock(clock); }
  ~WaitClockBinding() { UnbindWaitClock(); }
  WaitClockBinding(const WaitClockBinding&) = delete;
  WaitClockBinding& operator=(const WaitClockBinding&) = delete;
};

// Counts the loop, then holds until the clock, read from the wait's start, shows the units.
template <typename Loop>
void HoldWait(WaitClock& clock, std::uint32_t iterations, std::uint32_t units, Loop&& countDown) {
  const std::uint64_t start = clock.Nanoseconds();
  countDown(iterations);
  const std::uint64_t floor = start + units * kNanosecondsPerUnit;
  while (clock.Nanoseconds() < floor) {
  }
}

}  // namespace zelkor

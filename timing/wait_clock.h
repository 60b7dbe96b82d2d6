// Where a link holds its waits on a clock (line_protocol/board_link.h), a wait spins until the
// clock shows its units at 5 us from the wait's start, and counts no loop first. A wait can then
// only come out longer, never shorter (a short pulse under-programs a byte, a short settle reads a
// supply that is still rising), and an interruption before the deadline is absorbed instead of
// added: a loop counted first would overshoot by however much slower it ran than during the
// calibration.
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

// How a clock holds a wait. AfterLoop counts the calibrated loop first and then holds: the
// program's former way, kept so that the benchmark can measure both side by side.
enum class ClockHold { Alone, AfterLoop };

// Spins until the clock shows the units from start, a reading taken as the wait began.
inline void HoldFrom(WaitClock& clock, std::uint64_t start, std::uint32_t units) {
  const std::uint64_t deadline = start + units * kNanosecondsPerUnit;
  while (clock.Nanoseconds() < deadline) {
  }
}

}  // namespace zelkor

/*
 * Keeps the program-wide bound wait clock and its hold mode, and reads CLOCK_MONOTONIC as one
 * nanosecond count.
 */
#include "link/wait_clock.h"

#include <time.h>

namespace zelkor {

namespace {

constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000;

WaitClock* boundClock = nullptr;
ClockHold boundHold = ClockHold::Alone;

}  // namespace

std::uint64_t MonotonicWaitClock::Nanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Whole seconds are scaled and the nanosecond field added: 2 s and 500 ns give 2000000500.
  return static_cast<std::uint64_t>(now.tv_sec) * kNanosecondsPerSecond +
         static_cast<std::uint64_t>(now.tv_nsec);
}

void BindWaitClock(WaitClock& clock, ClockHold hold) {
  boundClock = &clock;
  boundHold = hold;
}

void UnbindWaitClock() {
  // Both fields return to their starting values, so the loop alone times every wait again.
  boundClock = nullptr;
  boundHold = ClockHold::Alone;
}

ClockHold BoundClockHold() {
  return boundHold;
}

WaitClock* BoundWaitClock() {
  return boundClock;
}

}  // namespace zelkor

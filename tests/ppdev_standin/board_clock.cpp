/*
 * Measures board time as whole delay units elapsed on CLOCK_MONOTONIC since construction; integer
 * division drops any partial unit, and the monotonic clock does not jump with wall-clock changes.
 */
#include "tests/ppdev_standin/board_clock.h"

#include <time.h>

#include "timing/wait_clock.h"

namespace zelkor::ppdev_standin {

namespace {

std::uint64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

}  // namespace

MachineBoardClock::MachineBoardClock() : startNs_(MonotonicNanoseconds()) {}

std::uint64_t MachineBoardClock::Units() const {
  return (MonotonicNanoseconds() - startNs_) / kNanosecondsPerUnit;
}

}  // namespace zelkor::ppdev_standin

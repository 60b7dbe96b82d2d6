/*
 * Reads CLOCK_MONOTONIC as one nanosecond count: whole seconds times a billion plus the nanosecond
 * part.
 */
#include "timing/wait_clock.h"

#include <time.h>

namespace zelkor {

namespace {

constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000;

}  // namespace

std::uint64_t MonotonicWaitClock::Nanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * kNanosecondsPerSecond +
         static_cast<std::uint64_t>(now.tv_nsec);
}

}  // namespace zelkor

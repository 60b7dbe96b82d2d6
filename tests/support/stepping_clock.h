// A wait clock for tests: hands out its time, then moves on by one step, so that a spin on it
// always ends. A test may move it on by hand, or have it jump after its next read: a
// preemption just after a wait read its start.
#pragma once

#include <cstdint>

#include "timing/wait_clock.h"

namespace zelkor::testing {

class SteppingClock final : public WaitClock {
 public:
  explicit SteppingClock(std::uint64_t step) : step_(step) {}
  std::uint64_t Nanoseconds() override {
    ++reads;
    lastRead = now;
    now += step_ + jumpAfterNextRead;
    jumpAfterNextRead = 0;
    return lastRead;
  }
  std::uint64_t now = 1'000'000;
  std::uint64_t jumpAfterNextRead = 0;
  std::uint64_t lastRead = 0;
  int reads = 0;

 private:
  std::uint64_t step_;
};

}  // namespace zelkor::testing

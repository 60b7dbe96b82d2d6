#include "link/wait_clock.h"

#include <gtest/gtest.h>

#include "link/delay_unit.h"

namespace zelkor {
namespace {

// Hands out its time, then moves on by one step, so that a spin on it always ends.
class SteppingClock final : public WaitClock {
 public:
  explicit SteppingClock(std::uint64_t step) : step_(step) {}
  std::uint64_t Nanoseconds() override {
    ++reads;
    lastRead = now;
    now += step_;
    return lastRead;
  }
  std::uint64_t now = 1'000'000;
  std::uint64_t lastRead = 0;
  int reads = 0;

 private:
  std::uint64_t step_;
};

TEST(HoldWait, AShortLoopIsHeldUntilTheClockShowsTheUnitsAndALongOneIsNot) {
  struct Case {
    std::uint32_t units;
    std::uint64_t loopNs;
  };
  for (const Case c : {Case{1, 0}, Case{1, 4'900}, Case{20, 50'000}, Case{20000, 44'000'000},
                       Case{1, 5'000}, Case{1, 9'000}, Case{400, 2'500'000}}) {
    SCOPED_TRACE(testing::Message() << c.units << " units, loop " << c.loopNs << " ns");
    SteppingClock clock(100);
    const std::uint64_t start = clock.now;
    std::uint32_t counted = 0;
    HoldWait(clock, 7, c.units, [&](std::uint32_t iterations) {
      counted = iterations;
      clock.now += c.loopNs;
    });
    const std::uint64_t prescribed = c.units * 5000ull;
    EXPECT_EQ(counted, 7u) << "the calibrated loop always runs";
    EXPECT_GE(clock.lastRead - start, prescribed);
    if (c.loopNs + 100 >= prescribed) {
      EXPECT_EQ(clock.reads, 2) << "a loop that took long enough returns at once";
    } else {
      EXPECT_LT(clock.lastRead - start, prescribed + 100) << "and no longer than needed";
    }
  }
}

class BoundClock : public testing::Test {
 protected:
  void SetUp() override {
    savedCount_ = DelayCount;
    DelayCount = 0;  // one loop iteration per wait: the clock alone makes up the time
  }
  void TearDown() override {
    UnbindWaitClock();
    DelayCount = savedCount_;
  }
  std::uint32_t savedCount_ = 0;
};

TEST_F(BoundClock, EveryWaitHoldsOnTheBoundClockAndBoardTimeStaysInUnits) {
  SteppingClock clock(1000);
  WaitClockBinding binding(clock);
  const std::uint64_t boardTime = BoardTime();
  const std::uint64_t start = clock.now;

  WaitUnits(3);
  EXPECT_GE(clock.lastRead - start, 15'000u);
  EXPECT_EQ(BoardTime() - boardTime, 3u);

  const std::uint64_t pulseStart = clock.now;
  RunWait(PrepareWait(20));
  EXPECT_GE(clock.lastRead - pulseStart, 100'000u) << "the prepared pulse wait";
  EXPECT_EQ(BoardTime() - boardTime, 23u);
}

TEST_F(BoundClock, UnboundWaitsReadNoClock) {
  SteppingClock clock(1000);
  {
    WaitClockBinding binding(clock);
    WaitUnits(1);
  }
  const int reads = clock.reads;
  WaitUnits(5);
  EXPECT_EQ(clock.reads, reads);
  EXPECT_EQ(BoundWaitClock(), nullptr);
}

}  // namespace
}  // namespace zelkor

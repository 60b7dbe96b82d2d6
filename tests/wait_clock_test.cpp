#include "link/wait_clock.h"

#include <gtest/gtest.h>

#include "link/delay_unit.h"
#include "support/stepping_clock.h"

namespace zelkor {
namespace {

using testing::SteppingClock;

// A clock that moves by its step per read, and once by a jump: a preemption in mid-wait.
class JumpingClock final : public WaitClock {
 public:
  JumpingClock(std::uint64_t step, int jumpAtRead, std::uint64_t jump)
      : step_(step), jumpAtRead_(jumpAtRead), jump_(jump) {}
  std::uint64_t Nanoseconds() override {
    if (++reads == jumpAtRead_) now += jump_;
    const std::uint64_t shown = now;
    now += step_;
    return shown;
  }
  std::uint64_t now = 0;
  int reads = 0;

 private:
  std::uint64_t step_;
  int jumpAtRead_;
  std::uint64_t jump_;
};

TEST(HoldFrom, EndsAtTheFirstReadingPastTheDeadlineSoAnInterruptionBeforeItIsAbsorbed) {
  struct Case {
    std::uint32_t units;
    int jumpAtRead;  // 0: no jump
    std::uint64_t jumpNs;
    std::uint64_t endsAtNs;  // the reading that ended the wait
  };
  for (const Case c :
       {Case{20, 0, 0, 100'000}, Case{20, 3, 60'000, 100'000}, Case{20, 3, 99'800, 100'000},
        Case{20, 3, 150'000, 150'200}, Case{1, 0, 0, 5'000}, Case{400, 10, 1'000'000, 2'000'000}}) {
    SCOPED_TRACE(::testing::Message() << c.units << " units, jump " << c.jumpNs << " ns");
    JumpingClock clock(100, c.jumpAtRead, c.jumpNs);
    const std::uint64_t start = clock.Nanoseconds();
    HoldFrom(clock, start, c.units);
    EXPECT_EQ(clock.now - 100 - start, c.endsAtNs);
  }
}

class BoundClock : public ::testing::Test {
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

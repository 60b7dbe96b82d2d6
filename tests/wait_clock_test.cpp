/*
 * Checks that a wait held on a WaitClock ends at the first reading at or past its deadline, even
 * when the clock jumps forward mid-wait. It also checks that a BoardLink holds its waits on the
 * clock it was given, while the board clock it tells keeps counting units either way. JumpingClock
 * scripts the readings seen by HoldFrom. The LinkClock fixture zeroes the global DelayCount for
 * each test and restores it afterwards, so only the clock's readings make up the time.
 */
#include "timing/wait_clock.h"

#include <gtest/gtest.h>

#include "line_protocol/board_link.h"
#include "sim/board_clock.h"
#include "support/stepping_clock.h"
#include "timing/delay_unit.h"

namespace zelkor {
namespace {

using testing::SteppingClock;

// A clock that moves by its step per read, and once by a jump: a preemption in mid-wait.
class JumpingClock final : public WaitClock {
 public:
  JumpingClock(std::uint64_t step, int jumpAtRead, std::uint64_t jump)
      : step_(step), jumpAtRead_(jumpAtRead), jump_(jump) {}
  std::uint64_t Nanoseconds() override {
    // Pre-increment makes reads count from 1, so a jumpAtRead of 0 never matches and the clock
    // never jumps.
    if (++reads == jumpAtRead_) now += jump_;
    const std::uint64_t shown = now;
    // The step is added after the reading is taken, so now always runs one step ahead of the last
    // value returned.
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
    // Subtracting the step undoes that lead. For example, 20 units with a 150,000 ns jump at read
    // 3 shows 150,200, already past the 100,000 ns deadline, so that reading ends the wait.
    EXPECT_EQ(clock.now - 100 - start, c.endsAtNs);
  }
}

class LinkClock : public ::testing::Test {
 protected:
  void SetUp() override {
    savedCount_ = DelayCount;
    DelayCount = 0;  // one loop iteration per wait: the clock alone makes up the time
    link_.TellWaitsTo(&board_);
  }
  void TearDown() override { DelayCount = savedCount_; }
  std::uint32_t savedCount_ = 0;
  // Declared before link_ so that it is constructed first, since members are initialised in
  // declaration order.
  FloatingPort nothing_;
  BoardLink link_{nothing_};
  sim::CountedBoardClock board_;
};

TEST_F(LinkClock, EveryWaitHoldsOnTheLinksClockAndBoardTimeStaysInUnits) {
  SteppingClock clock(1000);
  link_.HoldWaitsTo(&clock);
  const std::uint64_t start = clock.now;

  link_.WaitUnits(3);
  EXPECT_GE(clock.lastRead - start, 15'000u);
  EXPECT_EQ(board_.Units(), 3u);

  const std::uint64_t pulseStart = clock.now;
  link_.RunWait(PrepareWait(20));
  EXPECT_GE(clock.lastRead - pulseStart, 100'000u) << "the prepared pulse wait";
  EXPECT_EQ(board_.Units(), 23u);
}

TEST_F(LinkClock, WaitsOfALinkWithoutAClockReadNone) {
  SteppingClock clock(1000);
  link_.HoldWaitsTo(&clock);
  link_.WaitUnits(1);
  link_.HoldWaitsTo(nullptr);
  const int reads = clock.reads;
  link_.WaitUnits(5);
  EXPECT_EQ(clock.reads, reads);
  EXPECT_EQ(board_.Units(), 6u);
  // Another link's clock is not this one's.
  FloatingPort nothing;
  BoardLink other(nothing);
  other.HoldWaitsTo(&clock);
  link_.WaitUnits(2);
  EXPECT_EQ(clock.reads, reads);
}

}  // namespace
}  // namespace zelkor

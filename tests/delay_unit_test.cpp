/*
 * Tests the delay unit: DelayCountFor turns a measured loop time into a count, CalibrateDelay
 * measures it through a RecordingTiming that logs each call in order, and PrepareWait and
 * BoardLink::WaitUnits use the global DelayCount that these tests set beforehand.
 */
#include "timing/delay_unit.h"

#include <gtest/gtest.h>

#include <vector>

#include "line_protocol/board_link.h"
#include "sim/board_clock.h"
#include "support/recording_timing.h"

namespace zelkor {
namespace {

TEST(CalibrateDelay, DelayCountFromElapsedTime) {
  struct Case {
    std::uint32_t elapsedMs;
    std::uint32_t delayCount;
  };
  // 0 ms would divide by zero: it counts as 1 ms. 500000 ms is the slowest a loop may be.
  for (const Case c : {Case{100, 5000}, Case{37, 13513}, Case{40, 12500}, Case{1000, 500},
                       Case{500000, 1}, Case{0, 500000}, Case{600000, 1}}) {
    // The count is 500000 divided by the milliseconds, truncated and at least 1: 37 ms gives
    // 13513, 0 ms counts as 1 ms and gives 500000, and 600000 ms gives 0, which is raised to 1.
    EXPECT_EQ(DelayCountFor(c.elapsedMs), c.delayCount) << c.elapsedMs << " ms";
  }
}

TEST(CalibrateDelay, RaisesMeasuresAndRestoresInOrder) {
  testing::RecordingTiming timing;
  // Started close to the wrap, so that the 32-bit difference is exercised.
  timing.firstTick = 0xFFFFFFF0u;
  timing.tickStep = 37;
  timing.threadPriority = 2;
  DelayCount = 0;
  // Priority goes up to 15 and class 256 before the two ticks and back to class 32 and the
  // recorded thread priority 2 after. The ticks are 37 apart across the wrap: 0xFFFFFFF0 + 37
  // wraps to 0x15, and 0x15 - 0xFFFFFFF0 in 32 bits is 37 ms, so 13513.
  CalibrateDelay(timing);
  EXPECT_EQ(DelayCount, 13513u);
  const std::vector<std::string> expected{"sleep:200", "get-class", "get-thread", "thread:15",
                                          "class:256", "sleep:200", "tick",       "tick",
                                          "class:32",  "thread:2"};
  EXPECT_EQ(timing.calls, expected);
}

TEST(WaitUnits, TellsTheBoardItsUnitsWhateverTheDelayCount) {
  DelayCount = 3;
  FloatingPort nothing;
  BoardLink link(nothing);
  sim::CountedBoardClock board;
  link.TellWaitsTo(&board);
  link.WaitUnits(1990);
  link.WaitUnits(1);
  // The board counts the units asked for, 1990 + 1, not loop iterations, so a DelayCount of 3
  // changes nothing.
  EXPECT_EQ(board.Units(), 1991u);
}

TEST(WaitUnits, CountIsTheLow32BitsOfTheProductAndNeverZero) {
  DelayCount = 5000;
  // 5000 * 1990 = 9950000, and 0x10000 * 0x10001 = 2^32 + 0x10000, which keeps 0x10000.
  EXPECT_EQ(PrepareWait(1990).iterations, 9'950'000u);
  DelayCount = 0x10000;
  EXPECT_EQ(PrepareWait(0x10000).iterations, 1u) << "2^32 wraps to 0, which counts one";
  EXPECT_EQ(PrepareWait(0x10001).iterations, 0x10000u);
  DelayCount = 1;
  EXPECT_EQ(PrepareWait(0).iterations, 1u);
}

}  // namespace
}  // namespace zelkor

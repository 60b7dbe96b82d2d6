// The sequences that must happen step by step, as the exact list of what reaches the port
// and the operating system: the safe state, the power-down with and without the latch load,
// the power-up for reading, the window's start-up and its closing. A step moved, a supply
// code written wrongly or a step left out changes the list.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/model/zelkor_logic.h"
#include "line_protocol/line_protocol.h"
#include "operations/operation_frame.h"
#include "port_access/port_registers.h"
#include "sim/board_clock.h"
#include "support/recording_feedback.h"
#include "support/recording_timing.h"
#include "timing/delay_unit.h"

namespace zelkor::testing {
namespace {

// The least a board must do to be found at 0x378 and to pass every latch check: its counter
// feedback (S3) changes at each counter clock, and its read-back always gives 0x00. Every
// access is noted as "W 378 23", "R 379", with " wait N" when the access was followed by a
// wait of other than one unit.
class MinimalBoard final : public Port {
 public:
  // Its time is what the link told it of the waits.
  MinimalBoard(std::vector<std::string>& journal, const BoardClock& time)
      : journal_(journal), time_(time) {}

  void Out(std::uint16_t port, std::uint8_t value) override {
    Note('W', port, value);
    if (port != 0x37A) return;
    const bool clock = value & 0x02;
    if (clockHigh_ && !clock) feedback_ = !feedback_;
    clockHigh_ = clock;
  }
  std::uint8_t In(std::uint16_t port) override {
    Note('R', port, 0);
    // S7 high reads back as 0 bits, S4 to S6 low likewise.
    return port == 0x379 ? static_cast<std::uint8_t>(0x80 | (feedback_ ? 0x08 : 0)) : 0xFF;
  }

  // The accesses since the last call, each with the wait that followed it.
  std::vector<std::string> Take() {
    Close();
    std::vector<std::string> taken;
    taken.swap(accesses_);
    times_.clear();
    return taken;
  }

 private:
  void Note(char direction, std::uint16_t port, std::uint8_t value) {
    Close();
    char text[16];
    if (direction == 'W') {
      std::snprintf(text, sizeof text, "W %03X %02X", port, value);
    } else {
      std::snprintf(text, sizeof text, "R %03X", port);
    }
    accesses_.push_back(text);
    times_.push_back(time_.Units());
    // One entry in the journal for each run of port accesses between other calls.
    if (journal_.empty() || journal_.back() != "port") journal_.push_back("port");
  }

  // Adds the wait after the last access, now that it has passed.
  void Close() {
    if (accesses_.empty() || closed_ == accesses_.size()) return;
    const std::uint64_t waited = time_.Units() - times_.back();
    if (waited != 1) accesses_.back() += " wait " + std::to_string(waited);
    closed_ = accesses_.size();
  }

  std::vector<std::string>& journal_;
  const BoardClock& time_;
  std::vector<std::string> accesses_;
  std::vector<std::uint64_t> times_;
  std::size_t closed_ = 0;
  bool clockHigh_ = false;
  bool feedback_ = false;
};

// LoadDataLatch(0) as the board sees it: eight bits of 0 on the serial line (C3 high), each
// followed by a shift clock pulse (C2 low, high), a ninth pulse, the chip outputs off, then
// the two halves of the read-back with the serial line at 0 and at 1.
// control: the control register before; outputsOff: the data register with the outputs off.
std::vector<std::string> LatchLoadOfZero(std::uint8_t control, std::uint8_t outputsOff) {
  char text[16];
  const auto write = [&](std::uint16_t port, int value) {
    std::snprintf(text, sizeof text, "W %03X %02X", port, value);
    return std::string(text);
  };
  const int serial0 = control | 0x08;
  const int clockLow = serial0 & ~0x04;
  const int clockHigh = serial0 | 0x04;
  std::vector<std::string> steps;
  for (int bit = 0; bit < 8; ++bit) {
    steps.push_back(write(0x37A, bit == 0 ? serial0 : clockHigh));
    steps.push_back(write(0x37A, clockLow));
    steps.push_back(write(0x37A, clockHigh));
  }
  steps.push_back(write(0x37A, clockLow));
  steps.push_back(write(0x37A, clockHigh));
  steps.push_back(write(0x378, outputsOff));
  steps.insert(steps.end(),
               {write(0x37A, clockHigh), "R 379", write(0x37A, clockHigh & ~0x08), "R 379"});
  return steps;
}

std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

class StepOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DelayCount = 1;
    link_.SelectBase(0x378);
    link_.TellWaitsTo(&time_);
  }

  // Shadows as a write leaves them half way: supply 6 V, programming voltage 12.75 V, chip
  // enable, A15 and A14 high, outputs off; chip-type line at the 27C256, both clocks low and
  // the serial line at 1.
  void FromAMidWriteState() {
    link_.DataShadow() = 0xDC;
    link_.ControlShadow() = 0x00;
    board_.Take();
  }

  std::vector<std::string> journal_;
  sim::CountedBoardClock time_;
  MinimalBoard board_{journal_, time_};
  BoardLink link_{board_};
  RecordingFeedback feedback_;
  Chip chipType_ = Chip::C27C512;
  LineProtocol line_{link_, feedback_, chipType_};
};

// The safe state from the mid-write shadows, for the 27C512.
std::vector<std::string> SafeStateFromMidWrite() {
  return Joined(LatchLoadOfZero(0x00, 0xD8), {
                                                 "W 37A 05",             // 27C512 line
                                                 "W 378 DA",             // output enable
                                                 "W 378 D2",             // A15 low
                                                 "W 378 D3",             // VPP 0 V
                                                 "W 378 53",             // chip enable low
                                                 "W 378 43",             // A14 low
                                                 "R 379",                // counter
                                                 "W 37A 07",             //
                                                 "W 37A 05",             //
                                                 "R 379",                //
                                                 "W 378 23 wait 20000",  // VCC 0 V
                                             });
}

TEST_F(StepOrderTest, SafeStateGoesLineByLineWithTheSupplyOffLast) {
  FromAMidWriteState();
  line_.EnterSafeState();
  EXPECT_EQ(board_.Take(), SafeStateFromMidWrite());
  EXPECT_TRUE(feedback_.events.empty());
}

TEST_F(StepOrderTest, PowerDownIsTheSafeStateWithoutTheChipTypeLine) {
  const std::vector<std::string> lines = {
      "W 378 D3",  // VPP 0 V
      "W 378 53",  // chip enable low
      "W 378 43",  // A14 low
  };
  struct Case {
    bool loadLatch;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {false, Joined(Joined({"W 378 DE",   // output enable
                             "W 378 D6"},  // A15 low
                            lines),
                     {"R 379", "W 37A 02", "W 37A 00", "R 379", "W 378 23 wait 20000"})},
      {true, Joined(Joined(Joined(LatchLoadOfZero(0x00, 0xD8), {"W 378 DA", "W 378 D2"}), lines),
                    {"R 379", "W 37A 06", "W 37A 04", "R 379", "W 378 23 wait 20000"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loadLatch ? "with the latch load" : "without the latch load");
    FromAMidWriteState();
    line_.PowerDown(c.loadLatch);
    EXPECT_EQ(board_.Take(), c.expected);
  }
  EXPECT_TRUE(feedback_.events.empty());
}

TEST_F(StepOrderTest, ReadingPowersUpWithTheSupplyFirstThenChipEnableThenTheCounter) {
  // As the board search leaves it: the safe state, but chip enable still high.
  link_.DataShadow() = 0xA3;
  link_.ControlShadow() = 0x05;
  board_.Take();
  bool lastStepChanged = false;
  OperationContext op{line_, feedback_, chipType_, lastStepChanged};

  PowerUpForReading(op);

  EXPECT_EQ(board_.Take(), (std::vector<std::string>{
                               "W 378 83 wait 20000",  // VCC 5 V
                               "W 378 03",             // chip enable low
                               "R 379",                // counter synchronised
                               "W 37A 07",
                               "W 37A 05",
                               "R 379",
                           }));
  EXPECT_EQ(feedback_.events, std::vector<std::string>{"max:16383"});
}

class WindowStepOrderTest : public StepOrderTest {
 protected:
  WindowStepOrderTest() {
    feedback_.onEvent = [this](const std::string& event) { journal_.push_back(event); };
    timing_.onCall = [this](const std::string& call) { journal_.push_back(call); };
  }

  RecordingTiming timing_;
  FileCalls files_;
  ZelkorLogic logic_{feedback_, link_, timing_, files_, "/opt/zelkor/zelkor"};
};

TEST_F(WindowStepOrderTest, StartUpCalibratesUnderTheNoticeThenRaisesPriorityThenSearches) {
  logic_.FormCreate();

  EXPECT_EQ(journal_, (std::vector<std::string>{
                          "notice:Калибровка... подождите.",
                          // the calibration, at raised priority
                          "sleep:200",
                          "get-class",
                          "get-thread",
                          "thread:15",
                          "class:256",
                          "sleep:200",
                          "tick",
                          "tick",
                          "class:32",
                          "thread:0",
                          "notice-closed",
                          "buffer:Буфер пустой (0FFh)",
                          "caption:",
                          "thread:15",   // time-critical thread
                          "class:128",   // high priority class
                          "get-thread",  // whether the raise took, else a word on stderr
                          "port",        // the board search and its safe state
                          "caption:Готов",
                      }));
  EXPECT_EQ(logic_.LastDir, "/opt/zelkor/");
  EXPECT_EQ(logic_.ChipType, Chip::C27C512);
  const auto search = board_.Take();
  ASSERT_GE(search.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(search.begin(), search.begin() + 4),
            (std::vector<std::string>{"R 379", "W 37A 02", "W 37A 00", "R 379"}));
  EXPECT_EQ(search.back(), "W 378 23 wait 20000");
}

TEST_F(WindowStepOrderTest, ClosingMakesTheBoardSafeThenLowersTheClassThenTheThread) {
  logic_.FormCreate();
  journal_.clear();
  // Left by a write that ended mid-way.
  FromAMidWriteState();

  logic_.FormClose();

  EXPECT_EQ(journal_, (std::vector<std::string>{
                          "hourglass:1",
                          "port",  // the safe state
                          "class:32",
                          "thread:0",
                          "hourglass:0",
                      }));
  EXPECT_EQ(board_.Take(), SafeStateFromMidWrite());
}

}  // namespace
}  // namespace zelkor::testing

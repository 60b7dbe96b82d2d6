/*
 * Tests LineProtocol, which drives the programmer board through the data, status and control
 * registers of a parallel port, against a simulated ProgrammerBoard attached through BoardFixture.
 * The fixture records each port access with its board time in units. Tests therefore check the
 * exact writes, their values and timing, and the board's registers, voltages, counter and chip
 * afterwards. The tests cover finding the board at one of two bases by clocking its counter,
 * loading and checking the data latch, reading a byte through the status register, and setting
 * voltages and lines. They also cover program pulses and the safe levels a port is brought to.
 * Injected board faults show what goes to feedback_ and told_.
 */
#include "line_protocol/line_protocol.h"

#include <gtest/gtest.h>

#include <random>

#include "board_fixture.h"
#include "line_protocol/port_settling.h"

namespace zelkor::testing {
namespace {

using sim::BoardFaults;
using sim::CounterFault;
using sim::ProgrammerBoard;

// Data and control register addresses at each of the two bases the search tries.
constexpr std::uint16_t kData1 = kFirstPortBase;
constexpr std::uint16_t kControl1 = kFirstPortBase + kControlOffset;
constexpr std::uint16_t kData2 = kSecondPortBase;
constexpr std::uint16_t kControl2 = kSecondPortBase + kControlOffset;

using LineProtocolTest = BoardFixture;

// Counts writes with the counter-clock bit set; writes that lower the clock are not counted, so
// the result is the number of clock pulses.
std::size_t CounterClocksOn(const std::vector<PortAccess>& writes) {
  std::size_t clocks = 0;
  for (const auto& w : writes) clocks += (w.value & kC1CounterClock) ? 1 : 0;
  return clocks;
}

// The data register always ends at 0x23. The control register follows the chip type current when
// EnterSafeState runs, 0x04 for 27C256 and 0x05 for 27C512, whatever type detection saw.
TEST_F(LineProtocolTest, SafeStateLeavesTheRegistersWhateverTheChipTypeWasBefore) {
  struct Case {
    Chip before;
    Chip now;
    std::uint8_t control;
  };
  for (const Case c :
       {Case{Chip::C27C512, Chip::C27C256, 0x04}, Case{Chip::C27C256, Chip::C27C512, 0x05},
        Case{Chip::C27C512, Chip::C27C512, 0x05}}) {
    chipType_ = c.before;
    ASSERT_TRUE(line_.DetectProgrammer());
    // Raising the supply and enabling the outputs first gives the safe state something to undo.
    line_.SetVcc(kVolts6);
    line_.SetChipOutputs(true);
    chipType_ = c.now;
    line_.EnterSafeState();
    EXPECT_EQ(WritesTo(kData1).back().value, 0x23);
    EXPECT_EQ(WritesTo(kControl1).back().value, c.control);
    EXPECT_EQ(Board().DataRegister(), 0x23);
    EXPECT_EQ(Board().ControlRegister(), c.control);
    // A port taken at start-up is brought to the very same levels.
    EXPECT_EQ(Board().DataRegister(), kSafeDataLevels);
    EXPECT_EQ(Board().ControlRegister(), SafeControlLevels(c.now));
    EXPECT_EQ(Board().SupplyVoltage(), sim::Supply::Off);
    EXPECT_EQ(Board().ProgrammingVoltage(), sim::Programming::Off);
  }
  EXPECT_TRUE(feedback_.events.empty()) << feedback_.events.front();
}

// A write killed inside its pulse leaves supply 6 V, programming voltage 12.75 V and chip
// enable low on the port; the next program's first two writes end that, at the port named,
// before any search has chosen the register numbers.
TEST_F(LineProtocolTest, SettlingAPortEndsProgrammingLevelsThereWithTwoWritesOfAUnitEach) {
  // The board always carries a 27C512, so only the chip type passed to SettlePortAt changes the
  // control value written.
  for (const Chip chip : {Chip::C27C256, Chip::C27C512}) {
    Attach(std::make_unique<ProgrammerBoard>(kSecondPortBase));
    Board().InsertChip(std::make_unique<sim::Eprom>(sim::EpromType::C27C512));
    // Writing straight to the board puts the second port at programming levels, as the assertion
    // confirms.
    Board().Out(kData2, 0x5C);
    Board().Out(kControl2, 0x04);
    ASSERT_EQ(Board().ProgrammingVoltage(), sim::Programming::Volts12_75);
    // link_ points at the first base with its own shadow values, which SettlePortAt must leave
    // alone while it writes at the base it is given.
    link_.SelectBase(kFirstPortBase);
    link_.DataShadow() = 0x11;
    link_.ControlShadow() = 0x02;
    const std::uint64_t start = BoardUnits();
    SettlePortAt(link_, kSecondPortBase, chip);
    ASSERT_EQ(Accesses().size(), 2u) << ChipName(chip);
    EXPECT_EQ(Accesses()[0].port, kData2);
    EXPECT_EQ(Accesses()[0].value, 0x23);
    EXPECT_EQ(Accesses()[1].port, kControl2);
    EXPECT_EQ(Accesses()[1].value, SafeControlLevels(chip));
    EXPECT_EQ(Accesses()[1].boardTime - Accesses()[0].boardTime, 1u) << "one unit after each";
    EXPECT_EQ(BoardUnits() - start, 2u);
    EXPECT_EQ(Board().SupplyVoltage(), sim::Supply::Off);
    EXPECT_EQ(Board().ProgrammingVoltage(), sim::Programming::Off);
    EXPECT_EQ(link_.Registers().data, kFirstPortBase)
        << "the register numbers are the search's to choose";
    EXPECT_EQ(link_.DataShadow(), 0x11);
    EXPECT_EQ(link_.ControlShadow(), 0x02);
    // Every byte still reads 0xFF, so settling programmed nothing.
    for (const std::uint8_t byte : Board().Chip()->Content()) ASSERT_EQ(byte, 0xFF);
  }
}

TEST_F(LineProtocolTest, DetectsTheBoardOnTheFirstAddressWithoutTouchingTheSecond) {
  // A fixed seed makes the two random power-on positions repeat on every run.
  std::mt19937 random(2026);
  // Power-on counter positions from the start, the middle and the end of the range 0–16383.
  for (std::uint32_t powerOn : {0u, 1u, 8191u, 16383u, static_cast<std::uint32_t>(random() % 16384),
                                static_cast<std::uint32_t>(random() % 16384)}) {
    Attach(std::make_unique<ProgrammerBoard>(kFirstPortBase, powerOn));
    EXPECT_TRUE(line_.DetectProgrammer()) << powerOn;
    EXPECT_EQ(link_.Registers().data, kFirstPortBase);
    EXPECT_EQ(link_.Registers().status, kFirstPortBase + 1);
    EXPECT_EQ(link_.Registers().control, kFirstPortBase + 2);
    // Every access has 0x03 as its high byte.
    for (const auto& a : Accesses()) EXPECT_EQ(a.port & 0xFF00, 0x0300) << FormatAccess(a);
    // The safe state's synchronisation leaves the counter just past its feedback change.
    EXPECT_EQ(Board().Counter().Position(), 0u) << powerOn;
  }
}

// The board sits at the second base and its counter starts at 5000, so the search at the first
// base runs a full cycle of 16384 clocks before it moves on.
TEST_F(LineProtocolTest, DetectsTheBoardOnTheSecondAddressAfterAFullCycleOnTheFirst) {
  Attach(std::make_unique<ProgrammerBoard>(kSecondPortBase, 5000));
  EXPECT_TRUE(line_.DetectProgrammer());
  EXPECT_EQ(link_.Registers().data, kSecondPortBase);
  EXPECT_EQ(link_.Registers().control, kSecondPortBase + 2);
  // While it searches the control register receives only the counter clock.
  const auto firstControl = WritesTo(kControl1);
  EXPECT_EQ(CounterClocksOn(firstControl), 16384u);
  for (std::size_t i = 0; i < firstControl.size(); ++i) {
    // Writes alternate between 0x02 and 0x00, raising and lowering the counter clock and nothing
    // else.
    EXPECT_EQ(firstControl[i].value, i % 2 == 0 ? 0x02 : 0x00);
  }
  // The search never writes the first base's data register.
  EXPECT_TRUE(WritesTo(kData1).empty());
  EXPECT_EQ(Board().DataRegister(), 0x23);
  EXPECT_EQ(Board().ControlRegister(), 0x05);
}

TEST_F(LineProtocolTest, FirstDataWriteAfterTheSearchKeepsBothVoltagesAtFiveVolts) {
  // The first data write is 0x00 for a 27C512 and 0x08 for a 27C256.
  for (const auto& [chip, first] :
       {std::pair{Chip::C27C512, 0x00}, std::pair{Chip::C27C256, 0x08}}) {
    Attach(std::make_unique<ProgrammerBoard>());
    chipType_ = chip;
    ASSERT_TRUE(line_.DetectProgrammer());
    const auto writes = WritesTo(kData1);
    EXPECT_EQ(writes.front().value, first);
    // Supply code 5 V through the latch check and synchronisation; 0 V only with the last write.
    for (std::size_t i = 0; i + 1 < writes.size(); ++i) {
      EXPECT_EQ(writes[i].value & (kD5VccSelect1 | kD6VccSelect2), 0) << i;
    }
    // Only the last write drops the supply, ending at the safe value 0x23.
    EXPECT_EQ(writes.back().value, 0x23);
  }
}

// The logical serial level at each rising edge of the shift clock.
std::vector<int> SerialBitsAtShiftClocks(const std::vector<PortAccess>& controlWrites) {
  std::vector<int> bits;
  bool clock = true;
  for (const auto& w : controlWrites) {
    const bool now = w.value & kC2ShiftClock;
    if (now && !clock) bits.push_back((w.value & kC3SerialLine) ? 0 : 1);
    clock = now;
  }
  return bits;
}

// 0x01 shows its 1 at the third clock and 0x10 at the eighth, so the board's bit order differs
// from the byte's. Nine bits are taken for an eight-bit value.
TEST_F(LineProtocolTest, LoadDataLatchShiftsBitsInTheBoardsOrderWithANinthClock) {
  struct Case {
    std::uint8_t value;
    std::vector<int> serial;
  };
  for (const Case& c :
       {Case{0x01, {0, 0, 1, 0, 0, 0, 0, 0, 0}}, Case{0x10, {0, 0, 0, 0, 0, 0, 0, 1, 1}},
        Case{0xA6, {1, 1, 0, 1, 0, 1, 0, 0, 0}}}) {
    Attach(std::make_unique<ProgrammerBoard>());
    // The shadow starts with the shift clock high, matching what SerialBitsAtShiftClocks assumes.
    link_.ControlShadow() = kC2ShiftClock;
    EXPECT_TRUE(line_.LoadDataLatch(c.value));
    EXPECT_EQ(SerialBitsAtShiftClocks(WritesTo(kControl1)), c.serial) << int(c.value);
  }
}

// Each of the 256 values must reach the board's bus, and no error may be reported.
TEST_F(LineProtocolTest, EveryLatchValueReadsBackThroughTheBoard) {
  for (int v = 0; v < 256; ++v) {
    ASSERT_TRUE(line_.LoadDataLatch(static_cast<std::uint8_t>(v))) << v;
    ASSERT_EQ(Board().LatchOnBus(), v);
  }
  EXPECT_TRUE(feedback_.events.empty());
}

TEST_F(LineProtocolTest, LoadDataLatchTakesThirtyOneUnits) {
  const std::uint64_t start = BoardUnits();
  ASSERT_TRUE(line_.LoadDataLatch(0x5A));
  // 31 units and 31 accesses: one unit per access.
  EXPECT_EQ(BoardUnits() - start, 31u);
  EXPECT_EQ(Accesses().size(), 31u);
}

// Answers every status read from a script; writes go nowhere.
class ScriptedStatus : public Port {
 public:
  std::vector<std::uint8_t> reads;
  void Out(std::uint16_t, std::uint8_t) override {}
  std::uint8_t In(std::uint16_t) override {
    const std::uint8_t v = reads.at(next_++);
    return v;
  }

 private:
  std::size_t next_ = 0;
};

// 0x80 in both reads gives 0x00. One more bit in a single read sets one result bit: for example
// 0x90 as the first read gives 0x10, while 0x90 as the second gives 0x04.
TEST(ReadDataByte, DecodesTheTwoStatusHalves) {
  struct Case {
    std::uint8_t first, second, expected;
  };
  for (const Case c : {Case{0x80, 0x80, 0x00}, Case{0x00, 0x00, 0x03}, Case{0xFF, 0xFF, 0xFC},
                       Case{0x78, 0x78, 0xFF}, Case{0x90, 0x80, 0x10}, Case{0xA0, 0x80, 0x08},
                       Case{0xC0, 0x80, 0x40}, Case{0x80, 0x90, 0x04}, Case{0x80, 0xA0, 0x20},
                       Case{0x80, 0xC0, 0x80}, Case{0x07, 0x8F, 0x02}}) {
    ScriptedStatus port;
    port.reads = {c.first, c.second};
    BoardLink link(port);
    // One delay count per unit, so waits stay short.
    DelayCount = 1;
    RecordingFeedback feedback;
    Chip chip = Chip::C27C512;
    LineProtocol line(link, feedback, chip);
    EXPECT_EQ(line.ReadDataByte(), c.expected) << std::hex << int(c.first) << " " << int(c.second);
    // The inverted serial line is left with its bit clear, which is logical 1.
    EXPECT_EQ(link.ControlShadow() & kC3SerialLine, 0) << "serial line left at logical 1";
  }
}

TEST_F(LineProtocolTest, UnknownVoltageLevelsStillWriteAndWait) {
  link_.DataShadow() = 0x5A;
  struct Case {
    void (LineProtocol::*set)(std::uint8_t);
    std::uint8_t level;
    std::uint64_t units;
  };
  // Level 7 for Vpp and level 3 for Vcc are not among the known levels. Each still makes one
  // write, which leaves the data at 0x5A, and then waits 1 or 20000 units.
  for (const Case c : {Case{&LineProtocol::SetVpp, 7, 1}, Case{&LineProtocol::SetVcc, 3, 20000}}) {
    const std::size_t before = Accesses().size();
    const std::uint64_t start = BoardUnits();
    (line_.*c.set)(c.level);
    ASSERT_EQ(Accesses().size(), before + 1);
    EXPECT_EQ(Accesses().back().value, 0x5A);
    EXPECT_EQ(BoardUnits() - start, c.units);
  }
}

// Bit 3 of the latch stuck high makes the check fail. The message comes first and then a repaint.
// While the message is up the supply is still at 6 V. After it, every control write keeps the
// shift clock high, and the data register ends at 0x23.
TEST_F(LineProtocolTest, FailedLatchCheckReportsRepaintsThenPowersDownWithoutLoading) {
  BoardFaults faults;
  faults.latchStuckHigh = 1u << 3;
  Attach(std::make_unique<ProgrammerBoard>(kFirstPortBase, 0, faults));
  link_.DataShadow() = 0x40;  // supply at 6 V when the check fails
  std::size_t accessesAtMessage = 0;
  // Runs while the message is shown, noting how many accesses had happened by then.
  feedback_.onMessage = [&](const std::string&) {
    accessesAtMessage = Accesses().size();
    EXPECT_EQ(Board().SupplyVoltage(), sim::Supply::Volts6) << "lines held while the box is up";
  };
  EXPECT_FALSE(line_.LoadDataLatch(0x00));
  EXPECT_EQ(feedback_.events,
            (std::vector<std::string>{"message:Ошибка программатора 595/157", "repaint"}));
  // After the box: no further shift clock, the power-down ends with the supply off.
  for (std::size_t i = accessesAtMessage; i < Accesses().size(); ++i) {
    const auto& a = Accesses()[i];
    if (a.port == kControl1) {
      EXPECT_TRUE(a.value & kC2ShiftClock) << FormatAccess(a);
    }
  }
  EXPECT_GT(Accesses().size(), accessesAtMessage);
  EXPECT_EQ(Board().DataRegister(), 0x23);
}

TEST_F(LineProtocolTest, LatchFaultsFailTheCheckOnlyForValuesTheyChange) {
  struct Case {
    bool latch;  // else the read-back selector
    int pin;
    bool high;
    std::uint8_t passes, fails;
  };
  // passes is a value the stuck pin does not change; fails is one it does.
  for (const Case c : {Case{true, 0, false, 0x00, 0x10},  // Q0 drives bus bit 4
                       Case{true, 5, true, 0x01, 0x00},   // Q5 drives bus bit 0
                       Case{false, 0, true, 0x03, 0x02},  // Y0 carries bits 1 and 0
                       Case{false, 3, false, 0x00, 0x80}}) {
    BoardFaults faults;
    std::uint8_t& stuck = c.latch ? (c.high ? faults.latchStuckHigh : faults.latchStuckLow)
                                  : (c.high ? faults.readbackStuckHigh : faults.readbackStuckLow);
    stuck = static_cast<std::uint8_t>(1u << c.pin);
    Attach(std::make_unique<ProgrammerBoard>(kFirstPortBase, 0, faults));
    // Messages from earlier cases must not count.
    told_.messages.clear();
    EXPECT_TRUE(line_.LoadDataLatch(c.passes));
    EXPECT_FALSE(line_.LoadDataLatch(c.fails));
    // Exactly one LatchFault per case, and only for the value the fault changes.
    EXPECT_EQ(told_.messages, std::vector<OperatorMessage>{{MessageKind::LatchFault}});
  }
}

// With nothing attached, the search tries both bases and reports NoBoard. The power-down that
// follows then fails its latch check, which adds LatchFault. The registers are left at the second
// base.
TEST_F(LineProtocolTest, NoBoardAtAllReportsNotFoundThenTheLatchError) {
  Attach(nullptr);
  EXPECT_FALSE(line_.DetectProgrammer());
  EXPECT_EQ(told_.messages,
            (std::vector<OperatorMessage>{{MessageKind::NoBoard}, {MessageKind::LatchFault}}));
  EXPECT_EQ(link_.Registers().data, kSecondPortBase);
  EXPECT_EQ(link_.Registers().status, kSecondPortBase + 1);
  EXPECT_EQ(link_.Registers().control, kSecondPortBase + 2);
  EXPECT_EQ(CounterClocksOn(WritesTo(kControl1)), 16384u);
  // The search, the power-down after the failed latch check inside the power-down, and the
  // outer power-down each clock a full cycle on the second address.
  EXPECT_EQ(CounterClocksOn(WritesTo(kControl2)), 3u * 16384u);
  EXPECT_EQ(WritesTo(kData2).back().value, 0x23);
}

TEST_F(LineProtocolTest, SyncCounterClocksUntilTheFeedbackChanges) {
  struct Case {
    std::uint32_t powerOn;
    CounterFault fault;
    bool found;
    std::size_t clocks;
  };
  // A power-on position of 16383 needs one clock, 0 needs a full 16384, and 100 needs 16384 - 100
  // = 16284. A stuck feedback line gives up after one full cycle and returns false.
  for (const Case c :
       {Case{16383, CounterFault::None, true, 1}, Case{0, CounterFault::None, true, 16384},
        Case{100, CounterFault::None, true, 16284},
        Case{16383, CounterFault::FeedbackStuck, false, 16384}}) {
    BoardFaults faults;
    faults.counter = c.fault;
    Attach(std::make_unique<ProgrammerBoard>(kFirstPortBase, c.powerOn, faults));
    EXPECT_EQ(line_.SyncCounter(), c.found);
    EXPECT_EQ(CounterClocksOn(WritesTo(kControl1)), c.clocks) << c.powerOn;
    EXPECT_EQ(Board().Counter().Clocks(), c.clocks);
  }
}

TEST_F(LineProtocolTest, ProgramPulseHoldsChipEnableLowForItsWidthAlone) {
  DelayCount = 7;  // board time is counted in units whatever the count per unit is
  auto chip = std::make_unique<sim::Eprom>(sim::EpromType::C27C512);
  Board().InsertChip(std::move(chip));
  ASSERT_TRUE(line_.DetectProgrammer());
  line_.SetVcc(kVolts6);
  ASSERT_TRUE(line_.LoadDataLatch(0x3C));
  const std::size_t start = Accesses().size();
  const std::uint64_t startTime = BoardUnits();
  // Seven writes take 6 units plus the pulse width. pulse[2] drops chip enable, and pulse[3]
  // raises it one width later.
  line_.ProgramPulse(kRapidPulseUnits);
  EXPECT_EQ(BoardUnits() - startTime, 6u + kRapidPulseUnits);
  const std::vector<PortAccess> pulse(Accesses().begin() + static_cast<long>(start),
                                      Accesses().end());
  ASSERT_EQ(pulse.size(), 7u);
  EXPECT_EQ(pulse[1].value & 0xE5, 0xC4) << "CE high, 6 V, 12.75 V in one write";
  EXPECT_EQ(pulse[2].value & kD7ChipEnable, 0);
  EXPECT_EQ(pulse[3].boardTime - pulse[2].boardTime, kRapidPulseUnits);
  const auto pulses = Board().Chip()->Pulses();
  ASSERT_EQ(pulses.size(), 1u);
  EXPECT_EQ(pulses[0].widthUnits, kRapidPulseUnits);
  EXPECT_EQ(pulses[0].data, 0x3C);
  EXPECT_EQ(pulses[0].vcc, 6.0);
  EXPECT_EQ(pulses[0].vpp, sim::kProgrammingVolts);
  // The byte at the pulsed address now holds the latch value.
  EXPECT_EQ(Board().Chip()->Content()[pulses[0].address], 0x3C);
}

// Bit 1 of the read-back stuck high fails the latch check inside the safe state. Detection still
// succeeds, and the registers still end at their safe values.
TEST_F(LineProtocolTest, FailedLatchCheckInsideTheSafeStateStillEndsSafeAndFound) {
  BoardFaults faults;
  faults.readbackStuckHigh = 1u << 1;
  Attach(std::make_unique<ProgrammerBoard>(kFirstPortBase, 0, faults));
  EXPECT_TRUE(line_.DetectProgrammer());
  EXPECT_EQ(feedback_.events,
            (std::vector<std::string>{"message:Ошибка программатора 595/157", "repaint"}));
  EXPECT_EQ(Board().DataRegister(), 0x23);
  EXPECT_EQ(Board().ControlRegister(), 0x05);
}

TEST_F(LineProtocolTest, SimpleOperationsChangeOnlyTheirBits) {
  struct Case {
    void (*apply)(LineProtocol&);
    std::uint8_t before, after;
  };
  // Each case sets only its own bits in the shadow: for example SetVcc(kVolts0) turns 0x40 into
  // 0x20, and SetVpp(kVolts5) turns 0xFD into 0xF8.
  const Case cases[] = {
      {[](LineProtocol& l) { l.SetVcc(kVolts0); }, 0x40, 0x20},
      {[](LineProtocol& l) { l.SetVcc(kVolts6); }, 0x20, 0x40},
      {[](LineProtocol& l) { l.SetVpp(kVolts0); }, 0x04, 0x01},
      {[](LineProtocol& l) { l.SetVpp(kVolts12); }, 0x01, 0x04},
      {[](LineProtocol& l) { l.SetVpp(kVolts5); }, 0xFD, 0xF8},
      {[](LineProtocol& l) { l.SetOeDrive(true); }, 0x00, 0x02},
      {[](LineProtocol& l) { l.SetA15(true); }, 0x00, 0x08},
      {[](LineProtocol& l) { l.SetA14(false); }, 0xFF, 0xEF},
      {[](LineProtocol& l) { l.SetCeLine(true); }, 0x00, 0x80},
      {[](LineProtocol& l) { l.SetChipOutputs(true); }, 0x04, 0x03},
      {[](LineProtocol& l) { l.SetChipOutputs(false); }, 0xFF, 0xF8},
  };
  for (const Case& c : cases) {
    link_.DataShadow() = c.before;
    c.apply(line_);
    EXPECT_EQ(link_.DataShadow(), c.after) << std::hex << int(c.before);
    // Each change is written to the port as well as kept in the shadow.
    EXPECT_EQ(Accesses().back().value, c.after);
  }
  // SetChipOutputs depends on the chip type. For a 27C256, false sets 0x08 and true sets 0x02,
  // while for a 27C512 true turns 0x04 into 0x03.
  chipType_ = Chip::C27C256;
  link_.DataShadow() = 0x00;
  line_.SetChipOutputs(false);
  EXPECT_EQ(link_.DataShadow(), 0x08);
  line_.SetChipOutputs(true);
  EXPECT_EQ(link_.DataShadow(), 0x02);
}

}  // namespace
}  // namespace zelkor::testing

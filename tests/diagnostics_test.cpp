/*
 * Checks the diagnostics operation against a simulated programmer board, both whole and with
 * faults injected. The fixture's event hook takes a snapshot at each feedback event: the latch and
 * counter clock counts and the number of port accesses so far. A test then measures the board work
 * between two events by subtracting their snapshots. Run attaches a new board and runs the
 * diagnostics through an OperationContext bound to the fixture's line, told log, chip type and
 * step flag. The tests then compare the message, status, gauge and hourglass sequences with the
 * board's final state.
 */
#include "operations/diagnostics.h"

#include <gtest/gtest.h>

#include <map>

#include "board_fixture.h"

namespace zelkor::testing {
namespace {

using sim::ProgrammerBoard;
using sim::Programming;
using sim::Supply;

class DiagnosticsTest : public BoardFixture {
 protected:
  // Marks are keyed by the event text, and operator[] overwrites, so a text seen twice keeps only
  // its later snapshot; a search message repeated by the closing, for instance, marks the
  // closing's moment.
  void SetUp() override {
    BoardFixture::SetUp();
    feedback_.onEvent = [this](const std::string& event) {
      marks_[event] = {Board().Latch().Clocks(), Board().Counter().Clocks(), Accesses().size()};
    };
  }

  // A new board is attached at kFirstPortBase on every call, and events are cleared so Of() sees
  // only this run; marks_ is not cleared, so entries from an earlier run stay until the same text
  // comes again.
  void Run(sim::BoardFaults faults = {}) {
    Attach(std::make_unique<ProgrammerBoard>(kFirstPortBase, 99, faults));
    feedback_.events.clear();
    RunDiagnostics(op_);
  }

  // Converts latch clocks to loads at nine clocks each, so 2550 loads are 22950 clocks; at()
  // throws if either event never happened in the run.
  std::uint64_t LatchLoadsBetween(const std::string& from, const std::string& to) const {
    return (marks_.at(to).latchClocks - marks_.at(from).latchClocks) / 9;
  }

  // One snapshot, taken when an event is seen, of the counts that the tests subtract.
  struct Mark {
    std::uint64_t latchClocks;
    std::uint64_t counterClocks;
    std::size_t accesses;
  };
  std::map<std::string, Mark> marks_;
  bool lastStepChanged_ = false;
  // op_ comes after lastStepChanged_ in declaration order, so the flag exists when op_ binds to
  // it; line_, told_ and chipType_ come from BoardFixture.
  OperationContext op_{line_, told_, chipType_, lastStepChanged_};
};

// The six level texts in the order the voltage check shows them: the three VCC levels, then the
// three VPP levels.
const std::vector<std::string> kVoltageTexts{
    "Напряжение питания VCC= 0 Вольт",           "Напряжение питания VCC = 5 Вольт",
    "Напряжение питания VCC = 6 Вольт",          "Напряжение программирования VPP = 0 Вольт",
    "Напряжение программирования VPP = 5 Вольт", "Напряжение программирования VPP = 12.75 Вольт",
};
const std::string kWarning =
    "Перед началом проверки убедитесь, что в панель программатора ничего не установлено!";
const std::string kDelayMessage =
    "Тест формирования задержки.\n\rПроверьте частоту сигнала на выводе VPP (22 pin).\n\r"
    "Она должна быть равна 50 Гц. (меандр, 5Vpp)\n\rТест длится 10 секунд.";

TEST_F(DiagnosticsTest, AGoodBoardRunsAllFourTestsInOrder) {
  std::vector<std::pair<Supply, Programming>> levels;
  // Records what the board is actually driving at the moment each message opens, independent of
  // what the text says.
  feedback_.onMessage = [&](const std::string&) {
    levels.emplace_back(Board().SupplyVoltage(), Board().ProgrammingVoltage());
  };
  Run();

  std::vector<std::string> messages{kWarning};
  messages.insert(messages.end(), kVoltageTexts.begin(), kVoltageTexts.end());
  messages.push_back(kDelayMessage);
  messages.push_back("Тест завершен!");
  EXPECT_EQ(feedback_.Of("message"), messages);
  // Each level is told as its rail and its volts.
  EXPECT_EQ(told_.messages, (std::vector<OperatorMessage>{{MessageKind::EmptySocketWarning},
                                                          VoltageMessage(SupplyRail::Vcc, kVolts0),
                                                          VoltageMessage(SupplyRail::Vcc, kVolts5),
                                                          VoltageMessage(SupplyRail::Vcc, kVolts6),
                                                          VoltageMessage(SupplyRail::Vpp, kVolts0),
                                                          VoltageMessage(SupplyRail::Vpp, kVolts5),
                                                          VoltageMessage(SupplyRail::Vpp, kVolts12),
                                                          {MessageKind::DelayTest},
                                                          {MessageKind::DelayTestDone}}));
  EXPECT_EQ(told_.statuses, (std::vector<StatusReport>{{StatusKind::Initialising},
                                                       {StatusKind::CounterTest},
                                                       {StatusKind::LatchTest},
                                                       {StatusKind::VoltageCheck},
                                                       {StatusKind::DelayTest}}));
  EXPECT_EQ(
      feedback_.Of("status"),
      (std::vector<std::string>{"Инициализация...", "Тест счетчиков...", "Тест ввода-вывода...",
                                "Проверка напряжений", "Проверка формирования задержки", "Готов"}));
  // The gauge maximum is set twice, first to 9 and then to 6 for the six voltage levels.
  EXPECT_EQ(feedback_.Of("max"), (std::vector<std::string>{"9", "6"}));
  // Read as groups: 0 to 9, a reset to 0, 0 to 9 again, then 0 to 6 under the maximum of 6, and
  // two final resets.
  EXPECT_EQ(feedback_.Of("gauge"),
            (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
                                      "0", "0", "1", "2", "3", "4", "5", "6", "7", "8",
                                      "9", "0", "1", "2", "3", "4", "5", "6", "0", "0"}));
  // The window is disabled without the hourglass, which shows for the delay test alone.
  EXPECT_EQ(feedback_.events.front(), "enabled:0");
  EXPECT_EQ(feedback_.Of("hourglass"), (std::vector<std::string>{"1", "0"}));

  const Mark& counter = marks_.at("status:Тест счетчиков...");
  const Mark& latch = marks_.at("status:Тест ввода-вывода...");
  // The counter test runs ten passes of 16384 counter clocks before the latch test's status
  // appears.
  EXPECT_EQ(latch.counterClocks - counter.counterClocks, 10u * 16384);
  // The latch test makes 2550 latch loads before the voltage check starts.
  EXPECT_EQ(LatchLoadsBetween("status:Тест ввода-вывода...", "status:Проверка напряжений"), 2550u);

  // What the board shows while each message is open: the warning, the six levels, then the
  // delay test's two messages.
  using L = std::pair<Supply, Programming>;
  EXPECT_EQ(levels, (std::vector<L>{
                        {Supply::Off, Programming::Off},
                        {Supply::Off, Programming::Volts5},
                        {Supply::Volts5, Programming::Volts5},
                        {Supply::Volts6, Programming::Volts5},
                        {Supply::Volts6, Programming::Off},
                        {Supply::Volts6, Programming::Volts5},
                        {Supply::Volts6, Programming::Volts12_75},
                        {Supply::Off, Programming::Off},
                        {Supply::Off, Programming::Volts5},
                    }));

  // 500 periods: the programming voltage alternates 0 V, 5 V, each half 1991 units long.
  const std::size_t from = marks_.at("message:" + kDelayMessage).accesses;
  // The accesses made between opening the delay message and the closing message are exactly the
  // delay test's port writes.
  const std::size_t to = marks_.at("message:Тест завершен!").accesses;
  // 500 periods of two halves each give 1000 accesses.
  ASSERT_EQ(to - from, 1000u);
  const auto& accesses = Accesses();
  for (std::size_t i = from; i < to; ++i) {
    const PortAccess& a = accesses[i];
    ASSERT_EQ(a.port, kFirstPortBase);
    // Even-numbered accesses set VPP select 1 with select 2 clear; odd-numbered ones clear both
    // bits. The offset is printed if an access fails.
    ASSERT_EQ(a.value & (kD0VppSelect1 | kD2VppSelect2), (i - from) % 2 == 0 ? kD0VppSelect1 : 0)
        << i - from;
    if (i > from) {
      // Each access follows the previous one by the same board-time step, starting from the second
      // access.
      ASSERT_EQ(a.boardTime - accesses[i - 1].boardTime, 1991u);
    }
  }
  // Checked after the closing search has run, as in the fault and termination tests.
  EXPECT_EQ(Board().DataRegister(), 0x23) << "searched again, and left safe";
}

// The start search and the closing search each fail with the same two messages, so the pair
// appears twice and only the initialising and ready statuses appear.
TEST_F(DiagnosticsTest, WithoutABoardTheSearchFailsTwiceAndNoTestRuns) {
  sim::BoardFaults absent;
  absent.absent = true;
  Run(absent);
  EXPECT_EQ(feedback_.Of("message"),
            (std::vector<std::string>{"Программатор не найден.", "Ошибка программатора 595/157",
                                      "Программатор не найден.", "Ошибка программатора 595/157"}));
  EXPECT_EQ(feedback_.Of("status"), (std::vector<std::string>{"Инициализация...", "Готов"}));
  EXPECT_EQ(feedback_.events.back(), "repaint") << "the search's own failure repaint comes last";
}

TEST_F(DiagnosticsTest, ACounterThatChangesAtTheWrongStepFailsAfterTheFirstPass) {
  sim::BoardFaults faults;
  faults.counter = sim::CounterFault::ShortCycle;
  // ShortCycle makes the counter change at the wrong step, so the fault appears at the end of the
  // first pass.
  Run(faults);
  EXPECT_EQ(feedback_.Of("message"), (std::vector<std::string>{kWarning, "Ошибка счета."}));
  const Mark& start = marks_.at("status:Тест счетчиков...");
  const Mark& error = marks_.at("message:Ошибка счета.");
  // Exactly one pass of 16384 counter clocks runs before the error.
  EXPECT_EQ(error.counterClocks - start.counterClocks, 16384u);
  // Only the single powering-down load happens between the error and the ready status.
  EXPECT_EQ(LatchLoadsBetween("message:Ошибка счета.", "status:Готов"), 1u)
      << "powered down with the latch load";
  EXPECT_EQ(feedback_.Of("status"),
            (std::vector<std::string>{"Инициализация...", "Тест счетчиков...", "Готов"}));
  // The gauge is reset once and never advances.
  EXPECT_EQ(feedback_.Of("gauge"), (std::vector<std::string>{"0"}));
  // The closing search clocks the counter again after the error.
  EXPECT_GT(Board().Counter().Clocks(), error.counterClocks + 16384u) << "searched again";
  EXPECT_EQ(Board().DataRegister(), 0x23);
}

TEST_F(DiagnosticsTest, AStuckLatchBitStopsTheLatchTestAtTheFirstValueThatShowsIt) {
  // Q0 drives bus bit 4: 0x10 is the first value it spoils.
  sim::BoardFaults faults;
  // Bit 0 of the latch is held low. Loads run from 0x00 through 0x10, seventeen in all (0x11),
  // before the error.
  faults.latchStuckLow = 1u << 0;
  Run(faults);
  EXPECT_EQ(feedback_.Of("message"),
            (std::vector<std::string>{kWarning, "Ошибка программатора 595/157"}));
  EXPECT_EQ(
      LatchLoadsBetween("status:Тест ввода-вывода...", "message:Ошибка программатора 595/157"),
      0x11u);
  EXPECT_EQ(feedback_.Of("status").back(), "Готов");
  // The four statuses are initialising, counter test, latch test and ready.
  EXPECT_EQ(feedback_.Of("status").size(), 4u) << "no voltage check";
}

TEST_F(DiagnosticsTest, ALatchFaultThatOnlyShowsWithFFGoesUnnoticed) {
  sim::BoardFaults faults;
  faults.latchSagsAtFF = true;
  Run(faults);
  EXPECT_EQ(feedback_.Of("message").back(), "Тест завершен!");
  // Nine messages: the warning, the six levels, the delay message and the completion message; the
  // run passes with no error.
  EXPECT_EQ(feedback_.Of("message").size(), 9u);
  feedback_.events.clear();
  // A direct load of 0xFF after the run fails on this board, so none of the run's latch loads
  // wrote 0xFF.
  EXPECT_FALSE(line_.LoadDataLatch(0xFF)) << "yet the latch cannot hold FF";
}

TEST_F(DiagnosticsTest, ATerminationRequestEndsTheRunningTestAndTheClosingRunsOnce) {
  struct Case {
    std::string trigger;
    std::size_t messages;  // shown in all
  };
  // A request at the counter or latch status leaves only the warning shown. At the third level
  // text, the warning and three levels make 4. At the delay message, the warning, six levels and
  // the delay text make 8.
  for (const Case& c :
       {Case{"status:Тест счетчиков...", 1}, Case{"status:Тест ввода-вывода...", 1},
        Case{"message:" + kVoltageTexts[2], 4}, Case{"message:" + kDelayMessage, 8}}) {
    SCOPED_TRACE(c.trigger);
    std::size_t accessesAtRequest = 0;
    // Replacing the hook stops marks_ from being updated; the request is raised from inside the
    // feedback call, while the test is still running.
    feedback_.onEvent = [&](const std::string& event) {
      if (event == c.trigger) {
        accessesAtRequest = Accesses().size();
        RequestTermination();
      }
    };
    Run();
    // Cleared before the next case and before the comparison search below, which must run without
    // the request.
    ClearTerminationRequest();
    const std::size_t afterRequest = Accesses().size() - accessesAtRequest;
    EXPECT_EQ(feedback_.Of("message").size(), c.messages);
    // The closing runs once, so the ready status appears once whatever the trigger.
    EXPECT_EQ(std::count(feedback_.events.begin(), feedback_.events.end(), "status:Готов"), 1);
    const auto hourglass = feedback_.Of("hourglass");
    // The hourglass is either never shown, or shown once and hidden again.
    EXPECT_TRUE(hourglass.empty() || hourglass == (std::vector<std::string>{"1", "0"}));
    // Little more than the closing's own search follows the request.
    feedback_.events.clear();
    const std::size_t beforeSearch = Accesses().size();
    line_.DetectProgrammer();
    // The board accesses after the request must number fewer than one standalone search plus 200.
    EXPECT_LT(afterRequest, Accesses().size() - beforeSearch + 200);
    EXPECT_EQ(Board().DataRegister(), 0x23);
    EXPECT_EQ(Board().SupplyVoltage(), Supply::Off);
  }
}

}  // namespace
}  // namespace zelkor::testing

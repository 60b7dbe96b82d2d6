/*
 * Checks the blank check and the chip read against a simulated board, from the operator's texts
 * down to the port writes. Each test attaches a board or none, inserts a 27C512 or 27C256 with
 * chosen content, and runs BlankCheck or ReadChip through op_, which shares the fixture's line
 * protocol, told_ and chipType_. feedback_ then holds the statuses, messages, gauge positions and
 * buffer status in order, and the recorded accesses show the closing voltage writes. A board with
 * a counter fault and a missing board show that the error paths leave the buffer as it was and
 * still switch the voltages off.
 */
#include "operations/blank_check_read.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/model/window_texts.h"
#include "app/shared/operator_texts.h"
#include "board_fixture.h"

namespace zelkor::testing {
namespace {

using sim::Eprom;
using sim::EpromType;
using sim::ProgrammerBoard;

class BlankCheckReadTest : public BoardFixture {
 protected:
  // An empty content builds the chip from its type alone, which the blank-check tests expect to
  // read as blank; chipType_ is set first because op_ reads it through a reference.
  void Insert(Chip chip, std::vector<std::uint8_t> content = {}) {
    chipType_ = chip;
    const EpromType type = Is27C512(chip) ? EpromType::C27C512 : EpromType::C27C256;
    Board().InsertChip(content.empty() ? std::make_unique<Eprom>(type)
                                       : std::make_unique<Eprom>(type, std::move(content)));
  }

  // A pattern that no wrong address or bit order reproduces.
  static std::vector<std::uint8_t> Pattern(Chip chip) {
    // Bytes at a and a + 256 differ by 13 modulo 256. For example a = 0 gives 1, a = 1 gives 8,
    // and a = 256 gives 1806 mod 256 = 14.
    std::vector<std::uint8_t> bytes(ChipSize(chip));
    for (std::uint32_t a = 0; a < bytes.size(); ++a) {
      bytes[a] = static_cast<std::uint8_t>(a * 7 + (a >> 8) * 13 + 1);
    }
    return bytes;
  }

  // The last two data register writes: programming voltage, then supply, off.
  void ExpectVoltagesSwitchedOff(std::uint16_t dataPort) {
    // ASSERT_GE here ends only this helper, not the test that calls it.
    const auto writes = WritesTo(dataPort);
    ASSERT_GE(writes.size(), 2u);
    const std::uint8_t vppOff = writes[writes.size() - 2].value;
    const std::uint8_t vccOff = writes.back().value;
    // VppSelect1 must be set and VppSelect2 clear. The same holds for the two supply bits below.
    EXPECT_EQ(vppOff & (kD0VppSelect1 | kD2VppSelect2), kD0VppSelect1);
    EXPECT_EQ(vccOff & (kD5VccSelect1 | kD6VccSelect2), kD5VccSelect1);
  }

  bool lastStepChanged_ = false;
  // op_ keeps references to the fields above, so lastStepChanged_ has to be declared before it.
  OperationContext op_{line_, told_, chipType_, lastStepChanged_};
  ImageBytes buffer_{};
};

// One status every 256 scan steps. For example, i = 1 with 4 bytes a step names address 0x0400.
std::vector<std::string> Statuses(const std::string& prefix, int stepBytes, int count) {
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i)
    texts.push_back(prefix + ProgressAddress(ScanAddress(i * 256, stepBytes)));
  return texts;
}

// The gauge moves every 256 steps, from 0 to 16128 (64 positions), then stands at the last step,
// 16383, and goes back to 0: 66 entries in all.
std::vector<std::string> ScanGauge() {
  std::vector<std::string> positions;
  for (int i = 0; i < 16384; i += 256) positions.push_back(std::to_string(i));
  positions.push_back("16383");
  positions.push_back("0");
  return positions;
}

// The address is the step times the bytes a step handles, kept within 16 bits. For example, 16383
// × 4 = 65532 = 0xFFFC, and 16384 × 4 = 65536 wraps to 0.
TEST(ScanAddress, CountsBytesHandled) {
  EXPECT_EQ(ScanAddress(0, 4), 0x0000);
  EXPECT_EQ(ScanAddress(256, 4), 0x0400);
  EXPECT_EQ(ScanAddress(16128, 4), 0xFC00);
  EXPECT_EQ(ScanAddress(16383, 4), 0xFFFC);
  EXPECT_EQ(ScanAddress(16383, 2), 0x7FFE);
  EXPECT_EQ(ScanAddress(16384, 4), 0x0000);  // within the buffer's 64 KiB
}

TEST_F(BlankCheckReadTest, BlankChipPassesInBothModesWithItsOwnTexts) {
  struct Case {
    Chip chip;
    BlankCheckMode mode;
    std::string last;
  };
  for (const Case& c : {Case{Chip::C27C512, BlankCheckMode::Interactive, "FFFC"},
                        Case{Chip::C27C256, BlankCheckMode::Interactive, "7FFE"},
                        Case{Chip::C27C512, BlankCheckMode::Silent, "FFFC"},
                        Case{Chip::C27C256, BlankCheckMode::Silent, "7FFE"}}) {
    // A fresh board and recorder for each case, so the voltage check sees only this case's writes.
    Attach(std::make_unique<ProgrammerBoard>(kFirstPortBase, 777));
    Insert(c.chip);
    feedback_.events.clear();
    const bool interactive = c.mode == BlankCheckMode::Interactive;
    EXPECT_TRUE(BlankCheck(op_, c.mode).blank);

    std::vector<std::string> statuses{"Инициализация..."};
    if (interactive) {
      // Only the interactive mode names each 256th step; both modes end by naming the last step.
      // That is 16383 × 4 = FFFC on a 27C512 and 16383 × 2 = 7FFE on a 27C256.
      const auto scan = Statuses("Читаем адрес ", StepBytes(c.chip), 64);
      statuses.insert(statuses.end(), scan.begin(), scan.end());
    } else {
      statuses.push_back("Проверка чистоты...");
    }
    statuses.push_back("Читаем адрес " + c.last);
    statuses.push_back("Готов");
    EXPECT_EQ(feedback_.Of("status"), statuses);
    EXPECT_EQ(feedback_.Of("message"),
              interactive ? std::vector<std::string>{"ПЗУ чистая"} : std::vector<std::string>{});
    // The gauge moves the same way whether or not the mode is interactive.
    EXPECT_EQ(feedback_.Of("gauge"), ScanGauge());
    EXPECT_EQ(feedback_.Of("max"), std::vector<std::string>{"16383"});
    // The busy state: disabled then hourglass; default cursor first, enabled last.
    EXPECT_EQ(feedback_.events.front(), "enabled:0");
    EXPECT_EQ(feedback_.events[1], "hourglass:1");
    EXPECT_EQ(feedback_.events.back(), "enabled:1");
    ExpectVoltagesSwitchedOff(kFirstPortBase);
  }
}

TEST_F(BlankCheckReadTest, FirstByteNotBlankStopsBeforeAnyCounterStep) {
  auto content = std::vector<std::uint8_t>(65536, 0xFF);
  content[0xC000] = 0x00;  // the very first access of the first step
  for (const BlankCheckMode mode : {BlankCheckMode::Interactive, BlankCheckMode::Silent}) {
    Attach(std::make_unique<ProgrammerBoard>());
    Insert(Chip::C27C512, content);
    feedback_.events.clear();
    std::size_t accessesAtStop = 0;
    std::uint64_t clocksAtStop = 0;
    // This captures the access and clock counts at the moment the non-blank box is shown, to
    // compare with what comes after it.
    feedback_.onMessage = [&](const std::string&) {
      accessesAtStop = Accesses().size();
      clocksAtStop = Board().Counter().Clocks();
    };
    EXPECT_FALSE(BlankCheck(op_, mode).blank);
    // The gauge is set to 0 at the start and set back to 0 at the close, with no scan position in
    // between.
    EXPECT_EQ(feedback_.Of("gauge"), (std::vector<std::string>{"0", "0"}));
    if (mode == BlankCheckMode::Interactive) {
      EXPECT_EQ(feedback_.Of("message"), std::vector<std::string>{"ПЗУ не чистая!"});
      // After the box only the closing's two voltage writes, no outputs off, no counter step.
      EXPECT_EQ(Accesses().size(), accessesAtStop + 2);
      EXPECT_EQ(Board().Counter().Clocks(), clocksAtStop);
    } else {
      EXPECT_TRUE(feedback_.Of("message").empty());
    }
    EXPECT_EQ(feedback_.Of("status").back(), "Готов");
    ExpectVoltagesSwitchedOff(kFirstPortBase);
  }
}

TEST_F(BlankCheckReadTest, TheByteThatEndedTheCheckIsNamedOnlyWhenDataEndedIt) {
  // Scan value 0x4001 is the third access of step 1; it reaches buffer offset 0x4001.
  auto content = std::vector<std::uint8_t>(65536, 0xFF);
  content[ScrambleAddress(0x4001)] = 0x5A;
  content[ScrambleAddress(0x0002)] = 0x00;  // met in step 2: the check has stopped by then
  Insert(Chip::C27C512, content);
  const OperationResult result = BlankCheck(op_, BlankCheckMode::Silent);
  EXPECT_EQ(result.outcome, Outcome::NotBlank);
  ASSERT_TRUE(result.firstNonBlank.has_value());
  EXPECT_EQ(result.firstNonBlank->bufferOffset, ScrambleAddress(0x4001));
  EXPECT_EQ(result.firstNonBlank->value, 0x5A);

  // A blank chip and a missing board name nothing.
  for (const bool board : {true, false}) {
    if (board) {
      Attach(std::make_unique<ProgrammerBoard>());
      Insert(Chip::C27C512);
    } else {
      Attach(nullptr);
    }
    const OperationResult again = BlankCheck(op_, BlankCheckMode::Interactive);
    EXPECT_EQ(again.blank, board);
    EXPECT_EQ(again.outcome, board ? Outcome::Done : Outcome::NoBoard);
    EXPECT_FALSE(again.firstNonBlank.has_value());
  }
}

TEST_F(BlankCheckReadTest, ReadFillsTheChipsRangeOfTheBufferAndCounts) {
  struct Case {
    Chip chip;
    bool pattern;  // else every byte 0x00
  };
  for (const Case& c : {Case{Chip::C27C512, true}, Case{Chip::C27C256, true},
                        Case{Chip::C27C512, false}, Case{Chip::C27C256, false}}) {
    Attach(std::make_unique<ProgrammerBoard>(kFirstPortBase, 12345));
    // Every byte is 0x00 in the second pair of cases, so every byte counts as differing from FF.
    const auto content =
        c.pattern ? Pattern(c.chip) : std::vector<std::uint8_t>(ChipSize(c.chip), 0);
    Insert(c.chip, content);
    feedback_.events.clear();
    told_.messages.clear();
    told_.bufferEvents.clear();
    buffer_.fill(0x5A);  // what the read must replace, or leave alone below a 27C256
    ReadChip(op_, buffer_);

    const std::uint32_t offset = ChipBufferOffset(c.chip);
    // The chip's bytes land at its offset; whatever lies below that offset keeps the fill.
    EXPECT_TRUE(std::equal(content.begin(), content.end(), buffer_.begin() + offset));
    EXPECT_TRUE(std::all_of(buffer_.begin(), buffer_.begin() + offset,
                            [](std::uint8_t b) { return b == 0x5A; }));
    const auto count =
        std::count_if(content.begin(), content.end(), [](std::uint8_t b) { return b != 0xFF; });
    EXPECT_EQ(feedback_.Of("message"),
              std::vector<std::string>{std::to_string(count) + " байт, отличных от FF."});
    // The same count also reaches told_ as a typed message, alongside the window's text.
    const std::vector<OperatorMessage> told{{MessageKind::BytesRead, static_cast<int>(count)}};
    EXPECT_EQ(told_.messages, told);
    EXPECT_EQ(told_.bufferEvents, std::vector<BufferEvent>{BufferEvent::ReadFromChip});
    if (!c.pattern) {
      EXPECT_EQ(count, static_cast<long>(ChipSize(c.chip)));
    }
    EXPECT_EQ(feedback_.bufferStatus, "В буфере данные, считанные из ПЗУ");
    EXPECT_EQ(feedback_.Of("gauge"), ScanGauge());
    EXPECT_EQ(feedback_.Of("status").back(), "Готов");
    ExpectVoltagesSwitchedOff(kFirstPortBase);
  }
}

TEST_F(BlankCheckReadTest, BufferStatusChangesOnlyAfterTheCountMessage) {
  Insert(Chip::C27C512);
  ReadChip(op_, buffer_);
  const auto& e = feedback_.events;
  // A blank chip reads as 0 differing bytes.
  const auto message = std::find(e.begin(), e.end(), "message:0 байт, отличных от FF.");
  const auto text = std::find(e.begin(), e.end(), "buffer:В буфере данные, считанные из ПЗУ");
  ASSERT_NE(message, e.end());
  EXPECT_EQ(text, message + 1);
}

TEST_F(BlankCheckReadTest, CountingErrorAfterAllStepsLeavesTheBufferAsItWas) {
  sim::BoardFaults faults;
  // For the read, the chip holds the pattern; for the blank check, a blank chip that still fails
  // on the count.
  faults.counter = sim::CounterFault::ShortCycle;  // the feedback changes one step early
  for (const bool read : {true, false}) {
    Attach(std::make_unique<ProgrammerBoard>(kFirstPortBase, 0, faults));
    Insert(Chip::C27C512, read ? Pattern(Chip::C27C512) : std::vector<std::uint8_t>{});
    feedback_.events.clear();
    feedback_.bufferStatus = "В буфере данные из файла \"a.bin\"";
    buffer_.fill(0x5A);
    std::uint64_t clocksBefore = 0;
    // The clocks at the error message show that all 16384 steps were clocked before the count was
    // judged.
    feedback_.onMessage = [&](const std::string&) { clocksBefore = Board().Counter().Clocks(); };
    const OperationResult result =
        read ? ReadChip(op_, buffer_) : BlankCheck(op_, BlankCheckMode::Interactive);
    EXPECT_EQ(feedback_.Of("message"), std::vector<std::string>{"Ошибка счета."});
    const auto statuses = feedback_.Of("status");
    ASSERT_GE(statuses.size(), 2u);
    // FC00 is the last 256-step status (16128 × 4). The error comes after it and before the final
    // step's status.
    EXPECT_EQ(statuses[statuses.size() - 2], "Читаем адрес FC00");
    EXPECT_EQ(statuses.back(), "Готов");
    if (read) {
      EXPECT_TRUE(
          std::all_of(buffer_.begin(), buffer_.end(), [](std::uint8_t b) { return b == 0x5A; }));
    } else {
      EXPECT_FALSE(result.blank);
    }
    // Neither the buffer's contents nor its status text change when the count fails.
    EXPECT_EQ(feedback_.bufferStatus, "В буфере данные из файла \"a.bin\"");
    EXPECT_GE(clocksBefore, 16384u);
  }
}

TEST_F(BlankCheckReadTest, NoBoardReportsTheSearchAndStillSwitchesTheVoltagesOff) {
  for (const bool read : {true, false}) {
    // Nothing answers, so the search tries both port bases and fails on both.
    Attach(nullptr);
    feedback_.events.clear();
    feedback_.bufferStatus = "Буфер пустой (0FFh)";
    buffer_.fill(0x33);
    const OperationResult result =
        read ? ReadChip(op_, buffer_) : BlankCheck(op_, BlankCheckMode::Silent);
    EXPECT_EQ(feedback_.Of("message"), (std::vector<std::string>{"Программатор не найден.",
                                                                 "Ошибка программатора 595/157"}));
    EXPECT_EQ(feedback_.Of("status"), (std::vector<std::string>{"Инициализация...", "Готов"}));
    EXPECT_EQ(feedback_.Of("gauge"), std::vector<std::string>{"0"});
    EXPECT_FALSE(result.blank);
    EXPECT_TRUE(
        std::all_of(buffer_.begin(), buffer_.end(), [](std::uint8_t b) { return b == 0x33; }));
    EXPECT_EQ(feedback_.bufferStatus, "Буфер пустой (0FFh)");
    // The search ended on the second base, so the closing voltage writes go there.
    ExpectVoltagesSwitchedOff(kSecondPortBase);
  }
}

}  // namespace
}  // namespace zelkor::testing

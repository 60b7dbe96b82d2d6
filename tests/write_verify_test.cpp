#include "operations/write_verify.h"

#include <gtest/gtest.h>

#include <map>

#include "app/model/window_texts.h"
#include "app/shared/operator_texts.h"
#include "board_fixture.h"
#include "operations/blank_check_read.h"

namespace zelkor::testing {
namespace {

using sim::ChipEvent;
using sim::Eprom;
using sim::EpromType;
using sim::ProgrammerBoard;

// What the board had seen when a pass showed its first status text.
struct Mark {
  std::uint64_t latchClocks;
  std::uint64_t counterClocks;
  std::size_t chipEvents;
};

class WriteTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    // Note where each pass begins: its first status text, at ScanIndex 0.
    feedback_.onEvent = [this](const std::string& event) {
      if (event.size() > 11 && event.compare(event.size() - 4, 4, "0000") == 0 &&
          event.rfind("status:", 0) == 0) {
        marks_[event.substr(7, event.size() - 11)] = Now();
      }
      if (event == "status:Готов") {
        marks_.emplace("Готов after the blank check", Now());
        marks_["Готов"] = Now();
      }
    };
  }

  Mark Now() {
    const Eprom* chip = Board().Chip();
    return {Board().Latch().Clocks(), Board().Counter().Clocks(), chip ? chip->Events().size() : 0};
  }

  void Insert(Chip chip, std::vector<std::uint8_t> content = {}) {
    chipType_ = chip;
    const EpromType type = Is27C512(chip) ? EpromType::C27C512 : EpromType::C27C256;
    Board().InsertChip(content.empty() ? std::make_unique<Eprom>(type)
                                       : std::make_unique<Eprom>(type, std::move(content)));
  }

  // A pattern with some 0xFF bytes, which the programming passes skip.
  void FillPattern() {
    for (std::uint32_t a = 0; a < kBufferSize; ++a) {
      image_[a] = a % 5 == 0 ? 0xFF : static_cast<std::uint8_t>(a * 7 + (a >> 8) * 13);
    }
  }

  Outcome Write(WriteAlgorithm algorithm, OverwriteChoice overwrite = OverwriteChoice::Ask) {
    result_ = WriteChip(op_, {image_, algorithm, overwrite});
    return result_.outcome;
  }

  OperationResult result_;

  std::vector<std::uint8_t> ChipPartOfImage() const {
    const auto begin = image_.begin() + ChipBufferOffset(chipType_);
    return {begin, image_.end()};
  }

  // From the start of the pass named first (or of the write, for "") to that of the second.
  std::vector<ChipEvent> EventsBetween(const std::string& from, const std::string& to) {
    const auto& events = Board().Chip()->Events();
    return {events.begin() + (from.empty() ? 0 : static_cast<long>(marks_.at(from).chipEvents)),
            events.begin() + static_cast<long>(marks_.at(to).chipEvents)};
  }

  static std::size_t Count(const std::vector<ChipEvent>& events, ChipEvent::Kind kind,
                           std::optional<std::uint32_t> address = std::nullopt) {
    std::size_t n = 0;
    for (const ChipEvent& e : events) n += e.kind == kind && (!address || e.address == *address);
    return n;
  }

  // The closing: default cursor, gauge 0, "Готов", window enabled, repaint; then the safe
  // state is the last thing on the port.
  void ExpectClosingAndSafeState() {
    const auto& e = feedback_.events;
    const auto ready = std::find(e.rbegin(), e.rend(), "status:Готов");
    ASSERT_NE(ready, e.rend());
    const std::vector<std::string> tail(ready.base() - 3, e.end());
    const std::vector<std::string> expectedTail{"hourglass:0", "gauge:0", "status:Готов",
                                                "enabled:1", "repaint"};
    EXPECT_TRUE(tail == expectedTail ||
                (tail.size() > expectedTail.size() &&
                 std::equal(expectedTail.begin(), expectedTail.end(), tail.begin())))
        << ::testing::PrintToString(tail);
    EXPECT_EQ(Board().DataRegister(), 0x23);
    EXPECT_EQ(Board().ControlRegister(), Is27C512(chipType_) ? 0x05 : 0x04);
  }

  bool lastStepChanged_ = false;
  OperationContext op_{line_, told_, chipType_, lastStepChanged_};
  ImageBytes image_{};
  std::map<std::string, Mark> marks_;
};

std::vector<std::string> PassStatuses(const std::string& prefix, int stepBytes, bool closing) {
  std::vector<std::string> texts;
  for (int i = 0; i < 16384; i += 256) {
    texts.push_back(prefix + ProgressAddress(ScanAddress(i, stepBytes)));
  }
  if (closing) texts.push_back(prefix + ProgressAddress(ScanAddress(16383, stepBytes)));
  return texts;
}

TEST_F(WriteTest, BlankChipsTakeTheImageWithEitherAlgorithmAndTheirOwnStatusSequence) {
  struct Case {
    Chip chip;
    WriteAlgorithm algorithm;
  };
  for (const Case& c :
       {Case{Chip::C27C512, WriteAlgorithm::Rapid}, Case{Chip::C27C512, WriteAlgorithm::Normal},
        Case{Chip::C27C256, WriteAlgorithm::Rapid}, Case{Chip::C27C256, WriteAlgorithm::Normal}}) {
    const bool rapid = c.algorithm == WriteAlgorithm::Rapid;
    SCOPED_TRACE(std::string(Is27C512(c.chip) ? "27C512 " : "27C256 ") +
                 (rapid ? "RAPID" : "NORMAL"));
    Attach(std::make_unique<ProgrammerBoard>(kFirstPortBase, 4321));
    Insert(c.chip);
    FillPattern();
    feedback_.events.clear();
    feedback_.bufferStatus = "Буфер пустой (0FFh)";

    EXPECT_EQ(Write(c.algorithm), Outcome::Done);

    EXPECT_EQ(Board().Chip()->Content(), ChipPartOfImage());
    EXPECT_EQ(feedback_.Of("message"), std::vector<std::string>{"ПЗУ записана без ошибок."});
    EXPECT_EQ(feedback_.bufferStatus, "Буфер пустой (0FFh), записаны в ПЗУ");
    EXPECT_TRUE(result_.blank);
    // A blank chip is written without a question.
    EXPECT_TRUE(feedback_.Of("confirm").empty());

    const int stepBytes = StepBytes(c.chip);
    const std::string last = Is27C512(c.chip) ? "FFFC" : "7FFE";
    std::vector<std::string> statuses{"Инициализация...", "Проверка чистоты...",
                                      "Читаем адрес " + last, "Готов"};
    const auto add = [&](const std::vector<std::string>& more) {
      statuses.insert(statuses.end(), more.begin(), more.end());
    };
    if (rapid) {
      // Phase 1 has no closing status line.
      add(PassStatuses("Фаза 1, программирование ", stepBytes, false));
      add(PassStatuses("Фаза 2, проверка и восстановление ", stepBytes, true));
    } else {
      add(PassStatuses("Пишем адрес ", stepBytes, true));
    }
    add(PassStatuses("Проверка адреса ", stepBytes, true));
    statuses.push_back("Готов");
    EXPECT_EQ(feedback_.Of("status"), statuses);

    // Phase 1 leaves the gauge at 16128; phase 2 starts again at 0.
    const auto gauge = feedback_.Of("gauge");
    if (rapid) {
      // The blank check's 64 positions, 16383 and its closing 0; then phase 1 from 0.
      const auto phase2 = std::find(gauge.begin() + 67, gauge.end(), "0");
      ASSERT_NE(phase2, gauge.end());
      EXPECT_EQ(*(phase2 - 1), "16128");
    }
    EXPECT_EQ(gauge.back(), "0");
    EXPECT_EQ(feedback_.events.front(), "enabled:0");
    ExpectClosingAndSafeState();

    // Every pulse at 6 V and 12.75 V, of the algorithm's width.
    const auto pulses = Board().Chip()->Pulses();
    std::size_t toProgram = 0;
    for (std::uint8_t b : ChipPartOfImage()) toProgram += b != 0xFF;
    EXPECT_EQ(pulses.size(), toProgram);
    for (const ChipEvent& p : pulses) {
      ASSERT_EQ(p.vcc, 6.0);
      ASSERT_EQ(p.vpp, sim::kProgrammingVolts);
      ASSERT_EQ(p.widthUnits, rapid ? 20u : 400u);
    }
  }
}

TEST_F(WriteTest, ReadsAreAtSixVoltsInPhaseTwoAndAtFiveVoltsInTheVerifyPass) {
  Insert(Chip::C27C512);
  FillPattern();
  ASSERT_EQ(Write(WriteAlgorithm::Rapid), Outcome::Done);
  const auto phase2 = EventsBetween("Фаза 2, проверка и восстановление ", "Проверка адреса ");
  const auto verify = EventsBetween("Проверка адреса ", "Готов");
  const auto blankCheck = EventsBetween("", "Готов after the blank check");
  for (const auto* reads : {&phase2, &verify, &blankCheck}) {
    ASSERT_GT(Count(*reads, ChipEvent::Kind::Read), 0u);
  }
  const auto allAt = [](const std::vector<ChipEvent>& events, double vcc) {
    return std::all_of(events.begin(), events.end(), [&](const ChipEvent& e) {
      return e.kind != ChipEvent::Kind::Read || e.vcc == vcc;
    });
  };
  EXPECT_TRUE(allAt(phase2, 6.0));
  EXPECT_TRUE(allAt(verify, 5.0));
  EXPECT_TRUE(allAt(blankCheck, 5.0));
  // The verify pass reads every byte once: two status reads per byte.
  EXPECT_EQ(Count(verify, ChipEvent::Kind::Read), 2u * 65536);
}

TEST_F(WriteTest, AnImageOfOnlyFFLoadsAndPulsesNothingButStillStepsAndVerifies) {
  for (const WriteAlgorithm algorithm : {WriteAlgorithm::Rapid, WriteAlgorithm::Normal}) {
    Attach(std::make_unique<ProgrammerBoard>());
    Insert(Chip::C27C512);
    image_.fill(0xFF);
    feedback_.events.clear();
    marks_.clear();
    EXPECT_EQ(Write(algorithm), Outcome::Done);
    EXPECT_TRUE(Board().Chip()->Pulses().empty());
    const std::string first =
        algorithm == WriteAlgorithm::Rapid ? "Фаза 1, программирование " : "Пишем адрес ";
    const std::string after = algorithm == WriteAlgorithm::Rapid
                                  ? "Фаза 2, проверка и восстановление "
                                  : "Проверка адреса ";
    // No latch load between the first pass and the verify pass's closing.
    EXPECT_EQ(marks_.at("Готов").latchClocks, marks_.at(first).latchClocks);
    EXPECT_EQ(marks_.at(after).counterClocks - marks_.at(first).counterClocks,
              algorithm == WriteAlgorithm::Rapid ? 16384u : 16384u + 16384u)
        << "a whole pass of counter steps (and the verify pass's synchronisation)";
    EXPECT_EQ(feedback_.Of("message"), std::vector<std::string>{"ПЗУ записана без ошибок."});
  }
}

TEST_F(WriteTest, AChipThatIsNotBlankIsWrittenOnlyWhereTheOperatorOrTheRequestSaysYes) {
  const std::string question = "Микросхема содержит информацию, все равно записывать?";
  struct Case {
    OverwriteChoice overwrite;
    ConfirmAnswer answer;  // the operator's, where the write asks
    Outcome outcome;
  };
  const Case cases[] = {
      {OverwriteChoice::Ask, ConfirmAnswer::Yes, Outcome::Done},
      {OverwriteChoice::Ask, ConfirmAnswer::No, Outcome::Refused},
      {OverwriteChoice::Ask, ConfirmAnswer::Cancel, Outcome::Refused},
      {OverwriteChoice::Always, ConfirmAnswer::Cancel, Outcome::Done},
      {OverwriteChoice::Never, ConfirmAnswer::Yes, Outcome::Refused},
  };
  for (const Case& c : cases) {
    const bool asked = c.overwrite == OverwriteChoice::Ask;
    const bool written = c.outcome == Outcome::Done;
    SCOPED_TRACE(::testing::Message()
                 << static_cast<int>(c.overwrite) << " " << static_cast<int>(c.answer));
    Attach(std::make_unique<ProgrammerBoard>());
    FillPattern();
    std::vector<std::uint8_t> content(65536, 0xFF);
    content[0x1236] = image_[0x1236];  // a byte the image agrees with
    Insert(Chip::C27C512, content);
    feedback_.events.clear();
    feedback_.answers = {c.answer};
    feedback_.bufferStatus = "В буфере данные, считанные из ПЗУ";
    told_.questions.clear();

    EXPECT_EQ(Write(WriteAlgorithm::Rapid, c.overwrite), c.outcome);
    EXPECT_EQ(told_.questions, std::vector<Question>{Question::OverwriteNotBlank});

    EXPECT_FALSE(result_.blank);
    ASSERT_TRUE(result_.firstNonBlank);
    EXPECT_EQ(result_.firstNonBlank->bufferOffset, 0x1236);
    EXPECT_EQ(feedback_.Of("confirm"),
              asked ? std::vector<std::string>{question} : std::vector<std::string>{});
    // An answer given in advance is told at the moment the question would have come.
    EXPECT_EQ(feedback_.Of("answered"),
              asked ? std::vector<std::string>{}
                    : std::vector<std::string>{question + (written ? " -- yes" : " -- no")});
    // The question comes with the window disabled and the hourglass already up.
    const auto& e = feedback_.events;
    const auto at = std::find_if(e.begin(), e.end(), [&](const std::string& event) {
      return event.find(question) != std::string::npos;
    });
    ASSERT_GE(at - e.begin(), 2);
    EXPECT_EQ(*(at - 2), "enabled:0");
    EXPECT_EQ(*(at - 1), "hourglass:1");
    if (written) {
      EXPECT_EQ(Board().Chip()->Content(), ChipPartOfImage());
      EXPECT_EQ(feedback_.bufferStatus, "В буфере данные, считанные из ПЗУ, записаны в ПЗУ");
    } else {
      EXPECT_EQ(Board().Chip()->Content(), content);
      EXPECT_TRUE(Board().Chip()->Pulses().empty());
      EXPECT_TRUE(feedback_.Of("message").empty());
      EXPECT_EQ(feedback_.bufferStatus, "В буфере данные, считанные из ПЗУ");
      EXPECT_EQ(*(at + 1), "hourglass:0") << "straight to the closing, no repaint before";
    }
    ExpectClosingAndSafeState();
  }
}

// An image with three bytes to program; the rest is 0xFF.
class FewBytesTest : public WriteTest {
 protected:
  static constexpr std::uint32_t kWeak = 0x2345;
  void SetUp() override {
    WriteTest::SetUp();
    Insert(Chip::C27C512);
    image_.fill(0xFF);
    image_[0x0100] = 0x12;
    image_[kWeak] = 0x5A;
    image_[0xF00F] = 0x00;
  }
};

TEST_F(FewBytesTest, AWeakByteGetsOneLoadFourVerificationsAndThreeAddedPulsesInPhaseTwo) {
  Board().Chip()->SetWeakByte(kWeak, 4);
  ASSERT_EQ(Write(WriteAlgorithm::Rapid), Outcome::Done);
  const auto phase2 = EventsBetween("Фаза 2, проверка и восстановление ", "Проверка адреса ");
  EXPECT_EQ(Count(phase2, ChipEvent::Kind::Pulse, kWeak), 3u);
  EXPECT_EQ(Count(phase2, ChipEvent::Kind::Read, kWeak), 4u * 2) << "two status reads a byte";
  EXPECT_EQ(Count(phase2, ChipEvent::Kind::Pulse), 3u);
  // The other two bytes match at their first verification: a load and a read each.
  EXPECT_EQ(Count(phase2, ChipEvent::Kind::Read), (4u + 1 + 1) * 2);
  const Mark& start = marks_.at("Фаза 2, проверка и восстановление ");
  const Mark& verify = marks_.at("Проверка адреса ");
  EXPECT_EQ(verify.latchClocks - start.latchClocks, 3u * 9) << "one latch load per byte";
  EXPECT_EQ(Board().Chip()->Content()[kWeak], 0x5A);
  EXPECT_EQ(result_.pulses.rapidPhase1, 3);
  EXPECT_EQ(result_.pulses.rapidPhase2, 3);
  EXPECT_EQ(result_.pulses.normal, 0);
}

TEST_F(FewBytesTest, ADeadByteStopsRapidAfterNineAddedPulsesWhileNormalOnlyCountsIt) {
  Board().Chip()->SetDeadByte(kWeak, 0xFF);
  EXPECT_EQ(Write(WriteAlgorithm::Rapid), Outcome::NotProgrammable);
  // Up to the closing: the safe state's counter synchronisation reads the chip as well.
  const auto phase2 = EventsBetween("Фаза 2, проверка и восстановление ", "Готов");
  EXPECT_EQ(Count(phase2, ChipEvent::Kind::Pulse, kWeak), 9u);
  EXPECT_EQ(Count(phase2, ChipEvent::Kind::Read, kWeak), 9u * 2);
  EXPECT_EQ(result_.pulses.rapidPhase2, 9);
  EXPECT_EQ(feedback_.Of("message"), std::vector<std::string>{"ПЗУ не программируется!"});
  EXPECT_EQ(marks_.count("Проверка адреса "), 0u);
  EXPECT_EQ(feedback_.bufferStatus, "");
  ExpectClosingAndSafeState();

  Attach(std::make_unique<ProgrammerBoard>());
  Insert(Chip::C27C512);
  Board().Chip()->SetDeadByte(kWeak, 0xFF);
  feedback_.events.clear();
  EXPECT_EQ(Write(WriteAlgorithm::Normal), Outcome::Mismatches);
  EXPECT_EQ(Count(Board().Chip()->Events(), ChipEvent::Kind::Pulse, kWeak), 1u);
  EXPECT_EQ(feedback_.Of("message"),
            std::vector<std::string>{"Обнаружено 1 неверно записанных байт."});
  // The verify pass names the byte it counted, with what it read back.
  ASSERT_EQ(result_.mismatches.size(), 1u);
  EXPECT_EQ(result_.mismatches[0].bufferOffset, kWeak);
  EXPECT_EQ(result_.mismatches[0].expected, 0x5A);
  EXPECT_EQ(result_.mismatches[0].read, 0xFF);
  EXPECT_EQ(result_.mismatchCount, 1);
  EXPECT_EQ(result_.pulses.normal, 3);
  EXPECT_EQ(feedback_.bufferStatus, ", записаны в ПЗУ");
}

// RAPID's phase 2 notes a byte that needed more than two added pulses, with the pulses; one
// or two added pulses are a sound chip's spread, and a byte given up on is not marginal.
TEST_F(FewBytesTest, ABytePhaseTwoPulsedMoreThanTwiceIsMarginal) {
  struct Case {
    unsigned pulsesNeeded;  // in all, phase 1's included
    Outcome outcome;
    std::vector<int> marginalPulses;  // at kWeak
  };
  const Case cases[] = {
      {1, Outcome::Done, {}},  {2, Outcome::Done, {}},  {3, Outcome::Done, {}},
      {4, Outcome::Done, {3}}, {9, Outcome::Done, {8}}, {10, Outcome::NotProgrammable, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pulsesNeeded);
    Attach(std::make_unique<ProgrammerBoard>());
    Insert(Chip::C27C512);
    Board().Chip()->SetWeakByte(kWeak, c.pulsesNeeded);
    ASSERT_EQ(Write(WriteAlgorithm::Rapid), c.outcome);
    std::vector<int> found;
    for (const MarginalByte& m : result_.marginal) {
      EXPECT_EQ(m.bufferOffset, kWeak);
      found.push_back(m.pulses);
    }
    EXPECT_EQ(found, c.marginalPulses);
  }
  // Two of them, each with its own pulses.
  Attach(std::make_unique<ProgrammerBoard>());
  Insert(Chip::C27C512);
  Board().Chip()->SetWeakByte(kWeak, 5);
  Board().Chip()->SetWeakByte(0xF00F, 6);
  ASSERT_EQ(Write(WriteAlgorithm::Rapid), Outcome::Done);
  ASSERT_EQ(result_.marginal.size(), 2u);
  EXPECT_EQ(result_.pulses.rapidPhase2, 4 + 5);
  EXPECT_EQ(result_.marginal[0].bufferOffset + result_.marginal[1].bufferOffset, kWeak + 0xF00F);
  for (const MarginalByte& m : result_.marginal) {
    EXPECT_EQ(m.pulses, m.bufferOffset == kWeak ? 4 : 5);
  }
}

// A patch over a chip that holds an earlier write: every programming pass pulses only the
// bytes where the image differs from the chip as read, and the verify pass reads every byte,
// so a byte the read did not see as it is now still fails the write.
TEST_F(FewBytesTest, APatchPulsesOnlyTheBytesThatDifferAndVerifiesEveryByte) {
  ASSERT_EQ(Write(WriteAlgorithm::Rapid), Outcome::Done);
  const ImageBytes earlier = image_;
  image_[0x0100] = 0x10;  // 0x12 with one more bit cleared
  for (const WriteAlgorithm algorithm : {WriteAlgorithm::Rapid, WriteAlgorithm::Normal}) {
    for (const bool staleRead : {false, true}) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(algorithm) << " " << staleRead);
      Attach(std::make_unique<ProgrammerBoard>());
      Insert(Chip::C27C512, {earlier.begin(), earlier.end()});
      // A byte that left the earlier image since the read: the patch does not touch it.
      if (staleRead) Board().Chip()->Content()[0xF00F] = 0x01;
      marks_.clear();
      WriteRequest request{image_, algorithm, OverwriteChoice::Always};
      request.chipAsRead = &earlier;
      request.onlyChangedBytes = true;
      result_ = WriteChip(op_, request);
      const auto pulses = Board().Chip()->Pulses();
      ASSERT_EQ(pulses.size(), 1u);
      EXPECT_EQ(pulses[0].address, 0x0100u);
      const bool rapid = algorithm == WriteAlgorithm::Rapid;
      EXPECT_EQ(result_.pulses.rapidPhase1, rapid ? 1 : 0);
      EXPECT_EQ(result_.pulses.rapidPhase2, 0);
      EXPECT_EQ(result_.pulses.normal, rapid ? 0 : 1);
      const auto verify = EventsBetween("Проверка адреса ", "Готов");
      EXPECT_EQ(Count(verify, ChipEvent::Kind::Read), 2u * 65536) << "every byte verified";
      if (staleRead) {
        EXPECT_EQ(result_.outcome, Outcome::Mismatches);
        ASSERT_EQ(result_.mismatches.size(), 1u);
        EXPECT_EQ(result_.mismatches[0].bufferOffset, 0xF00F);
        EXPECT_EQ(result_.mismatches[0].read, 0x01);
      } else {
        EXPECT_EQ(result_.outcome, Outcome::Done);
        EXPECT_EQ(Board().Chip()->Content(), ChipPartOfImage());
      }
    }
  }
}

// A read made just before the write stands for its silent blank check: the same verdict and
// first byte other than FF, and the chip read no more than the write's own board search reads
// it. A board gone since the read is never written over, whatever the read held.
TEST_F(WriteTest, AReadGivenInAdvanceStandsForTheSilentCheckWithoutReadingAgain) {
  FillPattern();
  std::vector<std::uint8_t> blank(65536, 0xFF), data(65536, 0xFF);
  // Met in this order by the counter, which the verdict keeps.
  for (const std::uint32_t a : {0x0123u, 0xC000u}) data[a] = image_[a];
  for (const auto* content : {&blank, &data}) {
    // What the board search alone reads of the chip: its counter synchronisation reads it.
    Attach(std::make_unique<ProgrammerBoard>());
    Insert(Chip::C27C512, *content);
    ASSERT_TRUE(line_.DetectProgrammer());
    const std::size_t searchReads = Count(Board().Chip()->Events(), ChipEvent::Kind::Read);
    OperationResult silent;
    for (const bool given : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (content == &blank ? "blank " : "data ") << given);
      Attach(std::make_unique<ProgrammerBoard>());
      Insert(Chip::C27C512, *content);
      marks_.clear();
      feedback_.events.clear();
      ImageBytes asRead;
      std::copy(content->begin(), content->end(), asRead.begin());
      WriteRequest request{image_, WriteAlgorithm::Rapid, OverwriteChoice::Always};
      if (given) request.chipAsRead = &asRead;
      result_ = WriteChip(op_, request);
      ASSERT_EQ(result_.outcome, Outcome::Done);
      EXPECT_EQ(Board().Chip()->Content(), ChipPartOfImage());
      EXPECT_EQ(feedback_.Of("status").front(), "Инициализация...") << "the search";
      const std::size_t readsBefore =
          Count(EventsBetween("", "Готов after the blank check"), ChipEvent::Kind::Read);
      if (!given) {
        EXPECT_GT(readsBefore, searchReads);
        silent = result_;
        continue;
      }
      EXPECT_EQ(readsBefore, searchReads);
      EXPECT_EQ(result_.blank, silent.blank);
      ASSERT_EQ(result_.firstNonBlank.has_value(), silent.firstNonBlank.has_value());
      if (silent.firstNonBlank) {
        EXPECT_EQ(result_.firstNonBlank->bufferOffset, silent.firstNonBlank->bufferOffset);
        EXPECT_EQ(result_.firstNonBlank->bufferOffset, 0xC000);
        EXPECT_EQ(result_.firstNonBlank->value, silent.firstNonBlank->value);
      }
    }
  }
  feedback_.onEvent = nullptr;
  for (const UnfoundBoard unfound : {UnfoundBoard::Driven, UnfoundBoard::LeftAlone}) {
    Attach(nullptr);
    LineProtocol line(link_, told_, chipType_, unfound);
    OperationContext op{line, told_, chipType_, lastStepChanged_};
    ImageBytes asRead;
    asRead.fill(0xFF);
    asRead[0x0123] = 0x00;
    feedback_.events.clear();
    WriteRequest request{image_, WriteAlgorithm::Rapid, OverwriteChoice::Always};
    request.chipAsRead = &asRead;
    const OperationResult result = WriteChip(op, request);
    EXPECT_EQ(result.outcome, Outcome::NoBoard);
    EXPECT_FALSE(result.blank);
    EXPECT_EQ(result.pulses.rapidPhase1, 0);
    for (const std::string& answered : feedback_.Of("answered")) {
      EXPECT_TRUE(answered.ends_with("-- no")) << answered;
    }
  }
}

TEST_F(WriteTest, EveryByteWrongIsCountedPerByte) {
  // An empty socket: every byte reads back as the floating bus, 0xFF.
  for (const auto& [chip, count] : {std::pair{Chip::C27C512, "65536"}, {Chip::C27C256, "32768"}}) {
    Attach(std::make_unique<ProgrammerBoard>());
    chipType_ = chip;
    image_.fill(0x00);
    feedback_.events.clear();
    told_.messages.clear();
    told_.bufferEvents.clear();
    EXPECT_EQ(Write(WriteAlgorithm::Normal), Outcome::Mismatches);
    EXPECT_EQ(feedback_.Of("message"), std::vector<std::string>{std::string("Обнаружено ") + count +
                                                                " неверно записанных байт."});
    const std::vector<OperatorMessage> told{
        {MessageKind::Mismatches, static_cast<int>(ChipSize(chip))}};
    EXPECT_EQ(told_.messages, told);
    EXPECT_EQ(told_.bufferEvents, std::vector<BufferEvent>{BufferEvent::WrittenToChip});
  }
}

TEST_F(WriteTest, ALatchFaultStopsThePassAtItsByteWithoutResultOrSuffix) {
  // Latch output Q0 stuck low: 0x00 loads fine, a byte with bus bit 4 set does not.
  sim::BoardFaults faults;
  faults.latchStuckLow = 1u << 0;
  for (const WriteAlgorithm algorithm : {WriteAlgorithm::Rapid, WriteAlgorithm::Normal}) {
    Attach(std::make_unique<ProgrammerBoard>(kFirstPortBase, 0, faults));
    Insert(Chip::C27C512);
    image_.fill(0x00);
    image_[0x8000] = 0x10;  // the second byte of the first step
    feedback_.events.clear();
    feedback_.bufferStatus = "Буфер пустой (0FFh)";
    EXPECT_EQ(Write(algorithm), Outcome::LatchFault);
    EXPECT_EQ(feedback_.Of("message"), std::vector<std::string>{"Ошибка программатора 595/157"});
    EXPECT_EQ(Board().Chip()->Pulses().size(), 1u) << "only the first byte was pulsed";
    EXPECT_EQ(Board().Chip()->Content()[0xC000], 0x00);
    EXPECT_EQ(feedback_.bufferStatus, "Буфер пустой (0FFh)");
    ExpectClosingAndSafeState();
  }
}

TEST_F(WriteTest, TwoWritesAppendTheSuffixTwice) {
  Insert(Chip::C27C256);
  image_.fill(0xFF);
  feedback_.bufferStatus = "Буфер пустой (0FFh)";
  Write(WriteAlgorithm::Normal);
  Write(WriteAlgorithm::Normal);
  EXPECT_EQ(feedback_.bufferStatus, "Буфер пустой (0FFh), записаны в ПЗУ, записаны в ПЗУ");
}

TEST_F(WriteTest, A27C256WriteNeverDrivesA15) {
  // On the 27C256 D3 is the output enable: it may only ever be the inverse of D1, as
  // SetChipOutputs leaves it, until the closing's safe state.
  Insert(Chip::C27C256);
  FillPattern();
  std::size_t closingStart = 0;
  feedback_.onEvent = [&](const std::string& event) {
    if (event == "repaint") closingStart = Accesses().size();
  };
  ASSERT_EQ(Write(WriteAlgorithm::Rapid), Outcome::Done);
  const auto& accesses = Accesses();
  std::size_t checked = 0;
  for (std::size_t i = 0; i < closingStart; ++i) {
    const PortAccess& a = accesses[i];
    if (a.direction != Direction::Write || a.port != kFirstPortBase) continue;
    if (!(a.value & kD7ChipEnable) && (a.value & kD6VccSelect2)) {
      ASSERT_EQ(bool(a.value & kD3A15), !(a.value & kD1OeDrive)) << FormatAccess(a);
      ++checked;
    }
  }
  EXPECT_GT(checked, 65536u);
}

TEST_F(WriteTest, ATerminationRequestEndsTheWriteAtTheNextAddressStep) {
  Insert(Chip::C27C512);
  FillPattern();
  std::size_t pulsesAtRequest = 0;
  feedback_.onEvent = [&](const std::string& event) {
    if (event == "status:Фаза 1, программирование 0400") {
      pulsesAtRequest = Board().Chip()->Pulses().size();
      RequestTermination();
    }
  };
  EXPECT_EQ(Write(WriteAlgorithm::Rapid), Outcome::Interrupted);
  // Step 256 was under way when the request came; step 257 programs nothing.
  EXPECT_GT(pulsesAtRequest, 0u);
  EXPECT_LE(Board().Chip()->Pulses().size(), pulsesAtRequest + 4);
  EXPECT_TRUE(feedback_.Of("message").empty());
  EXPECT_EQ(std::count(feedback_.events.begin(), feedback_.events.end(), "status:Готов"), 2);
  ExpectClosingAndSafeState();
}

TEST_F(WriteTest, ATerminationRequestDuringTheBlankCheckOrTheQuestionProgramsNothing) {
  for (const std::string trigger :
       {"status:Проверка чистоты...",
        "confirm:Микросхема содержит информацию, все равно записывать?"}) {
    SCOPED_TRACE(trigger);
    Attach(std::make_unique<ProgrammerBoard>());
    std::vector<std::uint8_t> content(65536, 0xFF);
    content[0x0000] = 0x00;  // the last byte of the first step: not blank
    Insert(Chip::C27C512, content);
    FillPattern();
    feedback_.events.clear();
    // The window answers an open question as Cancel when the signal comes.
    feedback_.answers = {ConfirmAnswer::Cancel};
    feedback_.onEvent = [&](const std::string& event) {
      if (event == trigger) RequestTermination();
    };
    EXPECT_EQ(Write(WriteAlgorithm::Rapid), Outcome::Interrupted);
    EXPECT_TRUE(Board().Chip()->Pulses().empty());
    const bool asked = trigger.rfind("confirm:", 0) == 0;
    EXPECT_EQ(feedback_.Of("confirm").size(), asked ? 1u : 0u) << "no question once asked to stop";
    ExpectClosingAndSafeState();
    ClearTerminationRequest();
  }
}

TEST_F(WriteTest, ABoardGoneSinceTheLastWriteIsAskedAboutOnlyWhereItIsDriven) {
  const std::string refusedInAdvance =
      "Микросхема содержит информацию, все равно записывать? -- no";
  struct Case {
    UnfoundBoard unfound;
    OverwriteChoice overwrite;
    std::vector<OperatorMessage> messages;
    std::size_t questions;
    std::vector<std::string> answeredInAdvance;
    bool dataWritten;
  };
  // The window asks and, refused, puts the second address into the safe state; a board left
  // alone ends the write with its search. An overwrite allowed in advance is for a chip that
  // answered with data, never for a board that did not answer.
  const Case cases[] = {
      {UnfoundBoard::Driven,
       OverwriteChoice::Ask,
       {{MessageKind::NoBoard}, {MessageKind::LatchFault}, {MessageKind::LatchFault}},
       1,
       {},
       true},
      {UnfoundBoard::Driven,
       OverwriteChoice::Always,
       {{MessageKind::NoBoard}, {MessageKind::LatchFault}, {MessageKind::LatchFault}},
       0,
       {refusedInAdvance},
       true},
      {UnfoundBoard::LeftAlone, OverwriteChoice::Ask, {{MessageKind::NoBoard}}, 0, {}, false},
      {UnfoundBoard::LeftAlone, OverwriteChoice::Always, {{MessageKind::NoBoard}}, 0, {}, false},
  };
  feedback_.onEvent = nullptr;  // the pass marks need a board
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << static_cast<int>(c.unfound) << " " << static_cast<int>(c.overwrite));
    Attach(std::make_unique<ProgrammerBoard>());
    Insert(Chip::C27C256);
    FillPattern();
    LineProtocol line(link_, told_, chipType_, c.unfound);
    OperationContext op{line, told_, chipType_, lastStepChanged_};
    const WriteRequest request{image_, WriteAlgorithm::Rapid, c.overwrite};
    ASSERT_EQ(WriteChip(op, request).outcome, Outcome::Done);
    EXPECT_TRUE(line.MayDrive());
    Attach(nullptr);
    feedback_.events.clear();
    told_.messages.clear();
    feedback_.answers = {ConfirmAnswer::No};
    const OperationResult result = WriteChip(op, request);
    EXPECT_EQ(result.outcome, Outcome::NoBoard);
    EXPECT_FALSE(result.blank);
    EXPECT_EQ(line.MayDrive(), c.unfound == UnfoundBoard::Driven);
    EXPECT_EQ(told_.messages, c.messages);
    EXPECT_EQ(feedback_.Of("confirm").size(), c.questions);
    EXPECT_EQ(feedback_.Of("answered"), c.answeredInAdvance);
    EXPECT_EQ(!WritesTo(kSecondPortBase).empty(), c.dataWritten);
    EXPECT_TRUE(WritesTo(kFirstPortBase).empty()) << "the search never writes the data register";
  }
}

TEST_F(WriteTest, ATerminationRequestEndsAReadAndLeavesTheBufferAsItWas) {
  Insert(Chip::C27C512, std::vector<std::uint8_t>(65536, 0x00));
  image_.fill(0xA5);
  feedback_.onEvent = [&](const std::string& event) {
    if (event == "status:Читаем адрес 8000") RequestTermination();
  };
  ReadChip(op_, image_);
  EXPECT_TRUE(std::all_of(image_.begin(), image_.end(), [](std::uint8_t b) { return b == 0xA5; }));
  EXPECT_TRUE(feedback_.Of("message").empty());
  EXPECT_EQ(feedback_.Of("status").back(), "Готов");
  EXPECT_EQ(Board().SupplyVoltage(), sim::Supply::Off);
}

}  // namespace
}  // namespace zelkor::testing

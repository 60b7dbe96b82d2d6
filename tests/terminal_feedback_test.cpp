#include "app/cli/terminal_feedback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "app/cli/operator_words.h"
#include "operations/operation_frame.h"

namespace zelkor::cli {
namespace {

using namespace std::chrono_literals;

// A clock the test moves by hand.
class TerminalFeedbackTest : public ::testing::Test {
 protected:
  TerminalFeedback Make(bool progressLine) {
    TerminalFeedback feedback(err_, progressLine, Words::English(), [this] { return now_; });
    feedback.ChipInSocket(Chip::C27C512);
    return feedback;
  }

  // One pass as the operations report it: its address every 256 steps with the pass's
  // progress after it, then the closing address and the completed pass.
  void Pass(TerminalFeedback& feedback, zelkor::Pass pass) {
    for (int step = 0; step < kScanSteps; step += kStatusEverySteps) {
      feedback.ShowStatus(PassAddressReport(pass, ScanAddress(step, 4)));
      feedback.Progress({pass, step, kScanSteps});
      now_ += 100ms;
    }
    feedback.ShowStatus(PassAddressReport(pass, 0xFFFC));
    feedback.Progress({pass, kScanSteps, kScanSteps});
  }

  std::ostringstream err_;
  std::chrono::steady_clock::time_point now_{};
};

TEST_F(TerminalFeedbackTest, WithoutATerminalOnlyTheStartAndEndOfEachPassAreWritten) {
  TerminalFeedback feedback = Make(false);
  feedback.ShowStatus({StatusKind::Initialising});  // no pass: nothing to write
  Pass(feedback, Pass::RapidPhase2);
  Pass(feedback, Pass::Verify);
  feedback.Tell({MessageKind::WrittenWithoutErrors});
  feedback.BufferChanged(BufferEvent::WrittenToChip);  // no buffer line on a terminal
  feedback.Stage(OperationStage::Closing);
  EXPECT_EQ(err_.str(),
            "phase 2, checking and extra pulses 0000\n"
            "phase 2, checking and extra pulses FFFF  100%  0:06 elapsed\n"
            "verifying 0000\n"
            "verifying FFFF  100%  0:06 elapsed\n"
            "the chip was written without errors\n");
  EXPECT_EQ(err_.str().find('\r'), std::string::npos);
  EXPECT_EQ(err_.str().find('\x1b'), std::string::npos);
}

TEST_F(TerminalFeedbackTest, PassesAreToldApartByTheirProgressNotByTheirTexts) {
  // The same status for two passes, and a pass that stops half way: each start and end comes
  // from the passes reported.
  TerminalFeedback feedback = Make(false);
  feedback.ShowStatus({StatusKind::BlankChecking});
  feedback.Progress({Pass::BlankCheck, 0, kScanSteps});
  now_ += 2s;
  feedback.Progress({Pass::BlankCheck, 8192, kScanSteps});
  feedback.Progress({Pass::Read, 0, kScanSteps});
  now_ += 1s;
  feedback.Progress({Pass::Read, kScanSteps, kScanSteps});
  EXPECT_EQ(err_.str(),
            "blank check...\n"
            "blank check...  50%  0:02 elapsed, 0:02 left\n"
            "blank check...\n"
            "blank check...  100%  0:01 elapsed\n");
}

TEST_F(TerminalFeedbackTest, OnATerminalOneLineShowsPercentAddressAndTimes) {
  TerminalFeedback feedback = Make(true);
  feedback.ShowStatus(PassAddressReport(Pass::Read, 0x0000));
  feedback.Progress({Pass::Read, 0, kScanSteps});
  now_ += 30s;
  feedback.ShowStatus(PassAddressReport(Pass::Read, 0x4000));
  feedback.Progress({Pass::Read, 4096, kScanSteps});
  const std::string line = err_.str().substr(err_.str().rfind('\r'));
  EXPECT_EQ(line, "\rreading 4000  25%  0:30 elapsed, 1:30 left\x1b[K");
  EXPECT_EQ(err_.str().find('\n'), std::string::npos) << "redrawn in place";

  feedback.Tell({MessageKind::Blank});
  EXPECT_NE(err_.str().find("\r\x1b[Kthe chip is blank\n"), std::string::npos)
      << "the progress line is cleared before the message";
}

// The operations' closing address is the last step's first byte; the line of a whole pass
// names the chip's last byte instead, and a pass that stopped names where it stopped.
TEST_F(TerminalFeedbackTest, AWholePassEndsOnTheChipsLastAddress) {
  const struct {
    Chip chip;
    zelkor::Pass pass;
    std::uint16_t closing;
    int step;
    const char* shown;
  } cases[] = {{Chip::C27C512, Pass::Read, 0xFFFC, kScanSteps, "reading FFFF  100%"},
               {Chip::C27C256, Pass::Read, 0x7FFE, kScanSteps, "reading 7FFF  100%"},
               {Chip::C27C512, Pass::RapidPhase1, 0xFC00, kScanSteps, "programming FFFF  100%"},
               {Chip::C27C512, Pass::Read, 0x4000, 4096, "reading 4000  25%"}};
  for (const auto& c : cases) {
    err_.str("");
    TerminalFeedback feedback = Make(false);
    feedback.ChipInSocket(c.chip);
    feedback.ShowStatus(PassAddressReport(c.pass, 0));
    feedback.Progress({c.pass, 0, kScanSteps});
    feedback.ShowStatus(PassAddressReport(c.pass, c.closing));
    feedback.Progress({c.pass, c.step, kScanSteps});
    feedback.Finish();
    EXPECT_NE(err_.str().find(c.shown), std::string::npos) << err_.str();
  }
}

TEST_F(TerminalFeedbackTest, QuestionsGetTheAnswerGivenInAdvance) {
  TerminalFeedback feedback = Make(false);
  EXPECT_EQ(feedback.Ask(Question::OverwriteNotBlank), ConfirmAnswer::No);
  feedback.AnswerQuestions(ConfirmAnswer::Yes);
  EXPECT_EQ(feedback.Ask(Question::OverwriteNotBlank), ConfirmAnswer::Yes);
  feedback.AnsweredInAdvance(Question::OverwriteNotBlank, ConfirmAnswer::No);
  EXPECT_EQ(err_.str(),
            "the chip is not blank: write over it? -- no\n"
            "the chip is not blank: write over it? -- yes (--force)\n"
            "the chip is not blank: write over it? -- no\n");
}

// Every value the operations tell becomes one line of its own words: none is left unsaid or
// said in two lines, and no two read the same. The last one told is kept for the report.
TEST_F(TerminalFeedbackTest, EachMessageIsOneLineOfItsOwn) {
  const OperatorMessage messages[] = {
      {MessageKind::NoBoard},
      {MessageKind::LatchFault},
      {MessageKind::CountError},
      {MessageKind::NotBlank},
      {MessageKind::Blank},
      {MessageKind::BytesRead, 1234},
      {MessageKind::NotProgrammable},
      {MessageKind::WrittenWithoutErrors},
      {MessageKind::Mismatches, 7},
      {MessageKind::EmptySocketWarning},
      VoltageMessage(SupplyRail::Vcc, kVolts0),
      VoltageMessage(SupplyRail::Vcc, kVolts5),
      VoltageMessage(SupplyRail::Vcc, kVolts6),
      VoltageMessage(SupplyRail::Vpp, kVolts0),
      VoltageMessage(SupplyRail::Vpp, kVolts5),
      VoltageMessage(SupplyRail::Vpp, kVolts12),
      {MessageKind::DelayTest},
      {MessageKind::DelayTestDone},
  };
  TerminalFeedback feedback = Make(false);
  EXPECT_TRUE(feedback.Told().empty());
  std::set<std::string> lines;
  for (const OperatorMessage& message : messages) {
    err_.str("");
    feedback.Tell(message);
    const std::string line = err_.str();
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    EXPECT_EQ(feedback.Told().back(), message);
    EXPECT_EQ(CliText(message, Words::English()), line.substr(0, line.size() - 1));
    EXPECT_TRUE(lines.insert(line).second) << "said twice: " << line;
  }
  EXPECT_NE(CliText({MessageKind::BytesRead, 1234}, Words::English()).find("1234"),
            std::string::npos);
  EXPECT_NE(CliText({MessageKind::Mismatches, 7}, Words::English()).find('7'), std::string::npos);
  EXPECT_NE(CliText(VoltageMessage(SupplyRail::Vpp, kVolts12), Words::English()).find("12.75"),
            std::string::npos);
}

// An operator who takes a minute over each message.
class SlowOperator final : public OperatorLines {
 public:
  explicit SlowOperator(std::chrono::steady_clock::time_point& now) : now_(now) {}
  std::optional<std::string> Next() override {
    now_ += 61s;
    return std::string();
  }

 private:
  std::chrono::steady_clock::time_point& now_;
};

// The voltage check's time is the operator's: a clock or a share of it would only count how
// long the operator took to measure.
TEST_F(TerminalFeedbackTest, NoClockRunsWhileTheOperatorIsAskedForEachVoltageLevel) {
  const OperatorMessage levels[] = {
      VoltageMessage(SupplyRail::Vcc, kVolts0), VoltageMessage(SupplyRail::Vcc, kVolts5),
      VoltageMessage(SupplyRail::Vcc, kVolts6), VoltageMessage(SupplyRail::Vpp, kVolts0),
      VoltageMessage(SupplyRail::Vpp, kVolts5), VoltageMessage(SupplyRail::Vpp, kVolts12),
  };
  const int steps = static_cast<int>(std::size(levels));
  for (const bool terminal : {false, true}) {
    err_.str("");
    TerminalFeedback feedback = Make(terminal);
    SlowOperator slow(now_);
    feedback.AcknowledgeMessagesWith(slow, terminal);
    // As the voltage check reports it: each level is set and told, then counted.
    feedback.ShowStatus({StatusKind::VoltageCheck});
    feedback.Progress({Pass::VoltageCheck, 0, steps});
    int shown = 0;
    for (const OperatorMessage& level : levels) {
      feedback.Tell(level);
      feedback.Progress({Pass::VoltageCheck, ++shown, steps});
    }
    feedback.Stage(OperationStage::SafeAgain);
    const std::string out = err_.str();
    for (const char* clock : {"elapsed", "left", "%"}) {
      EXPECT_EQ(out.find(clock), std::string::npos) << "terminal " << terminal << ":\n" << out;
    }
    EXPECT_TRUE(out.starts_with("voltage check\nsupply voltage VCC is now 0 V\n")) << out;
    EXPECT_NE(out.find("programming voltage VPP is now 12.75 V\n"), std::string::npos) << out;
  }
}

// The board cannot see its socket: the prompt before the tests asks the operator to empty it.
TEST_F(TerminalFeedbackTest, TheFirstPromptOfTheDiagnosticsAsksForAnEmptySocket) {
  TerminalFeedback feedback = Make(true);
  SlowOperator slow(now_);
  feedback.AcknowledgeMessagesWith(slow, true);
  feedback.Tell({MessageKind::EmptySocketWarning});
  EXPECT_EQ(err_.str(),
            "make sure the programmer's socket is empty before the test starts\n"
            "(Enter once the socket is empty: the test puts 12.75 V on it; Ctrl+C stops) ");
  err_.str("");
  feedback.Tell(VoltageMessage(SupplyRail::Vcc, kVolts0));
  EXPECT_EQ(err_.str(), "supply voltage VCC is now 0 V\n(Enter) ");
}

}  // namespace
}  // namespace zelkor::cli

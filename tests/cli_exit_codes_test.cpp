// zelkor-cli's exit code follows the outcome of the operation it ran, and nothing it was
// shown: each board and chip below brings one outcome, and each command is run twice, once as
// the terminal words what it was told and once with the words it hands back to the command
// (the last message, which a report takes) worded differently.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/cli/cli_commands.h"
#include "app/cli/command_outcome.h"
#include "app/cli/terminal_feedback.h"
#include "board_fixture.h"
#include "image_files/image_formats.h"
#include "line_protocol/termination.h"
#include "sim/address_counter.h"
#include "sim/board_assembly.h"
#include "sim/eprom.h"
#include "support/recording_timing.h"

namespace zelkor::testing {
namespace {

using cli::Command;

// The exit codes as zelkor-cli's help documents them, by outcome.
struct DocumentedCode {
  Outcome outcome;
  int exitCode;
};
// The single table of outcome to exit code that both tests read, so that the direct check of
// cli::ExitCodeOf and the scenario runs agree on what zelkor-cli's help promises.
constexpr DocumentedCode kDocumentedCodes[] = {
    {Outcome::Done, 0},        {Outcome::NotBlank, 1},
    {Outcome::Mismatches, 1},  {Outcome::NotProgrammable, 1},
    {Outcome::Refused, 1},     {Outcome::NoBoard, 3},
    {Outcome::LatchFault, 3},  {Outcome::CountError, 3},
    {Outcome::Interrupted, 4},
};

// Scans kDocumentedCodes in order and returns the first match; an outcome with no row records a
// non-fatal failure and returns -1, a code that no run gives, so the scenario that asked also
// fails its comparison.
int DocumentedExitCode(Outcome outcome) {
  for (const DocumentedCode& code : kDocumentedCodes) {
    if (code.outcome == outcome) return code.exitCode;
  }
  ADD_FAILURE() << "an outcome without a documented exit code";
  return -1;
}

TEST(ExitCodeOf, EveryOutcomeGivesItsDocumentedCode) {
  for (const DocumentedCode& code : kDocumentedCodes) {
    // The outcome is streamed as its integer value, so a failing row can be told apart from the
    // others in the message.
    EXPECT_EQ(cli::ExitCodeOf(code.outcome), code.exitCode) << static_cast<int>(code.outcome);
  }
}

// The terminal feedback with a look at each pass reported.
class WatchedFeedback final : public cli::CliFeedback {
 public:
  // Holds the terminal by reference, so the terminal must outlive this object; in Run the terminal
  // is declared just before it in the same scope.
  explicit WatchedFeedback(cli::TerminalFeedback& terminal) : terminal_(terminal) {}
  // Left empty by default, in which case Progress only forwards; Run sets it for a scenario that
  // interrupts.
  std::function<void(const PassProgress&)> onProgress;

  void ShowStatus(const StatusReport& status) override { terminal_.ShowStatus(status); }
  void BufferChanged(BufferEvent event) override { terminal_.BufferChanged(event); }
  void SetGaugeMax(int maximum) override { terminal_.SetGaugeMax(maximum); }
  void SetGaugePosition(int position) override { terminal_.SetGaugePosition(position); }
  void Progress(const PassProgress& progress) override {
    // The terminal shows the pass before the hook runs, so a termination request from the hook
    // comes after that pass was reported.
    terminal_.Progress(progress);
    if (onProgress) onProgress(progress);
  }
  void Tell(const OperatorMessage& message) override { terminal_.Tell(message); }
  ConfirmAnswer Ask(Question question) override { return terminal_.Ask(question); }
  void AnsweredInAdvance(Question question, ConfirmAnswer answer) override {
    terminal_.AnsweredInAdvance(question, answer);
  }
  void Stage(OperationStage stage) override { terminal_.Stage(stage); }
  void AnswerQuestions(ConfirmAnswer answer) override { terminal_.AnswerQuestions(answer); }
  void Finish() override { terminal_.Finish(); }
  void ChipInSocket(Chip chip) override { terminal_.ChipInSocket(chip); }
  void Heading(const std::string& line) override { terminal_.Heading(line); }
  const std::vector<OperatorMessage>& Told() const override { return terminal_.Told(); }

 private:
  cli::TerminalFeedback& terminal_;
};

// Aggregate-initialized in kScenarios with fields in declaration order, so a row that sets
// deadByte or interrupt must spell out every field before it; the defaults describe a blank chip
// on a working board written with Rapid.
struct Scenario {
  const char* what;
  Command command;
  sim::BoardFaults faults = {};
  bool dataAt0042 = false;  // else the chip is blank
  WriteAlgorithm algorithm = WriteAlgorithm::Rapid;
  // Zero stands for no dead byte, so address 0 itself cannot be made dead here.
  std::uint32_t deadByte = 0;  // 0: none
  bool interrupt = false;      // a termination request as the first pass starts
};

struct Expected {
  Scenario scenario;
  Outcome outcome;
};

// Each helper returns a default BoardFaults with exactly one fault set.
sim::BoardFaults Absent() {
  sim::BoardFaults faults;
  faults.absent = true;
  return faults;
}
sim::BoardFaults LatchQ3StuckHigh() {
  sim::BoardFaults faults;
  // Bit 3 of the mask, value 8.
  faults.latchStuckHigh = 1u << 3;
  return faults;
}
sim::BoardFaults ShortCounter() {
  sim::BoardFaults faults;
  faults.counter = sim::CounterFault::ShortCycle;
  return faults;
}

class CliExitCodesTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory.
    dir_ = std::filesystem::temp_directory_path() /
           ("zelkor-exit-codes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    // A 64 KiB image of 0xFF whose first 256 bytes count up, so byte 0x42 holds 0x42.
    std::vector<std::uint8_t> firmware(65536, 0xFF);
    for (std::uint32_t a = 0; a < 0x100; ++a) firmware[a] = static_cast<std::uint8_t>(a);
    SaveImage(files_, Path("fw.bin"), ImageFormat::Raw, firmware);
  }
  void TearDown() override {
    // Removes the files before the base fixture tears down.
    std::filesystem::remove_all(dir_);
    BoardFixture::TearDown();
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // The board zelkor-cli --sim assembles for the scenario's faults, dead byte and chip.
  void Prepare(const Scenario& s) {
    sim::SimOptions options;
    options.faults = s.faults;
    if (s.deadByte) options.everyChip.deadBytes[s.deadByte] = 0xFF;
    std::vector<std::uint8_t> content(65536, 0xFF);
    // With 0x00 at 0x0042 the chip image is no longer all 0xFF, which is what the NotBlank and
    // Refused rows rely on.
    if (s.dataAt0042) content[0x0042] = 0x00;
    options.imagePath = Path("chip.bin");
    SaveImage(files_, options.imagePath, ImageFormat::Raw, content);
    sim::AssembledBoard assembled = sim::AssembleBoard(options, files_);
    // A board that cannot be assembled fails the test with the assembler's own error text.
    ASSERT_NE(assembled.board, nullptr) << assembled.error;
    Attach(std::move(assembled.board));
  }

  int Run(const Scenario& s) {
    // Cleared before the run and again after it, so a request raised by one interrupting scenario
    // cannot reach the next scenario or another test.
    ClearTerminationRequest();
    Prepare(s);
    cli::CliRequest request;
    request.command = s.command;
    request.chip = Chip::C27C512;
    request.algorithm = s.algorithm;
    // Read writes its result into out.bin; every other command takes the firmware saved in SetUp.
    request.file = Path(s.command == Command::Read ? "out.bin" : "fw.bin");
    std::ostringstream err;
    cli::TerminalFeedback terminal(err, false);
    WatchedFeedback feedback(terminal);
    // The hook fires on the first Progress call, so the command meets the termination request
    // during its first pass.
    if (s.interrupt) feedback.onProgress = [](const PassProgress&) { RequestTermination(); };
    const int code = cli::ExitCodeOf(
        cli::RunCommand({request, feedback, link_, timing_, files_, false}).outcome);
    ClearTerminationRequest();
    return code;
  }

  RecordingTiming timing_;
  FileCalls files_;
  std::filesystem::path dir_;
};

// One row per outcome; the two dead-byte rows differ only in algorithm, and Rapid gives
// NotProgrammable where Normal gives Mismatches, both of which map to exit code 1.
const Expected kScenarios[] = {
    {{"a blank chip", Command::Blank}, Outcome::Done},
    {{"a byte of data", Command::Blank, {}, true}, Outcome::NotBlank},
    {{"no board", Command::Blank, Absent()}, Outcome::NoBoard},
    // Only the safe state's latch load fails: the scan itself reads a blank chip.
    {{"a stuck latch output", Command::Blank, LatchQ3StuckHigh()}, Outcome::LatchFault},
    {{"a stuck latch output", Command::Read, LatchQ3StuckHigh()}, Outcome::LatchFault},
    {{"a stuck latch output", Command::Detect, LatchQ3StuckHigh()}, Outcome::LatchFault},
    {{"a short counter", Command::Read, ShortCounter()}, Outcome::CountError},
    {{"a short counter", Command::Write, ShortCounter()}, Outcome::CountError},
    {{"written", Command::Write}, Outcome::Done},
    {{"not blank, no --force", Command::Write, {}, true}, Outcome::Refused},
    {{"no board", Command::Write, Absent()}, Outcome::NoBoard},
    {{"a dead byte, RAPID", Command::Write, {}, false, WriteAlgorithm::Rapid, 0x10},
     Outcome::NotProgrammable},
    {{"a dead byte, NORMAL", Command::Write, {}, false, WriteAlgorithm::Normal, 0x10},
     Outcome::Mismatches},
    {{"a termination request", Command::Read, {}, false, WriteAlgorithm::Rapid, 0, true},
     Outcome::Interrupted},
    {{"a termination request", Command::Write, {}, false, WriteAlgorithm::Rapid, 0, true},
     Outcome::Interrupted},
};

TEST_F(CliExitCodesTest, EachOutcomeGivesItsExitCode) {
  for (const Expected& e : kScenarios) {
    // Several rows share a command, so the description labels each failure with its scenario.
    SCOPED_TRACE(e.scenario.what);
    EXPECT_EQ(Run(e.scenario), DocumentedExitCode(e.outcome));
  }
}

}  // namespace
}  // namespace zelkor::testing

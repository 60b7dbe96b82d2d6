// The passes an operation reports as values: each pass in order, from its first step to its
// completion, every 256 steps of the address scan in between.
#include <gtest/gtest.h>

#include <vector>

#include "board_fixture.h"
#include "operations/blank_check_read.h"
#include "operations/write_verify.h"
#include "sim/eprom.h"

namespace zelkor::testing {
namespace {

// One pass as its reports ran: how many there were and the steps they counted.
struct PassRun {
  Pass pass;
  int reports;
  int firstStep;
  int lastStep;
  int steps;
  bool operator==(const PassRun&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PassRun& run) {
  return out << "pass " << static_cast<int>(run.pass) << ": " << run.reports << " reports, "
             << run.firstStep << ".." << run.lastStep << " of " << run.steps;
}

// Consecutive reports of one pass become one run; steps must rise within it.
std::vector<PassRun> Runs(const std::vector<PassProgress>& reports) {
  std::vector<PassRun> runs;
  for (const PassProgress& p : reports) {
    if (runs.empty() || runs.back().pass != p.pass || p.step <= runs.back().lastStep) {
      runs.push_back({p.pass, 1, p.step, p.step, p.steps});
      continue;
    }
    EXPECT_EQ(p.step - runs.back().lastStep, kStatusEverySteps) << "a step of the scan missed";
    EXPECT_EQ(p.steps, runs.back().steps);
    ++runs.back().reports;
    runs.back().lastStep = p.step;
  }
  return runs;
}

class PassProgressTest : public BoardFixture {
 protected:
  void Insert(std::vector<std::uint8_t> content) {
    Board().InsertChip(std::make_unique<sim::Eprom>(sim::EpromType::C27C512, std::move(content)));
  }

  bool lastStepChanged_ = false;
  OperationContext op_{line_, told_, chipType_, lastStepChanged_};
};

// 64 reports at every 256th step from 0, then the completed pass.
constexpr int kScanReports = kScanSteps / kStatusEverySteps + 1;

TEST_F(PassProgressTest, AReadIsOnePassCountedToItsEnd) {
  Insert(std::vector<std::uint8_t>(65536, 0x3C));
  auto buffer = std::make_unique<ImageBytes>();
  EXPECT_EQ(ReadChip(op_, *buffer).outcome, Outcome::Done);
  EXPECT_EQ(Runs(feedback_.passes),
            (std::vector<PassRun>{{Pass::Read, kScanReports, 0, kScanSteps, kScanSteps}}));
}

TEST_F(PassProgressTest, ARapidWriteReportsItsCheckBothPhasesAndTheVerifyInOrder) {
  Insert({});
  auto image = std::make_unique<ImageBytes>();
  image->fill(0x5A);
  const WriteRequest request{*image, WriteAlgorithm::Rapid, OverwriteChoice::Ask};
  const OperationResult result = WriteChip(op_, request);
  ASSERT_EQ(result.outcome, Outcome::Done);
  EXPECT_EQ(Runs(feedback_.passes),
            (std::vector<PassRun>{
                {Pass::BlankCheck, kScanReports, 0, kScanSteps, kScanSteps},
                {Pass::RapidPhase1, kScanReports, 0, kScanSteps, kScanSteps},
                {Pass::RapidPhase2, kScanReports, 0, kScanSteps, kScanSteps},
                {Pass::Verify, kScanReports, 0, kScanSteps, kScanSteps},
            }));
  EXPECT_EQ(result.pulses.rapidPhase1, 65536);
  EXPECT_EQ(result.pulses.rapidPhase2, 0);
}

TEST_F(PassProgressTest, APassThatStopsEndsWithoutItsCompletion) {
  std::vector<std::uint8_t> content(65536, 0xFF);
  content[ScrambleAddress(0xC300)] = 0x00;  // the first access of step 0x300
  Insert(content);
  EXPECT_EQ(BlankCheck(op_, BlankCheckMode::Interactive).outcome, Outcome::NotBlank);
  EXPECT_EQ(Runs(feedback_.passes),
            (std::vector<PassRun>{{Pass::BlankCheck, 4, 0, 0x300, kScanSteps}}));
}

}  // namespace
}  // namespace zelkor::testing

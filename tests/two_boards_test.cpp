// Two simulated boards driven in one process, one after the other, each through a link of its
// own that holds its port's register numbers and shadows: nothing is set up between them, and
// each board counts its own time from zero.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "app/cli/cli_commands.h"
#include "app/cli/terminal_feedback.h"
#include "line_protocol/board_link.h"
#include "port_access/port_registers.h"
#include "sim/simulated_board.h"
#include "support/recording_timing.h"
#include "temp_dir_test.h"
#include "timing/delay_unit.h"

namespace zelkor::testing {
namespace {

struct BoardRun {
  cli::CommandOutcome outcome;
  std::string trace;
  std::uint64_t boardUnits;
};

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What zelkor-cli --sim --trace does for one command: a board assembled from its options, a link
// of its own that tells the board of every wait, the command, the trace written out.
BoardRun RunOnNewBoard(cli::Command command, const std::string& tracePath) {
  sim::SimOptions options;
  options.tracePath = tracePath;
  std::string error;
  FileCalls files;
  auto simulated = sim::SimulatedBoard::Assemble(options, files, error);
  if (!simulated) {
    ADD_FAILURE() << error;
    return {};
  }
  BoardLink link(simulated->Ports());
  link.TellWaitsTo(&simulated->Waits());
  cli::CliRequest request;
  request.command = command;
  request.chip = Chip::C27C512;
  std::ostringstream err;
  cli::TerminalFeedback feedback(err, false);
  RecordingTiming timing;
  const cli::CommandReport report =
      cli::RunCommand({request, feedback, link, timing, files, false});
  const std::uint64_t units = simulated->Board().Clock().Units();
  simulated.reset();
  return {report.outcome, Contents(tracePath), units};
}

using TwoBoards = TempDirTest;

TEST_F(TwoBoards, OneAfterTheOtherEachOnItsOwnLinkGivesTheSameTraceFromItsOwnZero) {
  const BoardRun first = RunOnNewBoard(cli::Command::Blank, PathOf("first.trace"));
  // Nothing between the two: no port, clock, pauses or time to set up or put back.
  const BoardRun second = RunOnNewBoard(cli::Command::Blank, PathOf("second.trace"));

  EXPECT_EQ(first.outcome, cli::CommandOutcome::Done);
  EXPECT_EQ(second.outcome, cli::CommandOutcome::Done);
  // The whole chip scanned: two reads of a status half per byte, and more.
  ASSERT_GT(first.trace.size(), 1'000'000u);
  EXPECT_EQ(first.trace.rfind("0 R 379 ", 0), 0u) << "the board's time starts at zero";
  EXPECT_EQ(second.trace.rfind("0 R 379 ", 0), 0u) << "the second board's time too";
  const auto [a, b] = std::mismatch(first.trace.begin(), first.trace.end(), second.trace.begin(),
                                    second.trace.end());
  EXPECT_TRUE(a == first.trace.end() && b == second.trace.end())
      << "the same board time, port and value on every line; they part at byte "
      << (a - first.trace.begin());
  EXPECT_EQ(first.boardUnits, second.boardUnits);
  EXPECT_GT(first.boardUnits, 2u * kSupplySettleUnits);
}

// Two boards at once: the waits and accesses of one link reach only its own board.
TEST(TwoLinks, EachBoardCountsOnlyTheWaitsAndSeesOnlyTheAccessesOfItsOwnLink) {
  sim::ProgrammerBoard first;
  sim::ProgrammerBoard second;
  BoardLink toFirst(first);
  BoardLink toSecond(second);
  toFirst.TellWaitsTo(&first.OwnClock());
  toSecond.TellWaitsTo(&second.OwnClock());
  toFirst.SelectBase(kFirstPortBase);
  toSecond.SelectBase(kFirstPortBase);

  toFirst.WaitUnits(400);
  toSecond.DataShadow() = 0x5A;
  toSecond.WriteData();
  toFirst.WaitUnits(20);

  EXPECT_EQ(first.Clock().Units(), 420u);
  EXPECT_EQ(second.Clock().Units(), 1u) << "the access's own unit";
  EXPECT_EQ(second.DataRegister(), 0x5A);
  EXPECT_EQ(first.DataRegister(), 0x00);
  EXPECT_EQ(toFirst.DataShadow(), 0x00) << "each link its own shadows";
}

}  // namespace
}  // namespace zelkor::testing

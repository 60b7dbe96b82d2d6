// Two simulated boards driven in one process, each through a link of its own that holds its
// port's register numbers and shadows: one after the other, and both at once taking turns. Each
// board counts its own time from zero and sees only what its own link does.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/cli/cli_commands.h"
#include "app/cli/terminal_feedback.h"
#include "line_protocol/board_link.h"
#include "line_protocol/line_protocol.h"
#include "operations/blank_check_read.h"
#include "port_access/port_registers.h"
#include "port_access/recording_port.h"
#include "sim/simulated_board.h"
#include "support/recording_feedback.h"
#include "support/recording_timing.h"
#include "support/typed_recording.h"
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

// Two runs in one process that take turns, strictly one at a time: each runs until it passes
// the turn, then waits until the other passes it back or has finished.
class Turns {
 public:
  void Take(int me) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return turn_ == me; });
  }
  void Pass(int me) {
    std::unique_lock lock(mutex_);
    if (!finished_[Other(me)]) {
      turn_ = Other(me);
      ++passes_;
      changed_.notify_all();
    }
    changed_.wait(lock, [&] { return turn_ == me; });
  }
  void Finish(int me) {
    std::lock_guard lock(mutex_);
    finished_[me] = true;
    turn_ = Other(me);
    changed_.notify_all();
  }
  // The times the turn went over to the other run.
  int Passes() {
    std::lock_guard lock(mutex_);
    return passes_;
  }

 private:
  static int Other(int me) { return 1 - me; }

  std::mutex mutex_;
  std::condition_variable changed_;
  int turn_ = 0;
  std::array<bool, 2> finished_{};
  int passes_ = 0;
};

// The board's own time, told of every wait; with turns, the other run's turn every so many
// waits. A prime count, so that the turns fall at ever-changing points of the protocol's steps.
class TurnTakingWaits final : public WaitListener {
 public:
  static constexpr int kWaitsPerTurn = 37;

  explicit TurnTakingWaits(WaitListener& board) : board_(board) {}
  void TakeTurnsWith(Turns* turns, int me) {
    turns_ = turns;
    me_ = me;
  }
  void Waited(std::uint32_t units) override {
    board_.Waited(units);
    if (turns_ && ++waits_ % kWaitsPerTurn == 0) turns_->Pass(me_);
  }

 private:
  WaitListener& board_;
  Turns* turns_ = nullptr;
  int me_ = 0;
  int waits_ = 0;
};

// One board on a link of its own, with the chip in its socket and the window's chip type set
// to it, every access recorded with the board's own time: its trace.
struct BoardOnItsLink {
  BoardOnItsLink(std::uint16_t base, Chip chip, std::vector<std::uint8_t> content)
      : board(base), chipType(chip) {
    const sim::EpromType type = Is27C512(chip) ? sim::EpromType::C27C512 : sim::EpromType::C27C256;
    board.InsertChip(content.empty() ? std::make_unique<sim::Eprom>(type)
                                     : std::make_unique<sim::Eprom>(type, std::move(content)));
    link.TellWaitsTo(&waits);
  }

  sim::ProgrammerBoard board;
  RecordingPort recorder{board, board.Clock()};
  TurnTakingWaits waits{board.OwnClock()};
  BoardLink link{recorder};
  RecordingFeedback window;
  TypedRecording told{window};
  Chip chipType;
  bool lastStepChanged = false;
  LineProtocol line{link, told, chipType};
  OperationContext op{line, told, chipType, lastStepChanged};
};

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t a = 0; a < size; ++a) {
    bytes[a] = static_cast<std::uint8_t>(a * 7 + (a >> 8) * 13 + 1);
  }
  return bytes;
}

// The first board reads a patterned 27C512 at the first standard base, the second checks an
// erased 27C256 at the second: different ports, chip-type lines and operations.
struct TwoRuns {
  BoardOnItsLink first{kFirstPortBase, Chip::C27C512, Pattern(ChipSize(Chip::C27C512))};
  BoardOnItsLink second{kSecondPortBase, Chip::C27C256, {}};
  ImageBytes read{};
  OperationResult readResult;
  OperationResult blankResult;

  void RunFirst() { readResult = ReadChip(first.op, read); }
  void RunSecond() { blankResult = BlankCheck(second.op, BlankCheckMode::Silent); }
};

// Where two traces part, for the failure's message.
std::string WhereTheyPart(const std::vector<PortAccess>& alone,
                          const std::vector<PortAccess>& interleaved) {
  const auto [a, b] =
      std::mismatch(alone.begin(), alone.end(), interleaved.begin(), interleaved.end());
  std::ostringstream where;
  where << "they part at access " << (a - alone.begin()) << " of " << alone.size() << ": "
        << (a == alone.end() ? "end" : FormatAccess(*a)) << " alone, "
        << (b == interleaved.end() ? "end" : FormatAccess(*b)) << " interleaved";
  return where.str();
}

// Two boards at two bases driven at once, their accesses interleaved every few waits, each
// from its own search to its own power-down: each board sees what it sees when driven alone.
TEST(TwoLinks, BoardsAtTwoBasesDrivenInTurnsEachGiveTheirTraceAlone) {
  DelayCount = 1;
  TwoRuns alone;
  alone.RunFirst();
  alone.RunSecond();

  TwoRuns together;
  Turns turns;
  together.first.waits.TakeTurnsWith(&turns, 0);
  together.second.waits.TakeTurnsWith(&turns, 1);
  const auto inTurn = [&turns](int me, auto run) {
    turns.Take(me);
    run();
    turns.Finish(me);
  };
  std::thread firstRun(inTurn, 0, [&] { together.RunFirst(); });
  std::thread secondRun(inTurn, 1, [&] { together.RunSecond(); });
  firstRun.join();
  secondRun.join();

  EXPECT_EQ(alone.readResult.outcome, Outcome::Done);
  EXPECT_TRUE(alone.blankResult.blank);
  ASSERT_TRUE(
      std::equal(alone.read.begin(), alone.read.end(), alone.first.board.Chip()->Content().begin()))
      << "the first board read alone";
  // Every few waits of either board, in the search as in the scans.
  EXPECT_GT(turns.Passes(), 10'000);
  EXPECT_EQ(together.readResult.outcome, Outcome::Done);
  EXPECT_TRUE(together.blankResult.blank);
  EXPECT_TRUE(together.read == alone.read) << "the first board read as alone";
  const auto& firstAlone = alone.first.recorder.Accesses();
  const auto& secondAlone = alone.second.recorder.Accesses();
  EXPECT_TRUE(together.first.recorder.Accesses() == firstAlone)
      << WhereTheyPart(firstAlone, together.first.recorder.Accesses());
  EXPECT_TRUE(together.second.recorder.Accesses() == secondAlone)
      << WhereTheyPart(secondAlone, together.second.recorder.Accesses());
  EXPECT_EQ(together.first.told.messages, alone.first.told.messages);
  EXPECT_EQ(together.second.told.messages, alone.second.told.messages);
}

}  // namespace
}  // namespace zelkor::testing

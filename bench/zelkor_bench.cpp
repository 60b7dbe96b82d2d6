// Measures the delay unit against the wall clock, and the wall time of every operation on the
// simulated board against the time its protocol prescribes (its delay units at 5 us), through
// the window's own logic. Busy processes during the calibration, or throughout, show what a
// loaded machine does to the waits.
#include <CLI/CLI.hpp>
#include <array>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>

#include "app/model/window_texts.h"
#include "app/model/zelkor_logic.h"
#include "bench/bench_operator.h"
#include "bench/bench_report.h"
#include "bench/busy_processes.h"
#include "line_protocol/board_link.h"
#include "operations/diagnostics.h"
#include "operations/write_verify.h"
#include "port_access/port_registers.h"
#include "sim/simulated_board.h"
#include "timing/linux_timing_services.h"
#include "timing/real_time_discipline.h"
#include "timing/wait_clock.h"

namespace zelkor::bench {
namespace {

// Five runs of 20000 units each; taking a unit as 5 us, each should last 100 ms, and the report
// uses the third of the sorted runs as the median.
constexpr int kUnitRuns = 5;
constexpr std::int32_t kUnitProbe = 20000;
constexpr int kAccessProbe = 1'000'000;  // access pairs
constexpr int kShortWaitProbe = 200'000;
// The generator is seeded anew for each write, so both writes, and every run, get the same
// pseudo-random image.
constexpr unsigned kImageSeed = 512;
// The interleaved wait batches: rounds, and waits of each length per kind in a round.
constexpr int kWaitRounds = 40;
struct WaitBatch {
  std::int32_t units;
  int perRound;
};
// Units and waits per round for each kind: over 40 rounds, 500 * 40 = 20000 one-unit waits of each
// kind, 8000 of 20 units and 2000 of 400.
constexpr std::array<WaitBatch, 3> kWaitBatches{{{1, 500}, {20, 200}, {400, 50}}};
// A wait counts as over when it exceeds its prescribed length by more than 5 %.
constexpr double kOverFactor = 1.05;

// The command-line flags; load is the number of busy processes, zero for none.
struct BenchOptions {
  int load = 0;
  bool throughout = false;
  bool json = false;
  bool quick = false;
  bool loopOnly = false;
  bool formerWaits = false;
};

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double UnitsToSeconds(std::uint64_t units) {
  return static_cast<double>(units * kNanosecondsPerUnit) * 1e-9;
}

// One access through a link's register accesses with its wait cut to a single loop iteration
// and no clock: what the program's layers, and the port behind them, cost by themselves.
double AccessMicroseconds(Port& port) {
  BoardLink link(port);
  link.SelectBase(kFirstPortBase);
  // DelayCount, the global count the waits loop on, is zeroed so each wait runs no loop. It is
  // then restored, so later waits keep the calibrated value.
  const std::uint32_t savedCount = DelayCount;
  DelayCount = 0;
  const auto start = Clock::now();
  for (int i = 0; i < kAccessProbe; ++i) {
    link.WriteControl();
    link.ReadStatus();
  }
  const double seconds = SecondsSince(start);
  DelayCount = savedCount;
  // Each iteration makes two accesses: 0.5 s for the million pairs gives 0.5e6 / 2e6 = 0.25 us per
  // access.
  return seconds * 1e6 / (2.0 * kAccessProbe);
}

// A fresh 27C512 for each write, so every write starts on a blank chip.
std::unique_ptr<sim::Eprom> BlankChip() {
  auto chip = std::make_unique<sim::Eprom>(sim::EpromType::C27C512);
  chip->RecordEvents(false);  // a benchmark keeps no history
  return chip;
}

double OneUnitMicroseconds(BoardLink& link) {
  const auto start = Clock::now();
  for (int i = 0; i < kShortWaitProbe; ++i) link.WaitUnits(1);
  // The average microseconds of one 1-unit wait over 200000 waits, using whatever clock the link
  // holds at the time.
  return SecondsSince(start) * 1e6 / kShortWaitProbe;
}

double ClockReadNanoseconds(WaitClock& clock) {
  std::uint64_t last = 0;
  const auto start = Clock::now();
  for (int i = 0; i < kShortWaitProbe; ++i) last = clock.Nanoseconds();
  const double seconds = SecondsSince(start);
  // A clock that only ever reads 0 yields 0 rather than the loop's own time; otherwise the result
  // is nanoseconds per read.
  return last == 0 ? 0 : seconds * 1e9 / kShortWaitProbe;
}

void MeasureShortWaits(BoardLink& link, MonotonicWaitClock& clock, Figures& figures) {
  figures.clockReadNs = ClockReadNanoseconds(clock);
  // The link's clock and hold are saved here and restored at the end, so the waits measured later
  // keep the setting Run chose.
  WaitClock* held = link.Clock();
  const ClockHold hold = link.Hold();
  // With no clock, the 1-unit wait counts the loop alone; the same wait held on the monotonic
  // clock follows, and the difference is what the clock costs.
  link.HoldWaitsTo(nullptr);
  figures.oneUnitLoopUs = OneUnitMicroseconds(link);
  link.HoldWaitsTo(&clock);
  figures.oneUnitHeldUs = OneUnitMicroseconds(link);
  link.HoldWaitsTo(held, hold);
}

// Each wait timed by one clock read before it and one after, both included.
void TimeWaits(BoardLink& link, WaitClock& clock, ClockHold hold, const WaitBatch& batch,
               std::vector<std::uint64_t>& widths) {
  // The hold is set again for each batch, since CompareWaits alternates the two kinds.
  link.HoldWaitsTo(&clock, hold);
  for (int i = 0; i < batch.perRound; ++i) {
    const std::uint64_t start = clock.Nanoseconds();
    link.WaitUnits(batch.units);
    // Both clock reads fall inside the width, so even the shortest wait includes at least the cost
    // of one clock read.
    widths.push_back(clock.Nanoseconds() - start);
    // As between two address steps, so that the throttle, where pauses pace the link, lands
    // in neither kind of wait.
    link.SafePoint(AheadOfSafePoint::Step);
  }
}

struct WaitSummary {
  double meanUs;
  double overShare;
};

WaitSummary Summarise(const std::vector<std::uint64_t>& widths, std::int32_t units) {
  // Taking a unit as 5 us, 20 units give a limit of 105000 ns; widths of 100000 and 110000 ns then
  // give a mean of 105 us and an over share of 0.5.
  const double limit = static_cast<double>(units * kNanosecondsPerUnit) * kOverFactor;
  double sum = 0;
  std::size_t over = 0;
  for (const std::uint64_t w : widths) {
    sum += static_cast<double>(w);
    // The comparison adds 1 for each wait beyond the limit.
    over += static_cast<double>(w) > limit;
  }
  const double count = static_cast<double>(widths.size());
  return {sum / count * 1e-3, static_cast<double>(over) / count};
}

// The former loop-first waits and the clock-alone waits in alternating batches, so that both
// meet the same state of the machine.
void CompareWaits(BoardLink& link, MonotonicWaitClock& clock, Figures& figures) {
  WaitClock* held = link.Clock();
  const ClockHold hold = link.Hold();
  for (const WaitBatch& batch : kWaitBatches) {
    std::vector<std::uint64_t> loopFirst;
    std::vector<std::uint64_t> alone;
    // Each batch gets its own vectors, sized up front for perRound * kWaitRounds widths so the
    // timed loop does not reallocate.
    const auto total = static_cast<std::size_t>(batch.perRound * kWaitRounds);
    loopFirst.reserve(total);
    alone.reserve(total);
    // In every round a loop-first batch is followed by a clock-alone one, so drift in the
    // machine's state falls on both kinds.
    for (int round = 0; round < kWaitRounds; ++round) {
      TimeWaits(link, clock, ClockHold::AfterLoop, batch, loopFirst);
      TimeWaits(link, clock, ClockHold::Alone, batch, alone);
    }
    const WaitSummary before = Summarise(loopFirst, batch.units);
    const WaitSummary after = Summarise(alone, batch.units);
    // The fields go in WaitComparison's order: units, count, the two means, then the two over
    // shares.
    figures.waits.push_back(
        {batch.units, total, before.meanUs, after.meanUs, before.overShare, after.overShare});
  }
  link.HoldWaitsTo(held, hold);
}

// Board time as the simulated board counted it.
template <typename Operation>
OperationFigures Measure(const char* name, const BoardClock& board, Operation operation) {
  // Wall time comes from the steady clock; prescribed time comes from the units the simulated
  // board counted while the operation ran.
  const std::uint64_t units = board.Units();
  const auto start = Clock::now();
  operation();
  return {name, SecondsSince(start), UnitsToSeconds(board.Units() - units)};
}

OperationFigures Between(const char* name, const BenchOperator& op, const std::string& from,
                         const std::string& to) {
  // at throws std::out_of_range when a message was never shown; main reports that and exits with
  // 1.
  const Moment& a = op.messages.at(from);
  const Moment& b = op.messages.at(to);
  return {name, std::chrono::duration<double>(b.wall - a.wall).count(),
          UnitsToSeconds(b.boardUnits - a.boardUnits)};
}

void WriteRandomImage(ZelkorLogic& logic, sim::ProgrammerBoard& board, BenchOperator& op,
                      const SafePointPauses* pauses, bool normal, Figures& figures) {
  board.InsertChip(BlankChip());
  std::mt19937 random(kImageSeed);
  for (auto& byte : logic.ImageBuffer) byte = static_cast<std::uint8_t>(random());
  logic.SetNormalAlgorithm(normal);
  // Cleared so that the check below sees only this write's messages.
  op.messages.clear();
  const char* name = normal ? "write-normal" : "write-rapid";
  const std::uint64_t pausesBefore = pauses ? pauses->Pauses() : 0;
  const std::uint64_t pausedBefore = pauses ? pauses->PausedNs() : 0;
  figures.operations.push_back(
      Measure(name, board.Clock(), [&] { logic.bWriteClick(Sender::bWrite); }));
  // If the written-without-errors message is missing, the benchmark throws and ends with exit 1.
  if (!op.messages.count(WindowText({MessageKind::WrittenWithoutErrors}))) {
    throw std::runtime_error("the write did not verify on the simulated board");
  }
  // Pulse figures are added only when the logic kept them for this write. Pause counts are
  // differences from before the write, and paused time is converted from ns to ms.
  if (!logic.LastWritePulses()) return;
  figures.pulses.push_back(
      {name, *logic.LastWritePulses(), pauses ? pauses->Pauses() - pausesBefore : 0,
       pauses ? static_cast<double>(pauses->PausedNs() - pausedBefore) * 1e-6 : 0.0});
}

void MeasureOperations(ZelkorLogic& logic, sim::ProgrammerBoard& board, BenchOperator& op,
                       const SafePointPauses* pauses, const BenchOptions& options,
                       Figures& figures) {
  const BoardClock& time = board.Clock();
  // With --quick, only the read is measured here; blank, both writes and the delay test are
  // skipped, although Run still times the unit and the short waits.
  if (!options.quick) {
    figures.operations.push_back(
        Measure("blank", time, [&] { logic.bBlancClick(Sender::bBlanc); }));
  }
  figures.operations.push_back(Measure("read", time, [&] { logic.bReadClick(Sender::bRead); }));
  if (options.quick) return;
  WriteRandomImage(logic, board, op, pauses, false, figures);
  WriteRandomImage(logic, board, op, pauses, true, figures);
  board.RemoveChip();  // the diagnostics want an empty socket
  op.messages.clear();
  // The delay test's time runs from its start message to its done message, using the last time
  // each was shown.
  logic.bDiagClick(Sender::bDiag);
  figures.operations.push_back(Between("delay-test", op, WindowText({MessageKind::DelayTest}),
                                       WindowText({MessageKind::DelayTestDone})));
}

Figures Run(const BenchOptions& options) {
  Figures figures;
  // A load of 0 is "none"; otherwise --throughout chooses between "throughout" and "calibration".
  figures.load = options.load == 0 ? "none" : options.throughout ? "throughout" : "calibration";
  figures.busyProcesses = options.load;
  figures.clockFloor = !options.loopOnly;
  figures.formerWaits = options.formerWaits;
  FloatingPort nothing;
  // Measured before any board exists, on a port that does nothing.
  figures.accessUsNullPort = AccessMicroseconds(nothing);
  // The board zelkor-sim drives when given no option: a blank 27C512 at 0x378, no trace.
  FileCalls files;
  std::string error;
  const auto simulated = sim::SimulatedBoard::Assemble(sim::SimOptions{}, files, error);
  if (!simulated) throw std::runtime_error(error);
  sim::ProgrammerBoard& board = simulated->Board();
  figures.accessUsSimBoard = AccessMicroseconds(simulated->Ports());

  MonotonicWaitClock clock;
  BoardLink link(simulated->Ports());
  link.TellWaitsTo(&simulated->Waits());
  if (figures.clockFloor) {
    // --loop-only leaves the link with no clock; --former-waits counts the loop before holding on
    // the clock; otherwise waits hold on the clock alone.
    link.HoldWaitsTo(&clock, options.formerWaits ? ClockHold::AfterLoop : ClockHold::Alone);
  }
  // As the programs run a board; the former waits had neither pauses nor a memory lock.
  std::optional<RealTimeDiscipline> discipline;
  if (figures.clockFloor && !options.formerWaits) {
    // The discipline is made only for clock-alone waits; memoryLocked is true when it reports no
    // refusal.
    discipline.emplace(clock, true);
    figures.memoryLocked = !discipline->MemoryLockRefusal();
    link.PaceWith(&discipline->Pauses());
  }
  BenchOperator op(board.Clock());
  LinuxTimingServices os(link.Pauses());
  // The busy processes start before FormCreate. The first notice closed stops them unless
  // --throughout is set, and their destructor stops them on any exit from Run; later Stop calls do
  // nothing.
  BusyProcesses load(options.load);
  op.onNoticeClosed = [&] {
    if (!options.throughout) load.Stop();
  };
  ZelkorLogic logic(op, link, os, files, "zelkor_bench");
  logic.FormCreate();
  // Read after FormCreate, so this is the count the logic left in place.
  figures.delayCount = DelayCount;
  // Reported as granted only when the thread runs at time-critical priority.
  figures.realTimePriority = os.GetThreadPriority() == THREAD_PRIORITY_TIME_CRITICAL;

  for (int i = 0; i < kUnitRuns; ++i) {
    const auto start = Clock::now();
    link.WaitUnits(kUnitProbe);
    // The wall-clock length of each long wait, in ms.
    figures.waitUnits20000Ms.push_back(SecondsSince(start) * 1e3);
  }
  MeasureShortWaits(link, clock, figures);
  CompareWaits(link, clock, figures);
  MeasureOperations(logic, board, op, link.Pauses(), options, figures);
  logic.FormClose();
  return figures;
}

}  // namespace
}  // namespace zelkor::bench

int main(int argc, char* argv[]) {
  zelkor::bench::BenchOptions options;
  CLI::App app{"Measures the delay unit and every operation on the simulated board."};
  // CLI::Range rejects a load outside 0 to 64 at parse time.
  app.add_option("--load", options.load, "busy processes kept running during the calibration")
      ->check(CLI::Range(0, 64));
  app.add_flag("--throughout", options.throughout,
               "keep the busy processes running for the whole benchmark");
  app.add_flag("--json", options.json, "print the figures as one JSON object");
  app.add_flag("--quick", options.quick, "measure only the unit and the read");
  app.add_flag("--loop-only", options.loopOnly,
               "waits count the calibrated loop alone, without the clock floor");
  app.add_flag("--former-waits", options.formerWaits,
               "waits count the calibrated loop and then hold on the clock, without safe-point"
               " pauses or a memory lock, as before waits held on the clock alone");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // app.exit prints the parse error or the help text and returns the code to end with.
    return app.exit(error);
  }
  try {
    const zelkor::bench::Figures figures = zelkor::bench::Run(options);
    if (options.json) {
      zelkor::bench::PrintJson(figures, std::cout);
    } else {
      zelkor::bench::PrintTable(figures, std::cout);
    }
  } catch (const std::exception& error) {
    // Any failure in the run ends here with exit 1, whether a failed assembly, an unverified write
    // or a missing message.
    std::cerr << "zelkor_bench: " << error.what() << '\n';
    return 1;
  }
  return 0;
}

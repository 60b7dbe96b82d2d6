/*
 * Turns the benchmark's Figures into text: PrintTable writes lines and a fixed-width table for a
 * reader, and PrintJson writes one JSON object on one line. Both use Us to turn nanoseconds into
 * microseconds and WaitsHeld to name how waits were held. The unit, wait and pulse sections print
 * nothing when their vectors are empty.
 */
#include "bench/bench_report.h"

#include <algorithm>
#include <iomanip>

namespace zelkor::bench {

namespace {

// 20000 units at 5 us each make 100 ms, the figure each measured run is set against.
constexpr double kPrescribedUnitMs = 100.0;  // WaitUnits(20000) at 5 us

void PrintUnit(const Figures& figures, std::ostream& out) {
  std::vector<double> runs = figures.waitUnits20000Ms;
  // Sorting puts the minimum at the front and the maximum at the back. With five runs, index 2 is
  // the true median; with an even count it is the upper of the two middle runs.
  std::sort(runs.begin(), runs.end());
  if (runs.empty()) return;
  const double median = runs[runs.size() / 2];
  // The median unit scales 5 us by the ratio: a median of 102 ms gives 102 / 100 * 5 = 5.1 us.
  out << "WaitUnits(20000), " << runs.size() << " runs: min " << runs.front() << " ms, median "
      << median << " ms, max " << runs.back() << " ms (" << kPrescribedUnitMs
      << " ms prescribed; median unit " << median / kPrescribedUnitMs * 5.0 << " us)\n";
}

double Us(std::uint64_t ns) {
  // For example, 12345 ns gives 12.345 us.
  return static_cast<double>(ns) * 1e-3;
}

// Shares are fractions of 1, so 0.02 prints as 2 %.
constexpr double kPercent = 100.0;

void PrintWaits(const Figures& figures, std::ostream& out) {
  if (figures.waits.empty()) return;
  out << "waits in interleaved batches: mean (share over +5 %), the loop first, then the clock"
         " | the clock alone\n";
  for (const WaitComparison& w : figures.waits) {
    out << "  WaitUnits(" << w.units << "), " << w.count << " each: " << w.loopFirstMeanUs
        << " us (" << w.loopFirstOverShare * kPercent << " %) | " << w.clockAloneMeanUs << " us ("
        << w.clockAloneOverShare * kPercent << " %)\n";
  }
}

void PrintPulses(const Figures& figures, std::ostream& out) {
  for (const WritePulses& w : figures.pulses) {
    const PulseFigures& f = w.figures;
    // The pulse window's bounds are printed next to the count of pulses outside them; pauses and
    // paused time are the ones taken while that write ran.
    out << w.name << " pulses: " << f.count << ", p50 " << Us(f.p50Ns) << " us, p99 " << Us(f.p99Ns)
        << " us, p99.9 " << Us(f.p999Ns) << " us, max " << Us(f.maxNs) << " us, " << f.outside
        << " outside " << Us(f.window.lowNs) << "-" << Us(f.window.highNs) << " us; " << w.pauses
        << " safe-point pauses, " << w.pausedMs << " ms off real-time priority\n";
  }
}

const char* WaitsHeld(const Figures& figures) {
  // Without the clock floor, formerWaits is not consulted, so --loop-only prints "on the loop
  // alone" whatever else is set.
  if (!figures.clockFloor) return "on the loop alone";
  return figures.formerWaits ? "on the loop, then the clock" : "on the clock alone";
}

}  // namespace

void PrintTable(const Figures& figures, std::ostream& out) {
  // Fixed notation with precision 3 stays on out, so every double below prints with three
  // decimals: 0.25 prints as 0.250.
  out << std::fixed << std::setprecision(3);
  out << "load: " << figures.load;
  if (figures.load != "none") out << " (" << figures.busyProcesses << " busy processes)";
  out << "; waits " << WaitsHeld(figures) << "; DelayCount " << figures.delayCount
      << "; real-time priority " << (figures.realTimePriority ? "granted" : "refused")
      << "; memory " << (figures.memoryLocked ? "locked" : "not locked") << '\n';
  PrintUnit(figures, out);
  out << "WaitUnits(1): " << figures.oneUnitLoopUs << " us on the loop alone, "
      << figures.oneUnitHeldUs << " us held on the clock (one clock read " << figures.clockReadNs
      << " ns)\n";
  // setw applies to the next field only, while left and right stay set; names are left-aligned in
  // 14 places and numbers right-aligned in 12, 14 and 9.
  out << std::left << std::setw(14) << "operation" << std::right << std::setw(12) << "wall s"
      << std::setw(14) << "prescribed s" << std::setw(9) << "ratio" << '\n';
  for (const OperationFigures& op : figures.operations) {
    out << std::left << std::setw(14) << op.name << std::right << std::setw(12) << op.wallSeconds
        << std::setw(14) << op.prescribedSeconds << std::setw(9) << op.Ratio() << '\n';
  }
  out << "one port access apart from its wait: " << figures.accessUsNullPort
      << " us on a port that does nothing, " << figures.accessUsSimBoard
      << " us on the simulated board\n";
  PrintWaits(figures, out);
  PrintPulses(figures, out);
}

void PrintJson(const Figures& figures, std::ostream& out) {
  out << std::fixed << std::setprecision(6) << "{\"load\": \"" << figures.load
      << "\", \"unit\": {\"waitunits_20000_ms\": [";
  // i is zero only for the first element, so a separator goes before every later one.
  for (std::size_t i = 0; i < figures.waitUnits20000Ms.size(); ++i) {
    out << (i ? ", " : "") << figures.waitUnits20000Ms[i];
  }
  out << "]}, \"operations\": [";
  for (std::size_t i = 0; i < figures.operations.size(); ++i) {
    const OperationFigures& op = figures.operations[i];
    out << (i ? ", " : "") << "{\"name\": \"" << op.name << "\", \"wall_s\": " << op.wallSeconds
        << ", \"prescribed_s\": " << op.prescribedSeconds << ", \"ratio\": " << op.Ratio() << "}";
  }
  out << "], \"access_us\": {\"null_port\": " << figures.accessUsNullPort
      << ", \"sim_board\": " << figures.accessUsSimBoard << "}, \"waits_held\": \""
      << WaitsHeld(figures)
      << "\", \"real_time_priority\": " << (figures.realTimePriority ? "true" : "false")
      << ", \"memory_locked\": " << (figures.memoryLocked ? "true" : "false") << ", \"waits\": [";
  for (std::size_t i = 0; i < figures.waits.size(); ++i) {
    const WaitComparison& w = figures.waits[i];
    out << (i ? ", " : "") << "{\"units\": " << w.units << ", \"count\": " << w.count
        << ", \"loop_first_mean_us\": " << w.loopFirstMeanUs
        << ", \"clock_alone_mean_us\": " << w.clockAloneMeanUs
        << ", \"loop_first_over_5pct\": " << w.loopFirstOverShare
        << ", \"clock_alone_over_5pct\": " << w.clockAloneOverShare << "}";
  }
  // Pulses are an object keyed by each write's name, while operations and waits are arrays.
  out << "], \"pulses\": {";
  for (std::size_t i = 0; i < figures.pulses.size(); ++i) {
    const WritePulses& w = figures.pulses[i];
    const PulseFigures& f = w.figures;
    out << (i ? ", " : "") << "\"" << w.name << "\": {\"count\": " << f.count
        << ", \"p50_us\": " << Us(f.p50Ns) << ", \"p99_us\": " << Us(f.p99Ns)
        << ", \"p999_us\": " << Us(f.p999Ns) << ", \"max_us\": " << Us(f.maxNs)
        << ", \"outside_window\": " << f.outside << ", \"pauses\": " << w.pauses
        << ", \"paused_ms\": " << w.pausedMs << "}";
  }
  out << "}}\n";
}

}  // namespace zelkor::bench

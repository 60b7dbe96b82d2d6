#include "bench/bench_report.h"

#include <algorithm>
#include <iomanip>

namespace zelkor::bench {

namespace {

constexpr double kPrescribedUnitMs = 100.0;  // WaitUnits(20000) at 5 us

void PrintUnit(const Figures& figures, std::ostream& out) {
  std::vector<double> runs = figures.waitUnits20000Ms;
  std::sort(runs.begin(), runs.end());
  if (runs.empty()) return;
  const double median = runs[runs.size() / 2];
  out << "WaitUnits(20000), " << runs.size() << " runs: min " << runs.front() << " ms, median "
      << median << " ms, max " << runs.back() << " ms (" << kPrescribedUnitMs
      << " ms prescribed; median unit " << median / kPrescribedUnitMs * 5.0 << " us)\n";
}

}  // namespace

void PrintTable(const Figures& figures, std::ostream& out) {
  out << std::fixed << std::setprecision(3);
  out << "load: " << figures.load;
  if (figures.load != "none") out << " (" << figures.busyProcesses << " busy processes)";
  out << "; waits " << (figures.clockFloor ? "held on the clock" : "on the loop alone")
      << "; DelayCount " << figures.delayCount << "; real-time priority "
      << (figures.realTimePriority ? "granted" : "refused") << '\n';
  PrintUnit(figures, out);
  out << "WaitUnits(1): " << figures.oneUnitLoopUs << " us on the loop alone, "
      << figures.oneUnitHeldUs << " us held on the clock (one clock read " << figures.clockReadNs
      << " ns)\n";
  out << std::left << std::setw(14) << "operation" << std::right << std::setw(12) << "wall s"
      << std::setw(14) << "prescribed s" << std::setw(9) << "ratio" << '\n';
  for (const OperationFigures& op : figures.operations) {
    out << std::left << std::setw(14) << op.name << std::right << std::setw(12) << op.wallSeconds
        << std::setw(14) << op.prescribedSeconds << std::setw(9) << op.Ratio() << '\n';
  }
  out << "one port access apart from its wait: " << figures.accessUsNullPort
      << " us on a port that does nothing, " << figures.accessUsSimBoard
      << " us on the simulated board\n";
}

void PrintJson(const Figures& figures, std::ostream& out) {
  out << std::fixed << std::setprecision(6) << "{\"load\": \"" << figures.load
      << "\", \"unit\": {\"waitunits_20000_ms\": [";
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
      << ", \"sim_board\": " << figures.accessUsSimBoard << "}}\n";
}

}  // namespace zelkor::bench

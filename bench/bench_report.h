// The benchmark's figures, and the two ways it prints them: a table for people and one JSON
// object for comparing runs.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "timing/pulse_audit.h"

namespace zelkor::bench {

struct OperationFigures {
  std::string name;  // blank, read, write-rapid, write-normal, delay-test
  double wallSeconds;
  double prescribedSeconds;  // the protocol's own delay units at 5 us
  double Ratio() const { return wallSeconds / prescribedSeconds; }
};

// One wait length measured in interleaved batches, counting the calibrated loop first and then
// holding on the clock (the former way), and holding on the clock alone.
struct WaitComparison {
  std::int32_t units = 0;
  std::size_t count = 0;  // waits of each kind
  double loopFirstMeanUs = 0;
  double clockAloneMeanUs = 0;
  double loopFirstOverShare = 0;  // the share longer than the units at 5 us plus 5 %
  double clockAloneOverShare = 0;
};

// The pulses of one write and the safe-point pauses taken while it ran.
struct WritePulses {
  std::string name;  // write-rapid, write-normal
  PulseFigures figures;
  std::uint64_t pauses = 0;
  double pausedMs = 0;
};

struct Figures {
  std::string load;  // none, calibration, throughout
  int busyProcesses = 0;
  bool clockFloor = true;
  bool formerWaits = false;  // the loop first, no pauses, no memory lock
  bool memoryLocked = false;
  std::uint32_t delayCount = 0;
  bool realTimePriority = false;
  std::vector<double> waitUnits20000Ms;
  // One 1-unit wait, counted on the loop alone and held on the clock: what the clock costs.
  double oneUnitLoopUs = 0;
  double oneUnitHeldUs = 0;
  double clockReadNs = 0;
  std::vector<OperationFigures> operations;
  double accessUsNullPort = 0;
  double accessUsSimBoard = 0;
  std::vector<WaitComparison> waits;
  std::vector<WritePulses> pulses;
};

void PrintTable(const Figures& figures, std::ostream& out);
void PrintJson(const Figures& figures, std::ostream& out);

}  // namespace zelkor::bench

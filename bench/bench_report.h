// The benchmark's figures, and the two ways it prints them: a table for people and one JSON
// object for comparing runs.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zelkor::bench {

struct OperationFigures {
  std::string name;  // blank, read, write-rapid, write-normal, delay-test
  double wallSeconds;
  double prescribedSeconds;  // the protocol's own delay units at 5 us
  double Ratio() const { return wallSeconds / prescribedSeconds; }
};

struct Figures {
  std::string load;  // none, calibration, throughout
  int busyProcesses = 0;
  bool clockFloor = true;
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
};

void PrintTable(const Figures& figures, std::ostream& out);
void PrintJson(const Figures& figures, std::ostream& out);

}  // namespace zelkor::bench

// Processes that only burn processor time, to show what a busy machine does to the delay unit.
#pragma once

#include <sys/types.h>

#include <vector>

namespace zelkor::bench {

class BusyProcesses {
 public:
  explicit BusyProcesses(int count);
  ~BusyProcesses() { Stop(); }
  BusyProcesses(const BusyProcesses&) = delete;
  BusyProcesses& operator=(const BusyProcesses&) = delete;

  // Kills and reaps them all; later calls do nothing.
  void Stop();

 private:
  std::vector<pid_t> children_;
};

}  // namespace zelkor::bench

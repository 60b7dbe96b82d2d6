// The board taken for a front end's run and given back at its end, the same for the window
// and zelkor-cli: the delay unit is measured when it is taken, the priority raised while it
// drives the board, and at the end the board is left in its safe state before the priority
// goes back to normal.
#pragma once

#include "line_protocol/line_protocol.h"
#include "timing/timing_services.h"

namespace zelkor {

// Whether the run measures the delay unit and raises its priority; a simulated board in
// zelkor-cli needs neither.
enum class HostTuning { Tuned, LeftAlone };

// When the end of the run puts the board in its safe state: the window always does; zelkor-cli
// only after a termination signal, on a board that was found and showed no fault.
enum class SafeStateAtEnd { Always, AfterTermination };

class BoardSession {
 public:
  // Measures the delay unit, when tuned.
  BoardSession(LineProtocol& line, TimingServices& timing, HostTuning tuning,
               SafeStateAtEnd safeState);
  // Gives the board back, when GiveBack has not.
  ~BoardSession();
  BoardSession(const BoardSession&) = delete;
  BoardSession& operator=(const BoardSession&) = delete;

  // The time-critical thread in a high-priority process, when tuned.
  void RaisePriority();
  // The safe state as chosen, then the priority back to normal where it was raised. Once.
  void GiveBack();

 private:
  bool SafeStateDue() const;

  LineProtocol& line_;
  TimingServices& timing_;
  HostTuning tuning_;
  SafeStateAtEnd safeState_;
  bool raised_ = false;
  bool givenBack_ = false;
};

}  // namespace zelkor

// The program's run, shared by the program on the real port and the one on the simulated
// board: the platform gate, the main window on the given port space, the event loop.
#pragma once

#include <string>

#include "image_files/file_calls.h"
#include "line_protocol/board_link.h"
#include "timing/timing_services.h"

namespace zelkor {

class RunRecordKeeper;
class TerminationSignalCatcher;

inline constexpr int kExitNormal = 0;

struct ZelkorRun {
  // The gate's answer: whether this process may drive the I/O ports at all.
  bool platformAllowsPortAccess = false;
  // The board on the given port space, as the window drives it.
  BoardLink& board;
  TimingServices& timing;
  // The operating system's file calls, for the file commands.
  FileCalls& files;
  std::string programPath;
  // Made before the ports were opened, so that a signal since then has only been noted; none
  // where a signal keeps its default action.
  TerminationSignalCatcher* signalCatcher = nullptr;
  // Keeps the port's record while an operation has programming voltage on the board; none on
  // the simulated board.
  RunRecordKeeper* records = nullptr;
};

// Needs a QApplication. A refusal by the gate is shown and ends the run with exit code 0
// before any window exists and before the ports or the priorities are touched. A termination
// signal that arrives before the window is up lets start-up run to its end, then closes the
// board down without showing the window.
int RunZelkor(const ZelkorRun& run);

}  // namespace zelkor

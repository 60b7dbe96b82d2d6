// The simulated board of one run, as its options ask for it: board, chip and faults, the
// state file held for the run, and the trace of every port access.
#pragma once

#include <memory>
#include <string>

#include "port_access/port.h"
#include "port_access/recording_port.h"
#include "sim/board_assembly.h"
#include "sim/sim_options.h"
#include "sim/simulated_ports.h"
#include "sim/trace_file.h"

namespace zelkor::sim {

class SimulatedBoard {
  struct AssembleKey {
    explicit AssembleKey() = default;
  };

 public:
  // None, with the reason in error, when a file cannot be read, made or locked. The image and
  // the state file are read and the state file written through files.
  static std::unique_ptr<SimulatedBoard> Assemble(const SimOptions& options, FileCalls& files,
                                                  std::string& error);

  SimulatedBoard(AssembleKey, AssembledBoard assembled, FileCalls& files, std::string statePath,
                 std::unique_ptr<TraceFile> trace);
  SimulatedBoard(const SimulatedBoard&) = delete;
  SimulatedBoard& operator=(const SimulatedBoard&) = delete;

  // What the program drives: through the trace when there is one, else the board itself, as a
  // recording without a trace would only pile up in memory.
  Port& Ports();
  ProgrammerBoard& Board() { return *assembled_.board; }
  // The address the board answers at: the port this run takes.
  std::uint16_t Base() const { return assembled_.board->Base(); }
  // The ports a search tries on this board's port space, and which a kernel would list.
  SimulatedPorts& Search() { return search_; }
  // What the link that drives the board tells of every wait: the board counts its own time.
  WaitListener& Waits() { return assembled_.board->OwnClock(); }

  // Writes the chip in the socket back to the state file; an empty text on success.
  std::string SaveState();
  // Writes the rest of the trace and closes it, once the program is done with the board; an
  // empty text when there is none or every line got in, else why not.
  std::string FinishTrace();

 private:
  AssembledBoard assembled_;
  FileCalls& files_;
  std::string statePath_;
  std::unique_ptr<TraceFile> trace_;
  RecordingPort recorder_;
  SimulatedPorts search_;
};

}  // namespace zelkor::sim

/*
 * Builds a run's simulated board in two steps: AssembleBoard makes the board, chip and faults,
 * then a trace file is opened only when a trace path is given, and the private key keeps
 * construction inside Assemble. Port accesses go through a recorder that streams to that trace, or
 * else straight to the board, while SaveState and FinishTrace are left for the caller to run at
 * the end.
 */
#include "sim/simulated_board.h"

#include "sim/state_file.h"

namespace zelkor::sim {

std::unique_ptr<SimulatedBoard> SimulatedBoard::Assemble(const SimOptions& options,
                                                         FileCalls& files, std::string& error) {
  AssembledBoard assembled = AssembleBoard(options, files);
  if (!assembled.board) {
    error = assembled.error;
    return nullptr;
  }
  std::unique_ptr<TraceFile> trace;
  if (!options.tracePath.empty()) {
    trace = TraceFile::Create(options.tracePath, error);
    // A trace file that cannot be made fails the whole assembly, with the reason TraceFile::Create
    // gave left in error.
    if (!trace) return nullptr;
  }
  return std::make_unique<SimulatedBoard>(AssembleKey{}, std::move(assembled), files,
                                          options.statePath, std::move(trace));
}

SimulatedBoard::SimulatedBoard(AssembleKey, AssembledBoard assembled, FileCalls& files,
                               std::string statePath, std::unique_ptr<TraceFile> trace)
    : assembled_(std::move(assembled)),
      files_(files),
      statePath_(std::move(statePath)),
      trace_(std::move(trace)),
      recorder_(*assembled_.board, assembled_.board->Clock()),
      search_(assembled_.board->Base()) {
  if (trace_) recorder_.StreamTo(trace_->Stream());
}

Port& SimulatedBoard::Ports() {
  return trace_ ? static_cast<Port&>(recorder_) : *assembled_.board;
}

std::string SimulatedBoard::SaveState() {
  return SaveChipState(files_, *assembled_.board, statePath_);
}

std::string SimulatedBoard::FinishTrace() {
  return trace_ ? trace_->Close() : std::string();
}

}  // namespace zelkor::sim

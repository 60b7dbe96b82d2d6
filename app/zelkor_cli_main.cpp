// zelkor-cli: one command on one chip, for scripts and batches, with the window's own
// operations; --sim puts the simulated board in place of the parallel port.
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/cli_commands.h"
#include "app/cli/cli_options.h"
#include "app/cli/exit_codes.h"
#include "app/cli/terminal_feedback.h"
#include "app/platform_gate.h"
#include "app/signal_catcher.h"
#include "link/hardware_ports.h"
#include "link/linux_timing_services.h"
#include "link/port_registers.h"
#include "link/wait_clock.h"
#include "sim/simulated_board.h"

namespace {

int RunOnPorts(const std::string& program, const zelkor::cli::CliRequest& request,
               zelkor::Port& ports, bool realBoard) {
  const zelkor::PortBinding bound(ports);
  zelkor::cli::TerminalFeedback feedback(std::cerr, ::isatty(STDERR_FILENO) == 1);
  if (request.force) feedback.AnswerQuestions(zelkor::ConfirmAnswer::Yes);
  zelkor::LinuxTimingServices timing;
  return zelkor::cli::RunCommand(
      {request, feedback, timing, realBoard, std::cout, std::cerr, program});
}

int RunOnSimulatedBoard(const std::string& program, const zelkor::cli::CliRequest& request) {
  const zelkor::sim::ParsedOptions parsed = zelkor::sim::ParseSimOptions(request.simArgs);
  std::string error = parsed.error;
  std::unique_ptr<zelkor::sim::SimulatedBoard> simulated;
  if (error.empty()) simulated = zelkor::sim::SimulatedBoard::Assemble(parsed.options, error);
  if (!simulated) {
    std::cerr << program << ": " << error << '\n';
    return zelkor::cli::kExitBadUsage;
  }
  const int exitCode = RunOnPorts(program, request, simulated->Ports(), false);
  if (const std::string saveError = simulated->SaveState(); !saveError.empty()) {
    std::cerr << program << ": " << saveError << '\n';
    return zelkor::cli::kExitBadUsage;
  }
  return exitCode;
}

int RunOnParallelPort(const std::string& program, const zelkor::cli::CliRequest& request) {
  // The ports are opened only once the gate has let the program through.
  const zelkor::GateAnswer gate = zelkor::AskPlatformGate(program);
  if (!gate.allowed) {
    std::cerr << gate.refusalHint << std::flush;
    return zelkor::cli::kExitBoardFault;
  }
  const std::unique_ptr<zelkor::Port> ports = zelkor::OpenHardwarePorts();
  // A real chip sees every wait: none may be shorter than its units at 5 us.
  zelkor::MonotonicWaitClock clock;
  const zelkor::WaitClockBinding holdWaitsToTheClock(clock);
  return RunOnPorts(program, request, *ports, true);
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string program = "zelkor-cli";
  const zelkor::cli::ParsedCommandLine parsed = zelkor::cli::ParseCommandLine(
      program, std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
  if (!parsed.request) return parsed.exitCode;
  // From here a signal is only noted: the operation ends at its next address step.
  const zelkor::TerminationSignalCatcher noteSignals;
  const zelkor::cli::CliRequest& request = *parsed.request;
  const bool needsBoard =
      !(request.command == zelkor::cli::Command::Checksum && !request.file.empty());
  if (!needsBoard) {
    zelkor::FloatingPort nothing;
    return RunOnPorts(program, request, nothing, false);
  }
  return request.sim ? RunOnSimulatedBoard(program, request) : RunOnParallelPort(program, request);
}

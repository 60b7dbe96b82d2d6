// zelkor-cli's commands: each runs the program's own chip operations on the bound port space,
// with the terminal feedback for the operator, and turns their outcome into the report on
// standard output and the exit code.
#pragma once

#include <ostream>
#include <string>

#include "app/cli/cli_feedback.h"
#include "app/cli/cli_options.h"
#include "link/timing_services.h"

namespace zelkor::cli {

struct CliRun {
  const CliRequest& request;
  CliFeedback& feedback;
  TimingServices& timing;
  // A board on the parallel port: measure the delay unit and raise the priority while it is
  // driven, as the window does. The simulated board counts its time in delay units itself,
  // so it needs neither and runs as fast as the machine allows.
  bool realBoard;
  std::ostream& out;  // results: checksums, differences, the verdict
  std::ostream& err;  // refusals and faults, each one line
  std::string program;
};

// The exit code of the command. The port space must be bound.
int RunCommand(const CliRun& run);

}  // namespace zelkor::cli

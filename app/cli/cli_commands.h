// zelkor-cli's commands: each runs the program's own chip operations on the board's link,
// with the terminal feedback for the operator, and turns their outcome into the command's
// report. They print nothing of their result: the renderers write the report.
#pragma once

#include "app/cli/cli_run.h"
#include "app/cli/command_report.h"

namespace zelkor::cli {

// What the command did, its exit code included.
CommandReport RunCommand(const CliRun& run);

}  // namespace zelkor::cli

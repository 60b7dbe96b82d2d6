// zelkor-cli write: one chip, or chip after chip in a production run.
#pragma once

#include "app/cli/cli_run.h"
#include "app/cli/command_report.h"

namespace zelkor::cli {

void Write(const CliRun& run, CommandReport& report);

}  // namespace zelkor::cli

// What every zelkor-cli command shares: its report's first fields, the refusal of a file and
// the end of an operation that did not do its work.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/cli_run.h"
#include "app/cli/command_report.h"
#include "line_protocol/chip_geometry.h"
#include "operations/operation_outcome.h"

namespace zelkor::cli {

ImageFormat FormatFor(const CliRequest& request);

// The report with what the command line asked for and no result yet; also the report of a
// run that ends before or after its command.
CommandReport ReportOfRequest(const CliRequest& request);
CommandReport StartReport(const CliRun& run);

// The chip operation's outcome as the command's.
void SetOutcome(CommandReport& report, Outcome outcome);
// A refusal of zelkor-cli itself: the outcome and the message.
void Refuse(const CliRun& run, CommandReport& report, CommandOutcome outcome, CliMessage message);

// The image the command line names, placed in a chip of this type; a refusal otherwise.
std::optional<std::vector<std::uint8_t>> LoadFile(const CliRun& run, Chip chip,
                                                  CommandReport& report);

// An operation that did not do its work: its outcome, and the message that says why where the
// outcome has one of its own.
CommandReport& Failed(const CliRun& run, CommandReport& report, Outcome outcome);

// What the operations told the operator, for the report.
void KeepWhatWasTold(const CliRun& run, CommandReport& report);

}  // namespace zelkor::cli

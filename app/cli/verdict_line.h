// The one line that ends every zelkor-cli run, success included: what came of the command, in
// the words given, with the lowest address where something was found. It is the last line on
// standard error, so that a person or a log sees the end of a run in one place.
#pragma once

#include <string>

#include "app/cli/command_report.h"
#include "app/cli/words.h"

namespace zelkor::cli {

// Failures are the program's line, "zelkor-cli: ...", as its other faults.
std::string VerdictLine(const CommandReport& report, const std::string& program,
                        const Words& words);

// "; but 1 pulse lasted 10 times its width or more: ...": what a write that verified adds to
// its line when a pulse held the chip at programming voltage far beyond its datasheet; empty
// otherwise.
std::string OverlongPulseNote(const CommandReport& report, const Words& words);

// Whether the terminal told the report's reason as it happened, last: no line says it again.
bool ReasonTold(const CommandReport& report);

// The production run's summary, one line.
std::string SummaryLine(const ProductionSummary& summary, const Words& words);

}  // namespace zelkor::cli

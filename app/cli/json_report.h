// What a zelkor-cli command did, as the one JSON object --json prints on standard output when
// the command ends, also when it fails. Every field a script may want is there under the same
// name for every command; what a command did not reach is null.
#pragma once

#include <nlohmann/json.hpp>

#include "app/cli/command_report.h"

namespace zelkor::cli {

// The object, with at most kMismatchesListed mismatches, addresses and unstable bytes each.
nlohmann::ordered_json ToJson(const CommandReport& report);

// A production run's summary, the object's "run".
nlohmann::ordered_json SummaryJson(const ProductionSummary& summary);

// Pulses by address, each with its width in microseconds, as the object and the log name them.
nlohmann::ordered_json PulseListJson(const std::vector<StretchedPulse>& pulses);

// The object's "message": its kind's name, its fields and its line in English, the same in
// every locale.
nlohmann::ordered_json MessageJson(const CliMessage& message);

}  // namespace zelkor::cli

// How a production run ended and what it did, as values for its report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/cli/cli_message.h"
#include "app/cli/command_outcome.h"

namespace zelkor::cli {

// The ends of a production run that are no outcome of their own.
enum class RunEnd {
  Quit,           // the operator's q
  EndOfInput,     // the operator's input ended, or there was none
  SerialsUsedUp,  // the serial numbers the field holds are given
};

// What stopped a production run: one of those, or the outcome that ended it early (a board
// fault a chip met, an interrupt, the log or the results that could not be written).
using RunStop = std::variant<RunEnd, CommandOutcome>;

// "quit", "end_of_input", "serials_used_up" or the outcome's name: the run's stopped_by in the
// JSON object.
const char* StopName(const RunStop& stop);

struct ProductionSummary {
  int chips = 0;
  int verified = 0;
  std::vector<std::uint32_t> serialsGiven;
  RunStop stoppedBy = RunEnd::EndOfInput;
  // Why the run itself failed (the log, the results, an interrupt between chips), for the
  // operator; a chip's own failure is in its line.
  std::optional<CliMessage> failure;
};

// What stopped the run when that was an outcome; else done when every chip verified,
// chips_failed or no_chips otherwise.
CommandOutcome RunOutcome(const ProductionSummary& summary);

}  // namespace zelkor::cli

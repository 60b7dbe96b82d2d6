// How a production run ended and what it did, as values for its report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/cli_message.h"
#include "app/cli/command_outcome.h"

namespace zelkor::cli {

// What ended a production run.
enum class RunEnd {
  Quit,           // the operator's q
  EndOfInput,     // the operator's input ended, or there was none
  SerialsUsedUp,  // the serial numbers the field holds are given
  NoBoard,        // the board fault a chip met: the next chip would meet it too
  LatchFault,
  CountError,
  Interrupted,   // a termination signal, during a chip or while the run waited for one
  LogFailed,     // a chip's line could not be written to the log
  OutputFailed,  // the results could not be written
};

// "quit", "end_of_input", ...: the run's stopped_by in the JSON object.
const char* RunEndName(RunEnd end);

struct ProductionSummary {
  int chips = 0;
  int verified = 0;
  std::vector<std::uint32_t> serialsGiven;
  RunEnd stoppedBy = RunEnd::EndOfInput;
  // Why the run itself failed (the log, the results, an interrupt between chips), for the
  // operator; a chip's own failure is in its line.
  std::optional<CliMessage> failure;
};

// done when every chip verified, chips_failed or no_chips otherwise, or what stopped the run
// when that was a fault or an interrupt.
CommandOutcome RunOutcome(const ProductionSummary& summary);

}  // namespace zelkor::cli

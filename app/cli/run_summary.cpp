#include "app/cli/run_summary.h"

#include "app/cli/outcome_names.h"

namespace zelkor::cli {

namespace {

// The ends of a run that are a command outcome of their own: what met the chip, or the run's
// output. The others end a run that did what it was asked.
std::optional<CommandOutcome> OutcomeOfRunEnd(RunEnd end) {
  switch (end) {
    case RunEnd::NoBoard:
      return CommandOutcome::NoBoard;
    case RunEnd::LatchFault:
      return CommandOutcome::LatchFault;
    case RunEnd::CountError:
      return CommandOutcome::CountError;
    case RunEnd::Interrupted:
      return CommandOutcome::Interrupted;
    case RunEnd::LogFailed:
      return CommandOutcome::LogFailed;
    case RunEnd::OutputFailed:
      return CommandOutcome::OutputFailed;
    case RunEnd::Quit:
    case RunEnd::EndOfInput:
    case RunEnd::SerialsUsedUp:
      break;
  }
  return std::nullopt;
}

}  // namespace

const char* RunEndName(RunEnd end) {
  if (const auto outcome = OutcomeOfRunEnd(end)) return OutcomeName(*outcome);
  switch (end) {
    case RunEnd::Quit:
      return "quit";
    case RunEnd::EndOfInput:
      return "end_of_input";
    case RunEnd::SerialsUsedUp:
      return "serials_used_up";
    default:
      return "unknown";
  }
}

CommandOutcome RunOutcome(const ProductionSummary& summary) {
  if (const auto outcome = OutcomeOfRunEnd(summary.stoppedBy)) return *outcome;
  // A run that programmed no chip did not do what it was started for.
  if (summary.chips == 0) return CommandOutcome::NoChips;
  return summary.verified == summary.chips ? CommandOutcome::Done : CommandOutcome::ChipsFailed;
}

}  // namespace zelkor::cli

// The names zelkor-cli gives outcomes in its JSON and its log lines.
#pragma once

#include "app/cli/command_outcome.h"

namespace zelkor::cli {

// Maps each outcome to the snake_case name that the JSON and the log lines carry. Scripts may
// match these names, so renaming one changes the output format. Being constexpr, it can also be
// evaluated at compile time.
constexpr const char* OutcomeName(CommandOutcome outcome) {
  switch (outcome) {
    case CommandOutcome::Done:
      return "done";
    case CommandOutcome::NoBoard:
      return "no_board";
    case CommandOutcome::LatchFault:
      return "latch_fault";
    case CommandOutcome::CountError:
      return "count_error";
    case CommandOutcome::NotBlank:
      return "not_blank";
    case CommandOutcome::Mismatches:
      return "mismatches";
    case CommandOutcome::NotProgrammable:
      return "not_programmable";
    case CommandOutcome::Refused:
      return "refused";
    case CommandOutcome::Interrupted:
      return "interrupted";
    case CommandOutcome::Unstable:
      return "unstable";
    case CommandOutcome::ChipsFailed:
      return "chips_failed";
    case CommandOutcome::NoChips:
      return "no_chips";
    case CommandOutcome::BadUsage:
      return "bad_usage";
    case CommandOutcome::BadFile:
      return "bad_file";
    case CommandOutcome::LogFailed:
      return "log_failed";
    case CommandOutcome::OutputFailed:
      return "output_failed";
    case CommandOutcome::StateNotSaved:
      return "state_not_saved";
    case CommandOutcome::TraceNotWritten:
      return "trace_not_written";
  }
  // A value the switch does not list, such as one cast from an integer, gets this name instead of
  // leaving the function without a return.
  return "unknown";
}

}  // namespace zelkor::cli

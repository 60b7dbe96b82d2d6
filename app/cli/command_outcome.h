// How a zelkor-cli command ended, as one value from the operation to the exit code and the
// JSON object: both are made from it where they are written, never from each other.
#pragma once

#include "operations/operation_outcome.h"

namespace zelkor::cli {

enum class CommandOutcome {
  // The chip operations' own ends.
  Done,
  NoBoard,
  LatchFault,
  CountError,
  NotBlank,
  Mismatches,
  NotProgrammable,
  Refused,
  Interrupted,
  // zelkor-cli's.
  Unstable,         // read --passes: a byte read differently between the passes
  ChipsFailed,      // write --repeat: not every chip verified
  NoChips,          // write --repeat: the run ended before its first chip
  BadUsage,         // the command line
  BadFile,          // a file that cannot be read or written
  LogFailed,        // write --repeat: a chip's line could not be written to the log
  OutputFailed,     // standard output could not take the results
  StateNotSaved,    // the simulated chip could not be written back to its state file
  TraceNotWritten,  // the simulated board's trace could not be written
};

constexpr CommandOutcome CommandOutcomeOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::Done:
      return CommandOutcome::Done;
    case Outcome::NoBoard:
      return CommandOutcome::NoBoard;
    case Outcome::LatchFault:
      return CommandOutcome::LatchFault;
    case Outcome::CountError:
      return CommandOutcome::CountError;
    case Outcome::NotBlank:
      return CommandOutcome::NotBlank;
    case Outcome::Mismatches:
      return CommandOutcome::Mismatches;
    case Outcome::NotProgrammable:
      return CommandOutcome::NotProgrammable;
    case Outcome::Refused:
      return CommandOutcome::Refused;
    case Outcome::Interrupted:
      break;
  }
  return CommandOutcome::Interrupted;
}

}  // namespace zelkor::cli

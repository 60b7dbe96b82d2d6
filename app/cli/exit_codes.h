// What zelkor-cli tells the script that ran it.
#pragma once

#include "app/cli/command_outcome.h"
#include "operations/operation_outcome.h"

namespace zelkor::cli {

inline constexpr int kExitDone = 0;  // done, and verified where the command verifies
// the chip differs, is not blank or cannot be programmed; a production run without every
// chip verified
inline constexpr int kExitDiffers = 1;
// a bad command line or image file, or an output that cannot be written
inline constexpr int kExitBadUsage = 2;
inline constexpr int kExitBoardFault = 3;   // no board answered, or the board is faulty
inline constexpr int kExitInterrupted = 4;  // a termination signal ended the command

constexpr int ExitCodeOf(CommandOutcome outcome) {
  switch (outcome) {
    case CommandOutcome::Done:
      return kExitDone;
    case CommandOutcome::NotBlank:
    case CommandOutcome::Mismatches:
    case CommandOutcome::NotProgrammable:
    case CommandOutcome::Refused:
    case CommandOutcome::Unstable:
    case CommandOutcome::ChipsFailed:
    case CommandOutcome::NoChips:
      return kExitDiffers;
    case CommandOutcome::BadUsage:
    case CommandOutcome::BadFile:
    case CommandOutcome::LogFailed:
    case CommandOutcome::OutputFailed:
    case CommandOutcome::StateNotSaved:
    case CommandOutcome::TraceNotWritten:
      return kExitBadUsage;
    case CommandOutcome::NoBoard:
    case CommandOutcome::LatchFault:
    case CommandOutcome::CountError:
      return kExitBoardFault;
    case CommandOutcome::Interrupted:
      return kExitInterrupted;
  }
  return kExitBoardFault;
}

// The exit code of a chip operation's outcome, whatever the operator was shown.
constexpr int ExitCodeOf(Outcome outcome) {
  return ExitCodeOf(CommandOutcomeOf(outcome));
}

}  // namespace zelkor::cli

// What zelkor-cli tells the script that ran it.
#pragma once

#include "operations/operation_outcome.h"

namespace zelkor::cli {

inline constexpr int kExitDone = 0;        // done, and verified where the command verifies
inline constexpr int kExitDiffers = 1;     // the chip differs, is not blank or cannot be programmed
inline constexpr int kExitBadUsage = 2;    // a bad command line or a bad image file
inline constexpr int kExitBoardFault = 3;  // no board answered, or the board is faulty
inline constexpr int kExitInterrupted = 4;  // a termination signal ended the command

// The exit code of a chip operation's outcome, whatever the operator was shown.
constexpr int ExitCodeOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::Done:
      return kExitDone;
    case Outcome::NotBlank:
    case Outcome::Mismatches:
    case Outcome::NotProgrammable:
    case Outcome::Refused:
      return kExitDiffers;
    case Outcome::NoBoard:
    case Outcome::LatchFault:
    case Outcome::CountError:
      return kExitBoardFault;
    case Outcome::Interrupted:
      return kExitInterrupted;
  }
  return kExitBoardFault;
}

}  // namespace zelkor::cli

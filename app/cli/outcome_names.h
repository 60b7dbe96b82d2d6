// The names zelkor-cli gives outcomes in its JSON and its log lines.
#pragma once

#include "operations/operation_outcome.h"

namespace zelkor::cli {

// Outcomes of zelkor-cli itself, beyond those of the chip operations.
inline constexpr const char* kBadUsageName = "bad_usage";
inline constexpr const char* kBadFileName = "bad_file";
inline constexpr const char* kUnstableName = "unstable";
inline constexpr const char* kChipsFailedName = "chips_failed";

constexpr const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Done:
      return "done";
    case Outcome::NoBoard:
      return "no_board";
    case Outcome::LatchFault:
      return "latch_fault";
    case Outcome::CountError:
      return "count_error";
    case Outcome::NotBlank:
      return "not_blank";
    case Outcome::Mismatches:
      return "mismatches";
    case Outcome::NotProgrammable:
      return "not_programmable";
    case Outcome::Refused:
      return "refused";
    case Outcome::Interrupted:
      return "interrupted";
  }
  return "unknown";
}

}  // namespace zelkor::cli

// How a zelkor-cli command ended, a chip command's or a production run's, as one value from the
// operation to the exit code and the JSON object, and the one table that names and words each.
#pragma once

#include <array>
#include <cstddef>

#include "app/cli/words.h"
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

// The number of outcomes: each has its row below.
inline constexpr std::size_t kCommandOutcomes =
    static_cast<std::size_t>(CommandOutcome::TraceNotWritten) + 1;

// What zelkor-cli tells the script that ran it.
inline constexpr int kExitDone = 0;  // done, and verified where the command verifies
// the chip differs, is not blank or cannot be programmed; a production run without every
// chip verified
inline constexpr int kExitDiffers = 1;
// a bad command line or image file, or an output that cannot be written
inline constexpr int kExitBadUsage = 2;
inline constexpr int kExitBoardFault = 3;   // no board answered, or the board is faulty
inline constexpr int kExitInterrupted = 4;  // a termination signal ended the command

// An interrupted command's words: its message and its verdict say the same.
inline constexpr const char* kInterruptedWords =
    Marked("interrupted; the board is left in its safe state");

struct OutcomeRow {
  CommandOutcome outcome;
  const char* name;  // in the JSON object, the log's lines and a run's stopped_by
  int exitCode;
  // The verdict's words where the terminal has told what happened already; nothing: "failed"
  // with the outcome's words. {ports} stands for the ports the search tried.
  const char* verdict;
  // What ended it, in a few words for a person: a chip's line, a run's stop.
  const char* said;
};

inline constexpr std::array<OutcomeRow, kCommandOutcomes> kOutcomes{{
    {CommandOutcome::Done, "done", kExitDone, nullptr, Marked("done")},
    {CommandOutcome::NoBoard, "no_board", kExitBoardFault,
     Marked("looked at {ports}: check the cable and the board's power"),
     Marked("no board answered")},
    {CommandOutcome::LatchFault, "latch_fault", kExitBoardFault,
     Marked("the board's data latch failed its check: run diag with an empty socket"),
     Marked("the board's data latch failed its check")},
    {CommandOutcome::CountError, "count_error", kExitBoardFault,
     Marked("the board's address counter failed its check: run diag with an empty socket"),
     Marked("the board's address counter failed its check")},
    {CommandOutcome::NotBlank, "not_blank", kExitDiffers, nullptr, Marked("not blank")},
    {CommandOutcome::Mismatches, "mismatches", kExitDiffers, nullptr, Marked("did not verify")},
    {CommandOutcome::NotProgrammable, "not_programmable", kExitDiffers,
     Marked("the chip does not take programming: verify with the same image shows what it "
            "holds"),
     Marked("does not take programming")},
    {CommandOutcome::Refused, "refused", kExitDiffers, nullptr, Marked("refused")},
    {CommandOutcome::Interrupted, "interrupted", kExitInterrupted, kInterruptedWords,
     Marked("interrupted")},
    {CommandOutcome::Unstable, "unstable", kExitDiffers, nullptr, Marked("bits read unstable")},
    {CommandOutcome::ChipsFailed, "chips_failed", kExitDiffers, nullptr,
     Marked("not every chip verified")},
    {CommandOutcome::NoChips, "no_chips", kExitDiffers, nullptr, Marked("no chip programmed")},
    {CommandOutcome::BadUsage, "bad_usage", kExitBadUsage, nullptr, Marked("bad command line")},
    {CommandOutcome::BadFile, "bad_file", kExitBadUsage, nullptr, Marked("bad image file")},
    {CommandOutcome::LogFailed, "log_failed", kExitBadUsage, nullptr,
     Marked("the log could not take a line")},
    {CommandOutcome::OutputFailed, "output_failed", kExitBadUsage, nullptr,
     Marked("standard output could not take the results")},
    {CommandOutcome::StateNotSaved, "state_not_saved", kExitBadUsage, nullptr,
     Marked("the simulated chip was not saved")},
    {CommandOutcome::TraceNotWritten, "trace_not_written", kExitBadUsage, nullptr,
     Marked("the trace was not written")},
}};

// Each outcome's row is at its own place: an outcome added without its row, or a row out of
// place, does not compile.
constexpr bool EveryOutcomeInItsRow() {
  for (std::size_t i = 0; i < kOutcomes.size(); ++i) {
    if (static_cast<std::size_t>(kOutcomes[i].outcome) != i || !kOutcomes[i].name ||
        !kOutcomes[i].said) {
      return false;
    }
  }
  return true;
}
static_assert(EveryOutcomeInItsRow(), "one row per outcome, in the order of the outcomes");

constexpr const OutcomeRow& RowOf(CommandOutcome outcome) {
  return kOutcomes[static_cast<std::size_t>(outcome)];
}

constexpr const char* OutcomeName(CommandOutcome outcome) {
  return RowOf(outcome).name;
}

// The outcome in a few words, to be put in the user's words.
constexpr const char* OutcomeSaid(CommandOutcome outcome) {
  return RowOf(outcome).said;
}

constexpr int ExitCodeOf(CommandOutcome outcome) {
  return RowOf(outcome).exitCode;
}

// The board is missing or faulty, or a signal came: the next chip would meet the same.
constexpr bool EndsEveryChip(CommandOutcome outcome) {
  return ExitCodeOf(outcome) == kExitBoardFault || ExitCodeOf(outcome) == kExitInterrupted;
}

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

// The exit code of a chip operation's outcome, whatever the operator was shown.
constexpr int ExitCodeOf(Outcome outcome) {
  return ExitCodeOf(CommandOutcomeOf(outcome));
}

}  // namespace zelkor::cli

#include "app/cli/chip_session.h"

#include "operations/blank_check_read.h"

namespace zelkor::cli {

ChipSession::ChipSession(const CliRun& run, Chip chip)
    : run_(run),
      stopsHeld_(std::in_place, StopHeldLine(run.program, run.words)),
      chipType_(chip),
      line_(run.board, run.feedback, chipType_, UnfoundBoard::LeftAlone),
      op_{line_, run.feedback, chipType_, lastStepChanged_, OpeningFault::EndsOperation},
      buffer_(std::make_unique<ImageBytes>()),
      board_(line_, run.timing, run.realBoard ? HostTuning::Tuned : HostTuning::LeftAlone,
             SafeStateAtEnd::AfterTermination) {
  buffer_->fill(kErasedByte);
  run.feedback.ChipInSocket(chip);
  board_.RaisePriority();
}

ChipSession::~ChipSession() {
  // Giving the board back drives it too.
  HoldStops();
  run_.feedback.Finish();
  // After the last feedback, the board goes back: in its safe state after a termination signal
  // when a search has found one, as the window closes on one.
  board_.GiveBack();
}

void ChipSession::HoldStops() {
  if (!stopsHeld_) stopsHeld_.emplace(StopHeldLine(run_.program, run_.words));
}

OperationResult ChipSession::ReadWholeChip() {
  const OperationResult result = ReadChip(op_, *buffer_);
  run_.feedback.Finish();
  return result;
}

}  // namespace zelkor::cli

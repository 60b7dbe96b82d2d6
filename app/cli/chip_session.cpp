#include "app/cli/chip_session.h"

#include "link/delay_unit.h"
#include "link/termination.h"
#include "operations/blank_check_read.h"

namespace zelkor::cli {

ChipSession::ChipSession(const CliRun& run, Chip chip)
    : run_(run),
      chipType_(chip),
      line_(run.feedback, chipType_, UnfoundBoard::LeftAlone),
      op_{line_, run.feedback, chipType_, lastStepChanged_},
      buffer_(std::make_unique<ImageBytes>()) {
  buffer_->fill(kErasedByte);
  if (run.realBoard) {
    CalibrateDelay(run.timing);
    run.timing.SetThreadPriority(THREAD_PRIORITY_TIME_CRITICAL);
    run.timing.SetPriorityClass(HIGH_PRIORITY_CLASS);
  }
}

ChipSession::~ChipSession() {
  run_.feedback.Finish();
  // As the window closes on a termination signal: the board ends in its safe state, when a
  // search has found one.
  if (TerminationRequested() && line_.MayDrive() && !line_.FirstFault()) line_.EnterSafeState();
  if (run_.realBoard) {
    run_.timing.SetPriorityClass(NORMAL_PRIORITY_CLASS);
    run_.timing.SetThreadPriority(THREAD_PRIORITY_NORMAL);
  }
}

OperationResult ChipSession::ReadWholeChip() {
  const OperationResult result = ReadChip(op_, *buffer_);
  run_.feedback.Finish();
  return result;
}

}  // namespace zelkor::cli

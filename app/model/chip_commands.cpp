#include <iostream>

#include "app/model/zelkor_logic.h"
#include "app/shared/pulse_report.h"
#include "app/shared/words.h"
#include "image_files/file_paths.h"
#include "operations/blank_check_read.h"
#include "operations/diagnostics.h"
#include "operations/write_verify.h"

namespace zelkor {

void ZelkorLogic::bBlancClick(Sender sender) {
  const StopSignalHold stopsHeld = HoldStops();
  // The write button's sender makes the check silent, as the write's own check is.
  const BlankCheckMode mode =
      sender == Sender::bWrite ? BlankCheckMode::Silent : BlankCheckMode::Interactive;
  OperationContext op{line_, feedback_, ChipType, LastStepChanged};
  IsBlank = BlankCheck(op, mode).blank;
}

void ZelkorLogic::bReadClick(Sender) {
  const StopSignalHold stopsHeld = HoldStops();
  OperationContext op{line_, feedback_, ChipType, LastStepChanged};
  ReadChip(op, ImageBuffer);
}

void ZelkorLogic::bWriteClick(Sender) {
  const StopSignalHold stopsHeld = HoldStops();
  OperationContext op{line_, feedback_, ChipType, LastStepChanged};
  // The radio buttons cannot change while the write keeps the window busy.
  const WriteRequest request{ImageBuffer,
                             normalAlgorithm_ ? WriteAlgorithm::Normal : WriteAlgorithm::Rapid,
                             OverwriteChoice::Ask};
  const OperationResult result = WriteChip(op, request);
  IsBlank = result.blank;
  lastWritePulses_ = result.pulseWidths;
  // The window's texts stay as they are; the pulses are told on standard error.
  if (lastWritePulses_ && lastWritePulses_->count > 0) {
    std::cerr << FileNameOf(programPath_) << ": "
              << PulseReport(*lastWritePulses_, Words::English()) << '\n';
  }
}

void ZelkorLogic::bDiagClick(Sender) {
  const StopSignalHold stopsHeld = HoldStops();
  OperationContext op{line_, feedback_, ChipType, LastStepChanged};
  RunDiagnostics(op);
}

}  // namespace zelkor

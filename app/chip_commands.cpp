/*
 * Button handlers of ZelkorLogic: each builds an OperationContext from the link, the feedback, the
 * chip type and the LastStepChanged flag, and passes it to one chip operation. The write also
 * receives callbacks for choosing its algorithm and for running its blank check.
 */
#include "app/zelkor_logic.h"
#include "operations/blank_check_read.h"
#include "operations/diagnostics.h"
#include "operations/write_verify.h"

namespace zelkor {

void ZelkorLogic::bBlancClick(Sender sender) {
  // The write runs the check first, silently, and decides by IsBlank.
  const BlankCheckMode mode =
      sender == Sender::bWrite ? BlankCheckMode::Silent : BlankCheckMode::Interactive;
  OperationContext op{line_, feedback_, ChipType, LastStepChanged};
  BlankCheck(op, mode, IsBlank);
}

void ZelkorLogic::bReadClick(Sender) {
  OperationContext op{line_, feedback_, ChipType, LastStepChanged};
  ReadChip(op, ImageBuffer);
}

void ZelkorLogic::bWriteClick(Sender) {
  OperationContext op{line_, feedback_, ChipType, LastStepChanged};
  const WriteRequest request{
      ImageBuffer,
      [this] { return normalAlgorithm_ ? WriteAlgorithm::Normal : WriteAlgorithm::Rapid; },
      [this] {
        OperationContext check{line_, feedback_, ChipType, LastStepChanged};
        return BlankCheck(check, BlankCheckMode::Silent, IsBlank);
      },
      IsBlank};
  WriteChip(op, request);
}

void ZelkorLogic::bDiagClick(Sender) {
  OperationContext op{line_, feedback_, ChipType, LastStepChanged};
  RunDiagnostics(op);
}

}  // namespace zelkor

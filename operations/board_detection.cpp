/*
 * Runs the board search alone; its outcome comes only from faults the search notes.
 */
#include "operations/board_detection.h"

namespace zelkor {

OperationResult DetectBoard(OperationContext& op) {
  op.line.ForgetFaults();
  op.line.DetectProgrammer();
  OperationResult result;
  result.outcome = FinalOutcome(op, Outcome::Done);
  return result;
}

}  // namespace zelkor

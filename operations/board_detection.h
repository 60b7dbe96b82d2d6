// The board search on its own, as zelkor-cli's detect runs it: found at one of the two port
// addresses and left in its safe state, or not found.
#pragma once

#include "operations/operation_frame.h"

namespace zelkor {

// Done when a board answered and its safe state's latch load read back.
OperationResult DetectBoard(OperationContext& op);

}  // namespace zelkor

// The two operations that only read the chip: the blank check, interactive from its button
// or silent before a write, and the read of the whole chip into the image buffer.
#pragma once

#include <cstdint>

#include "image/image_buffer.h"
#include "operations/operation_frame.h"

namespace zelkor {

enum class BlankCheckMode { Interactive, Silent };

// The result is blank only when the board answered, every byte read 0xFF and the counting
// check passed. It names the byte other than 0xFF that ended the check, if one did; a board
// fault met anywhere, even after a blank scan, is its outcome.
OperationResult BlankCheck(OperationContext& op, BlankCheckMode mode);

// The silent check's verdict on a chip that a read has just read whole and counted right, with
// no scan of its own: the board is searched for again, as the check's opening does, and the
// first byte other than 0xFF is the one the check's scan order meets first in content.
OperationResult BlankCheckOfRead(OperationContext& op, const ImageBytes& content);

// Replaces the chip's range of the buffer only when the whole scan has passed its counting
// check, so a failed read never leaves data the operator did not choose.
OperationResult ReadChip(OperationContext& op, ImageBytes& buffer);

}  // namespace zelkor

// The write: a silent blank check, the operator's word before a chip that is not blank is
// overwritten, the programming passes of the chosen algorithm at 6 V, and a verify pass at
// 5 V that counts every byte that does not read back as its image byte.
#pragma once

#include <cstdint>

#include "image/image_buffer.h"
#include "operations/operation_frame.h"

namespace zelkor {

// Phase 2 declares a byte unprogrammable at this attempt, after nine verifications.
inline constexpr int kRapidGiveUpAttempt = 10;

enum class WriteAlgorithm { Normal, Rapid };

// What the write does with a chip its silent blank check did not find blank. Always answers
// yes only where the check read a byte other than FF: a board that did not answer, or did not
// count right, is never written over.
enum class OverwriteChoice { Ask, Always, Never };

struct WriteRequest {
  const ImageBytes& image;
  WriteAlgorithm algorithm = WriteAlgorithm::Rapid;
  OverwriteChoice overwrite = OverwriteChoice::Ask;
};

// Runs its own silent blank check first. The result carries that check's verdict and first
// byte other than FF, the pulses of each pass and every byte the verify pass found different.
OperationResult WriteChip(OperationContext& op, const WriteRequest& request);

}  // namespace zelkor

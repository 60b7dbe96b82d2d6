// The write: a silent blank check (or the verdict of a read made just before it), the operator's
// word before a chip that is not blank is overwritten, the programming passes of the chosen
// algorithm at 6 V, and a verify pass at 5 V that counts every byte that does not read back as its
// image byte.
#pragma once

#include <cstdint>

#include "image/image_buffer.h"
#include "operations/operation_frame.h"

namespace zelkor {

// Phase 2 declares a byte unprogrammable at this attempt, after nine verifications.
inline constexpr int kRapidGiveUpAttempt = 10;

// A byte that needed more added pulses than this in phase 2 is marginal. A sound cell takes
// its image byte from phase 1's single pulse; one or two more are the spread of a sound chip.
inline constexpr int kMarginalAbovePulses = 2;

enum class WriteAlgorithm { Normal, Rapid };

// What the write does with a chip its silent blank check did not find blank. Always answers
// yes only where the check read a byte other than FF: a board that did not answer, or did not
// count right, is never written over.
enum class OverwriteChoice { Ask, Always, Never };

struct WriteRequest {
  const ImageBytes& image;
  WriteAlgorithm algorithm = WriteAlgorithm::Rapid;
  OverwriteChoice overwrite = OverwriteChoice::Ask;
  // The chip as a read made just before this write found it, whole and counted right, in the
  // buffer's layout: the blank verdict comes from it, and the write reads the chip no second
  // time before its first pulse. Null: the write's own silent blank check reads the chip.
  const ImageBytes* chipAsRead = nullptr;
  // With chipAsRead: a patch. Only the bytes where the image differs from the chip get pulses,
  // in every programming pass; the verify pass still checks every byte.
  bool onlyChangedBytes = false;
};

// Runs its own silent blank check first, or takes its verdict from the read it is given. The
// result carries that verdict and first byte other than FF, the pulses of each pass, the
// marginal bytes of RAPID's phase 2 and every byte the verify pass found different.
OperationResult WriteChip(OperationContext& op, const WriteRequest& request);

}  // namespace zelkor

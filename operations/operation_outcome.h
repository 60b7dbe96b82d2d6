// What an operation did, as values: the front ends decide from these alone, the JSON report
// and the production run's log included.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "timing/pulse_audit.h"

namespace zelkor {

enum class Outcome {
  Done,             // the operation did its work: found, blank, read, written and verified
  NoBoard,          // no board answered
  LatchFault,       // the data latch failed its read-back somewhere in the operation
  CountError,       // the address counter did not come round at the end of a pass
  NotBlank,         // the blank check met a byte other than FF
  Mismatches,       // the verify pass counted bytes that did not read back as written
  NotProgrammable,  // a byte resisted every pulse of RAPID's phase 2
  Refused,          // the chip was not blank and the operator did not allow the write
  Interrupted,      // a termination request ended the operation
};

// A byte of the chip, by its offset in the image buffer, and what it read.
struct NonBlankByte {
  std::uint16_t bufferOffset;
  std::uint8_t value;
};

// A byte of the verify pass that did not read back as its image byte.
struct ByteMismatch {
  std::uint16_t bufferOffset;
  std::uint8_t expected;
  std::uint8_t read;
};

// The byte RAPID's phase 2 gave up on: what it should hold, what it read at the last try and
// the short pulses phase 2 gave it.
struct GivenUpByte {
  std::uint16_t bufferOffset;
  std::uint8_t expected;
  std::uint8_t read;
  int pulses;
};

// A byte RAPID's phase 2 brought to its image byte only after more added pulses than a sound
// cell needs: the chip may not keep it.
struct MarginalByte {
  std::uint16_t bufferOffset;
  int pulses;  // the short pulses phase 2 added before the byte read back right
};

// Programming pulses given, by the pass that gave them.
struct PulseCounts {
  int normal = 0;
  int rapidPhase1 = 0;
  int rapidPhase2 = 0;
};

struct OperationResult {
  Outcome outcome = Outcome::Done;
  int bytesNotErased = 0;  // a read: the bytes other than FF
  // A blank check (the write's silent one included): whether the board answered, every byte
  // read FF and the scan counted right; else the byte that ended it, if a byte did.
  bool blank = false;
  std::optional<NonBlankByte> firstNonBlank;
  PulseCounts pulses;
  // A write's pulse widths, where the link's wait clock measured them.
  std::optional<PulseFigures> pulseWidths;
  int mismatchCount = 0;
  std::vector<ByteMismatch> mismatches;  // in the order the verify pass met them
  std::optional<GivenUpByte> givenUp;    // NotProgrammable: the byte that resisted
  std::vector<MarginalByte> marginal;    // RAPID: in the order phase 2 met them
};

}  // namespace zelkor

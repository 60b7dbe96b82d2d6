// What zelkor-cli prints about a chip's content: its checksums and, where it differs from an
// image, how many bytes differ, which kind of bit fault dominates and what to do about it, and
// the first of the bytes with the bits of each kind.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli/command_report.h"
#include "app/cli/words.h"
#include "image/mismatch_bits.h"
#include "operations/write_verify.h"

namespace zelkor::cli {

inline constexpr std::size_t kMismatchesListed = 16;

// "CRC-32: 0x........" and "Sum: 0x....", one line each.
void PrintChecksums(std::ostream& out, const ChipChecksums& checksums, const Words& words);

// What the chip went through before it was compared with the image. A write has just seen
// every bit the image wants at 1 read 1 (a blank chip, or --force's check), so such a bit at 0
// afterwards is unstable, not unerased; and it knows the algorithm that left bits at 1.
struct MismatchContext {
  std::optional<WriteAlgorithm> writtenWith;  // nothing: verify, on a chip of unknown past
};

// The count, the sentence for the dominant kind, then the first kMismatchesListed in address
// order, each with its bits of either kind.
void PrintMismatches(std::ostream& out, std::vector<ChipMismatch> mismatches, const Words& words,
                     const MismatchContext& context = {});

// One sentence: which kind of mismatching bits dominates, and what the operator should do.
std::string MismatchVerdict(const MismatchBitCounts& counts, const Words& words,
                            const MismatchContext& context = {});

// "0x1234" with digits hexadecimal digits.
std::string Hex(unsigned value, int digits);

}  // namespace zelkor::cli

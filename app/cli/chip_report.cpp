#include "app/cli/chip_report.h"

#include <algorithm>
#include <cstdio>

namespace zelkor::cli {

namespace {

std::string Bits(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " bit" : " bits");
}

// "9th".
std::string Ordinal(int n) {
  constexpr int kTens = 10;
  constexpr int kHundreds = 100;
  const char* suffix = "th";
  if (n % kHundreds < 11 || n % kHundreds > 13) {
    if (n % kTens == 1) suffix = "st";
    if (n % kTens == 2) suffix = "nd";
    if (n % kTens == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

}  // namespace

// RAPID checks a byte before each added pulse and gives up after the last pulse without
// another check: what it read came before that pulse, which may have done the work.
std::string GivenUpLastCheck(const GivenUp& g) {
  return "still " + Hex(g.read, 2) + " at the " + Ordinal(g.pulses) +
         " check; the last pulse was not checked";
}

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

void PrintChecksums(std::ostream& out, const ChipChecksums& checksums) {
  out << "CRC-32: " << Hex(checksums.crc32, 8) << "\nSum: " << Hex(checksums.sum, 4) << '\n';
}

namespace {

// Bits at 1 that the image wants at 0: what to try depends on the pulses they already had.
std::string UnprogrammedAdvice(const std::optional<WriteAlgorithm>& writtenWith) {
  if (writtenWith == WriteAlgorithm::Normal) {
    return "weak or dead cells that NORMAL's long pulses did not program; write it once more "
           "with --force, and replace the chip if the bits stay at 1.";
  }
  return "weak or dead cells, or a chip that needs longer pulses; write it again with --force "
         "--algorithm normal, and replace the chip if the bits stay at 1.";
}

// Bits at 0 that the image wants at 1: unerased on a chip of unknown past, unstable after a
// write that has just read them at 1.
std::string NotErasedAdvice(const MismatchContext& context) {
  if (context.writtenWith) {
    return "these bits read 1 just before the write, which never clears a bit the image has at "
           "1, so they are unstable: read the chip with --passes 5 to see them, and replace it.";
  }
  return "no pulse can bring a 0 back to 1; erase the chip with ultraviolet light and write it "
         "again. Bits that read 1 before the write are unstable instead: read --passes 5 shows "
         "them.";
}

}  // namespace

std::string MismatchVerdict(const MismatchBitCounts& counts, const MismatchContext& context) {
  const std::string notErased = Bits(counts.notErased) + " read 0 where the image has 1";
  const std::string unprogrammed = Bits(counts.unprogrammed) + " read 1 where the image has 0";
  switch (counts.Dominant()) {
    case MismatchKind::NotErased:
      return "Mostly not erased (" + notErased + ", " + unprogrammed +
             "): " + NotErasedAdvice(context);
    case MismatchKind::Unprogrammed:
      return "Mostly not programmed (" + unprogrammed + ", " + notErased +
             "): " + UnprogrammedAdvice(context.writtenWith);
    case MismatchKind::Both:
      break;
  }
  const std::string both =
      "Not erased and not programmed alike (" + notErased + ", " + unprogrammed + "): ";
  if (context.writtenWith) {
    return both +
           "the bits at 0 read 1 just before the write, so they are unstable, and the bits at 1 "
           "did not take; read the chip with --passes 5 to see them, and replace it.";
  }
  return both +
         "erase the chip with ultraviolet light, write it again, and replace it if bits stay at "
         "1.";
}

void PrintMismatches(std::ostream& out, std::vector<ChipMismatch> mismatches,
                     const MismatchContext& context) {
  std::sort(mismatches.begin(), mismatches.end(),
            [](const ChipMismatch& a, const ChipMismatch& b) { return a.address < b.address; });
  out << mismatches.size() << (mismatches.size() == 1 ? " byte differs" : " bytes differ");
  if (mismatches.size() > kMismatchesListed) out << "; the first " << kMismatchesListed;
  out << ":\n";
  const std::size_t listed = std::min(mismatches.size(), kMismatchesListed);
  for (std::size_t i = 0; i < listed; ++i) {
    const ChipMismatch& m = mismatches[i];
    out << "  " << Hex(m.address, 4) << ": expected " << Hex(m.expected, 2) << ", read "
        << Hex(m.read, 2);
    if (const std::uint8_t bits = NotErasedBits(m.expected, m.read)) {
      out << ", not erased " << Hex(bits, 2);
    }
    if (const std::uint8_t bits = UnprogrammedBits(m.expected, m.read)) {
      out << ", not programmed " << Hex(bits, 2);
    }
    out << '\n';
  }
  out << MismatchVerdict(CountMismatchBits(mismatches), context) << '\n';
}

}  // namespace zelkor::cli

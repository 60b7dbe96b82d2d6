/*
 * Turns a chip's checksums, and its differences from an image, into the operator's text; every
 * phrase goes through Words so that a language can replace it. PrintMismatches sorts the
 * mismatches by address and prints their count. It then lists up to kMismatchesListed of them,
 * each with its bits split into not-erased and not-programmed, and ends with one verdict sentence.
 * MismatchVerdict chooses that sentence from the dominant kind of bit fault and its advice from
 * MismatchContext, that is, whether a write came just before the comparison and with which
 * algorithm.
 */
#include "app/cli/chip_report.h"

#include <algorithm>
#include <cstdio>

namespace zelkor::cli {

std::string Hex(unsigned value, int digits) {
  char text[16];
  // The asterisk takes the width from digits: Hex(0x1A, 4) gives "0x001A", and a value with more
  // digits than asked prints all of them.
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

void PrintChecksums(std::ostream& out, const ChipChecksums& checksums, const Words& words) {
  out << words.Format("CRC-32: {crc}", fmt::arg("crc", Hex(checksums.crc32, 8))) << '\n'
      << words.Format("Sum: {sum}", fmt::arg("sum", Hex(checksums.sum, 4))) << '\n';
}

namespace {

// Bits at 1 that the image wants at 0: what to try depends on the pulses they already had.
std::string UnprogrammedAdvice(const std::optional<WriteAlgorithm>& writtenWith,
                               const Words& words) {
  // An empty optional never equals an enum value, so a verify gets the same advice as a rapid
  // write: try NORMAL.
  if (writtenWith == WriteAlgorithm::Normal) {
    return words.Text(
        "weak or dead cells that NORMAL's long pulses did not program; write it once more "
        "with --force, and replace the chip if the bits stay at 1.");
  }
  return words.Text(
      "weak or dead cells, or a chip that needs longer pulses; write it again with --force "
      "--algorithm normal, and replace the chip if the bits stay at 1.");
}

// Bits at 0 that the image wants at 1: unerased on a chip of unknown past, unstable after a
// write that has just read them at 1.
std::string NotErasedAdvice(const MismatchContext& context, const Words& words) {
  // Any write, whatever its algorithm, makes these zero bits unstable rather than unerased.
  if (context.writtenWith) {
    return words.Text(
        "these bits read 1 just before the write, which never clears a bit the image has at "
        "1, so they are unstable: read the chip with --passes 5 to see them, and replace it.");
  }
  return words.Text(
      "no pulse can bring a 0 back to 1; erase the chip with ultraviolet light and write it "
      "again. Bits that read 1 before the write are unstable instead: read --passes 5 shows "
      "them.");
}

// Every differing byte reads FF on a chip of unknown past: what a write cut short leaves,
// and a full write finishes, since a byte it did reach may read right and still be weak.
std::string NeverProgrammedVerdict(const MismatchBitCounts& counts, const Words& words) {
  return words.FormatPlural(
      "Never programmed ({count} byte reads FF where the image has data): a write cut short "
      "leaves this; write --force with the same image writes the chip whole, and replace it if "
      "the byte stays FF.",
      "Never programmed ({count} bytes read FF where the image has data): a write cut short "
      "leaves this; write --force with the same image writes the chip whole, and replace it if "
      "they stay FF.",
      counts.bytes, fmt::arg("count", counts.bytes));
}

}  // namespace

std::string MismatchVerdict(const MismatchBitCounts& counts, const Words& words,
                            const MismatchContext& context) {
  // Only on a verify, and only when every differing byte reads FF. Without counts.bytes > 0, an
  // empty list would match too, because 0 equals 0.
  if (!context.writtenWith && counts.bytes > 0 && counts.readErased == counts.bytes) {
    return NeverProgrammedVerdict(counts, words);
  }
  // The count and its verb come as one text, so that a language can make them agree.
  const std::string notErased = words.FormatPlural(
      "{count} bit read 0 where the image has 1", "{count} bits read 0 where the image has 1",
      counts.notErased, fmt::arg("count", counts.notErased));
  const std::string unprogrammed = words.FormatPlural(
      "{count} bit read 1 where the image has 0", "{count} bits read 1 where the image has 0",
      counts.unprogrammed, fmt::arg("count", counts.unprogrammed));
  // The mixed sentence and its advice are the defaults; the switch replaces both when one kind
  // dominates, and leaves them for Both.
  const char* sentence = Marked(
      "Not erased and not programmed alike ({not_erased}, "
      "{not_programmed}): {advice}");
  std::string advice =
      context.writtenWith
          ? words.Text(
                "the bits at 0 read 1 just before the write, so they are unstable, and "
                "the bits at 1 did not take; read the chip with --passes 5 to see them, "
                "and replace it.")
          : words.Text(
                "erase the chip with ultraviolet light, write it again, and replace it if "
                "bits stay at 1.");
  switch (counts.Dominant()) {
    case MismatchKind::NotErased:
      // The dominant kind's count comes first in the sentence, but the same Format call below
      // fills both placeholders in either order.
      sentence = Marked("Mostly not erased ({not_erased}, {not_programmed}): {advice}");
      advice = NotErasedAdvice(context, words);
      break;
    case MismatchKind::Unprogrammed:
      sentence = Marked("Mostly not programmed ({not_programmed}, {not_erased}): {advice}");
      advice = UnprogrammedAdvice(context.writtenWith, words);
      break;
    case MismatchKind::Both:
      break;
  }
  // Names that a sentence does not use are left unused, so all three arguments can always be
  // passed.
  return words.Format(sentence, fmt::arg("not_erased", notErased),
                      fmt::arg("not_programmed", unprogrammed), fmt::arg("advice", advice));
}

namespace {

std::string MismatchLine(const ChipMismatch& m, const Words& words) {
  std::string line = words.Format(
      "{address}: expected {expected}, read {read}", fmt::arg("address", Hex(m.address, 4)),
      fmt::arg("expected", Hex(m.expected, 2)), fmt::arg("read", Hex(m.read, 2)));
  // Each clause appears only when its mask is not zero. For example, expected 0xF0 read 0x71 has
  // bit 7 at 0 where the image has 1 and bit 0 at 1 where it has 0, so the line gets both clauses.
  if (const std::uint8_t bits = NotErasedBits(m.expected, m.read)) {
    line += words.Format(", not erased {bits}", fmt::arg("bits", Hex(bits, 2)));
  }
  if (const std::uint8_t bits = UnprogrammedBits(m.expected, m.read)) {
    line += words.Format(", not programmed {bits}", fmt::arg("bits", Hex(bits, 2)));
  }
  return line;
}

}  // namespace

void PrintMismatches(std::ostream& out, std::vector<ChipMismatch> mismatches, const Words& words,
                     const MismatchContext& context) {
  // The vector is taken by value, so this sort leaves the caller's order alone.
  std::sort(mismatches.begin(), mismatches.end(),
            [](const ChipMismatch& a, const ChipMismatch& b) { return a.address < b.address; });
  const std::size_t count = mismatches.size();
  // With 20 mismatches this prints "20 bytes differ; the first 16:" and lists 16 of them; with 16
  // or fewer, all of them are listed.
  if (count > kMismatchesListed) {
    out << words.FormatPlural("{count} byte differs; the first {listed}:",
                              "{count} bytes differ; the first {listed}:", count,
                              fmt::arg("count", count), fmt::arg("listed", kMismatchesListed));
  } else {
    out << words.FormatPlural("{count} byte differs:", "{count} bytes differ:", count,
                              fmt::arg("count", count));
  }
  out << '\n';
  const std::size_t listed = std::min(mismatches.size(), kMismatchesListed);
  for (std::size_t i = 0; i < listed; ++i)
    out << "  " << MismatchLine(mismatches[i], words) << '\n';
  // The verdict counts bits over every mismatch, not only over the ones listed.
  out << MismatchVerdict(CountMismatchBits(mismatches), words, context) << '\n';
}

}  // namespace zelkor::cli

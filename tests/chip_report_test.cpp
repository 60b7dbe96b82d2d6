#include "app/cli/chip_report.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zelkor::cli {
namespace {

TEST(ChipReport, ANotErasedChipIsToldToBeErasedAndEachByteShowsItsBitsOfEitherKind) {
  std::ostringstream out;
  PrintMismatches(out, {{0x0200, 0xFF, 0x00}, {0x0010, 0x0F, 0x1E}}, Words::English());
  EXPECT_EQ(out.str(),
            "2 bytes differ:\n"
            "  0x0010: expected 0x0F, read 0x1E, not erased 0x01, not programmed 0x10\n"
            "  0x0200: expected 0xFF, read 0x00, not erased 0xFF\n"
            "Mostly not erased (9 bits read 0 where the image has 1, 1 bit read 1 where the "
            "image has 0): no pulse can bring a 0 back to 1; erase the chip with ultraviolet "
            "light and write it again. Bits that read 1 before the write are unstable instead: "
            "read --passes 5 shows them.\n");
}

TEST(ChipReport, TheAdviceFitsTheKindOfBitsAndWhatTheChipWentThrough) {
  const std::optional<WriteAlgorithm> verified, rapid = WriteAlgorithm::Rapid,
                                                normal = WriteAlgorithm::Normal;
  const struct {
    int notErased, unprogrammed;
    std::optional<WriteAlgorithm> writtenWith;
    const char* says;
    const char* never;
  } cases[] = {
      // A chip of unknown past: bits at 0 may be unerased.
      {3, 0, verified, "erase the chip with ultraviolet light", "--algorithm normal"},
      // After a write the same bits read 1 a moment before: unstable, and UV would not help.
      {3, 0, rapid, "unstable: read the chip with --passes 5", "ultraviolet"},
      {3, 0, normal, "unstable", "ultraviolet"},
      // Bits left at 1: longer pulses after RAPID, never NORMAL again after NORMAL.
      {0, 3, rapid, "--force --algorithm normal", "ultraviolet"},
      {0, 3, verified, "--algorithm normal", "ultraviolet"},
      {0, 3, normal, "NORMAL's long pulses did not program", "--algorithm normal"},
      {3, 3, verified, "erase the chip with ultraviolet light", "--algorithm normal"},
      {3, 3, rapid, "unstable", "ultraviolet"},
  };
  for (const auto& c : cases) {
    MismatchBitCounts counts;
    counts.notErased = static_cast<std::size_t>(c.notErased);
    counts.unprogrammed = static_cast<std::size_t>(c.unprogrammed);
    const std::string verdict = MismatchVerdict(counts, Words::English(), {c.writtenWith});
    EXPECT_NE(verdict.find(c.says), std::string::npos) << verdict;
    EXPECT_EQ(verdict.find(c.never), std::string::npos) << verdict;
  }
}

// Bytes that read FF where the image has data, with no bit of them programmed: a write cut
// short leaves a chip so, and only the full write finishes it. Some bits programmed are a
// weak cell's; after a write of this run, the write itself reached every byte.
TEST(ChipReport, BytesThatReadFfAfterAnUnknownPastAreAWriteToFinishNotCellsToReplace) {
  const std::optional<WriteAlgorithm> verified, rapid = WriteAlgorithm::Rapid;
  const struct {
    const char* what;
    std::vector<ChipMismatch> mismatches;
    std::optional<WriteAlgorithm> writtenWith;
    const char* says;
    const char* never;
  } cases[] = {
      {"verify, every byte FF",
       {{0x10, 0x00, 0xFF}, {0x11, 0x7E, 0xFF}},
       verified,
       "Never programmed (2 bytes read FF where the image has data): a write cut short leaves "
       "this; write --force with the same image writes the chip whole",
       "weak or dead"},
      {"verify, one byte FF", {{0x10, 0x00, 0xFF}}, verified, "1 byte reads FF", "weak or dead"},
      {"verify, one byte with a bit programmed",
       {{0x10, 0x00, 0xFF}, {0x11, 0x00, 0x01}},
       verified,
       "weak or dead cells",
       "Never programmed"},
      {"the write's own verify, every byte FF",
       {{0x10, 0x00, 0xFF}},
       rapid,
       "weak or dead cells",
       "Never programmed"},
  };
  for (const auto& c : cases) {
    const std::string verdict =
        MismatchVerdict(CountMismatchBits(c.mismatches), Words::English(), {c.writtenWith});
    EXPECT_NE(verdict.find(c.says), std::string::npos) << c.what << ": " << verdict;
    EXPECT_EQ(verdict.find(c.never), std::string::npos) << c.what << ": " << verdict;
  }
}

}  // namespace
}  // namespace zelkor::cli

#include "app/cli/chip_report.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zelkor::cli {
namespace {

TEST(ChipReport, ANotErasedChipIsToldToBeErasedAndEachByteShowsItsBitsOfEitherKind) {
  std::ostringstream out;
  PrintMismatches(out, {{0x0200, 0xFF, 0x00}, {0x0010, 0x0F, 0x1E}});
  EXPECT_EQ(out.str(),
            "2 bytes differ:\n"
            "  0x0010: expected 0x0F, read 0x1E, not erased 0x01, not programmed 0x10\n"
            "  0x0200: expected 0xFF, read 0x00, not erased 0xFF\n"
            "Mostly not erased (9 bits read 0 where the image has 1, 1 bit read 1 where the "
            "image has 0): no pulse can bring a 0 back to 1; erase the chip with ultraviolet "
            "light and write it again.\n");
}

TEST(ChipReport, EachDominantKindHasItsOwnAdvice) {
  MismatchBitCounts counts;
  counts.unprogrammed = 3;
  EXPECT_NE(MismatchVerdict(counts).find("weak or dead cells"), std::string::npos);
  counts.notErased = 3;
  EXPECT_NE(MismatchVerdict(counts).find("alike"), std::string::npos);
}

}  // namespace
}  // namespace zelkor::cli

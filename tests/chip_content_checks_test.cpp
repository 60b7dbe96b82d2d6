// The checks zelkor-cli makes on a chip's content: the two kinds of mismatching bits, the
// overwrite that would need erasure, bytes that read differently from pass to pass, and the
// serial number of a production run.
#include <gtest/gtest.h>

#include <vector>

#include "image/mismatch_bits.h"
#include "image/serial_number.h"
#include "image/unstable_bits.h"

namespace zelkor::testing {
namespace {

TEST(MismatchBits, ANotErasedChipAndADeadByteSplitIntoTheirKinds) {
  // A chip that held other data: bits the image wants at 1 read 0.
  const std::vector<std::uint8_t> image{0xFF, 0xF0, 0x0F, 0x55};
  const std::vector<std::uint8_t> leftover{0x00, 0x00, 0x0F, 0x41};
  const auto notErased = CompareWithImage(image, leftover);
  ASSERT_EQ(notErased.size(), 3u);
  EXPECT_EQ(notErased[2].address, 3u);
  EXPECT_EQ(NotErasedBits(notErased[2].expected, notErased[2].read), 0x14);
  EXPECT_EQ(UnprogrammedBits(notErased[2].expected, notErased[2].read), 0x00);
  const MismatchBitCounts leftoverCounts = CountMismatchBits(notErased);
  EXPECT_EQ(leftoverCounts.notErased, 14u);
  EXPECT_EQ(leftoverCounts.unprogrammed, 0u);
  EXPECT_EQ(leftoverCounts.Dominant(), MismatchKind::NotErased);

  // A dead byte: it stays FF whatever the image asks.
  const std::vector<std::uint8_t> dead{0xFF, 0xFF, 0x0F, 0x55};
  const auto unprogrammed = CompareWithImage(image, dead);
  ASSERT_EQ(unprogrammed.size(), 1u);
  EXPECT_EQ(unprogrammed[0].address, 1u);
  EXPECT_EQ(UnprogrammedBits(unprogrammed[0].expected, unprogrammed[0].read), 0x0F);
  EXPECT_EQ(CountMismatchBits(unprogrammed).Dominant(), MismatchKind::Unprogrammed);

  // One bit of each kind in one byte: neither dominates.
  const std::vector<ChipMismatch> mixed{{0, 0x01, 0x02}};
  EXPECT_EQ(CountMismatchBits(mixed).Dominant(), MismatchKind::Both);
}

TEST(MismatchBits, OnlyAnImageThatNeedsAZeroBackAtOneNeedsErasure) {
  const std::vector<std::uint8_t> chip{0xFF, 0xF0, 0x12, 0x00};
  // Clearing further bits, leaving bytes alone or programming FF areas: all possible.
  EXPECT_TRUE(
      AddressesNeedingErasure(std::vector<std::uint8_t>{0x00, 0x10, 0x12, 0x00}, chip).empty());
  EXPECT_EQ(AddressesNeedingErasure(std::vector<std::uint8_t>{0xFF, 0xF8, 0x12, 0x01}, chip),
            (std::vector<std::uint32_t>{1, 3}));
}

TEST(UnstableBits, BytesThatChangeBetweenPassesAreFoundWithTheirBits) {
  const std::vector<std::vector<std::uint8_t>> passes{
      {0x00, 0x5A, 0xFF, 0x10}, {0x00, 0x5A, 0xFE, 0x10}, {0x00, 0x5A, 0xFF, 0x90}};
  const auto unstable = FindUnstableBytes(passes);
  ASSERT_EQ(unstable.size(), 2u);
  EXPECT_EQ(unstable[0].address, 2u);
  EXPECT_EQ(unstable[0].bits, 0x01);
  EXPECT_EQ(unstable[0].values, (std::vector<std::uint8_t>{0xFF, 0xFE, 0xFF}));
  EXPECT_EQ(unstable[1].address, 3u);
  EXPECT_EQ(unstable[1].bits, 0x80);
  EXPECT_TRUE(FindUnstableBytes(std::vector<std::vector<std::uint8_t>>{passes[0]}).empty());
}

TEST(SerialNumber, FieldsAreParsedAndWrittenLowByteFirst) {
  struct Case {
    const char* text;
    SerialFieldError error;
    std::uint32_t address, start;
    unsigned bytes;
  };
  using enum SerialFieldError;
  const Case cases[] = {
      {"0x7FF0:1", None, 0x7FF0, 1, 2},
      {"16:0x10203:3", None, 16, 0x10203, 3},
      {"0:4294967295:4", None, 0, 0xFFFFFFFF, 4},
      {"0x100:0123", None, 0x100, 123, 2},  // a leading zero is decimal, never octal
      {"0100:09:01", None, 100, 9, 1},
      {"0:256:1", StartTooWide, 0, 0, 1},  // does not fit in one byte
      {"0:1:5", ByteCount, 0, 0, 5},       // five bytes
      {"0:1:0", ByteCount, 0, 0, 0},
      {"0x10", NotAField, 0, 0, 0},  // no start
      {"0:-1", NotAField, 0, 0, 0},
      {"x:1", NotAField, 0, 0, 0},
      {"0:1:2:3", NotAField, 0, 0, 0},
      {"0x100000000:1", AddressBeyond, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const ParsedSerialField parsed = ParseSerialField(c.text);
    ASSERT_EQ(parsed.field.has_value(), c.error == None) << c.text;
    EXPECT_EQ(parsed.error, c.error) << c.text;
    if (c.error != None) {
      EXPECT_EQ(parsed.bytes, c.bytes) << c.text;
      continue;
    }
    EXPECT_EQ(parsed.field->address, c.address) << c.text;
    EXPECT_EQ(parsed.field->start, c.start) << c.text;
    EXPECT_EQ(parsed.field->bytes, c.bytes) << c.text;
  }

  std::vector<std::uint8_t> image(8, 0xFF);
  WriteSerial(image, {2, 0, 3}, 0x123456);
  EXPECT_EQ(image, (std::vector<std::uint8_t>{0xFF, 0xFF, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(SerialFieldOverData(image, {0, 0, 2}), std::vector<std::uint32_t>{})
      << "FF bytes make room";
  EXPECT_EQ(SerialFieldOverData(image, {1, 0, 3}), (std::vector<std::uint32_t>{2, 3}));
  EXPECT_EQ(SerialFieldOverData(image, {4, 0, 4}), (std::vector<std::uint32_t>{4}));
  EXPECT_TRUE(SerialFitsChip({6, 0, 2}, 8));
  EXPECT_FALSE(SerialFitsChip({7, 0, 2}, 8));
}

}  // namespace
}  // namespace zelkor::testing

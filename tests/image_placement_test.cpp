/*
 * Tests how LoadImage places an image file onto one chip and when it refuses the file. LoadImage
 * takes a raw or Intel HEX file, the chip size and an ImagePlacement, and gives back the chip's
 * bytes or throws BadImageFile carrying an ImageFileProblem. The placement is built in the order
 * offset, lane, fill. The fixture saves files into its temporary directory and turns a refusal
 * into that problem. Expected bytes are built separately, from Pattern and HandSplit, so each load
 * is compared with an independent derivation. FittingOffset and ParseLane are then checked on
 * their own.
 */
#include "image_files/image_placement.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "image_files/image_formats.h"
#include "temp_dir_test.h"

namespace zelkor::testing {
namespace {

// One 27C256 holds 32 KiB, and every load here is for that chip size.
constexpr std::uint32_t k27C256Bytes = 32768;

// Gives bytes that differ between neighbours and, through the a >> 9 term, between 512-byte
// blocks, so a misplaced or misordered byte changes the result; for example a = 1 gives 7, and a =
// 512 gives 3585, which truncates to 1.
std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t a = 0; a < size; ++a) bytes[a] = static_cast<std::uint8_t>(a * 7 + (a >> 9));
  return bytes;
}

// Every count-th byte from index, split by hand.
std::vector<std::uint8_t> HandSplit(const std::vector<std::uint8_t>& bytes, unsigned index,
                                    unsigned count) {
  std::vector<std::uint8_t> lane;
  // Index 1 and count 2 over six bytes take bytes 1, 3 and 5.
  for (std::size_t a = index; a < bytes.size(); a += count) lane.push_back(bytes[a]);
  return lane;
}

class ImagePlacementTest : public TempDirTest {
 protected:
  // Writes the bytes in the given format under the test's temporary directory and returns the
  // path, so the test can load the same file back.
  std::string Saved(const std::string& name, ImageFormat format,
                    const std::vector<std::uint8_t>& bytes) {
    SaveImage(files_, PathOf(name), format, bytes);
    return PathOf(name);
  }
  // Why the file was refused; nothing where it was accepted.
  std::optional<ImageFileProblem> Refusal(const std::string& path, ImageFormat format,
                                          const ImagePlacement& p) {
    // Only BadImageFile is caught; any other exception escapes and fails the test.
    try {
      LoadImage(files_, path, format, k27C256Bytes, p);
    } catch (const BadImageFile& error) {
      return error.Problem();
    }
    return std::nullopt;
  }
};

TEST_F(ImagePlacementTest, LanesOfARomSetAreTheBytesSplitByHand) {
  // A 16-bit set of two 27C256 and a 32-bit set of four, as one raw file and as one HEX file.
  for (const unsigned count : {2u, 4u}) {
    // Two or four chips' worth of bytes: 65536 or 131072.
    const auto set = Pattern(std::size_t{k27C256Bytes} * count);
    for (const ImageFormat format : {ImageFormat::Raw, ImageFormat::IntelHex}) {
      const std::string path = Saved("set", format, set);
      for (unsigned index = 0; index < count; ++index) {
        // No offset and no fill, only the lane index out of count.
        const ImagePlacement lane{0, ImageLane{index, count}, {}};
        // Each lane must equal every count-th byte from its index, for both the raw and the HEX
        // form of the same set.
        EXPECT_EQ(LoadImage(files_, path, format, k27C256Bytes, lane), HandSplit(set, index, count))
            << "lane " << index << "/" << count << ", format " << static_cast<int>(format);
      }
    }
  }
}

TEST_F(ImagePlacementTest, TheOffsetComesBeforeTheLane) {
  // The set lies at 0x10000 in the file, as a CPU sees it; -0x10000 brings it to the chips.
  const auto set = Pattern(std::size_t{k27C256Bytes} * 2);
  const std::string path = Saved("low.hex", ImageFormat::IntelHex, set);
  const std::string high = PathOf("high.hex");
  {
    // The braces close both streams, so high.hex is complete on disk before LoadImage reads it.
    std::ofstream out(high);
    out << ":020000040001F9\n";  // every later address + 0x10000
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out << line << "\n";
  }
  // The expected result is the odd lane of the unshifted set, which holds only if -0x10000 is
  // applied to each address before bytes are dealt to lanes.
  const ImagePlacement odd{-0x10000, ImageLane{1, 2}, {}};
  EXPECT_EQ(LoadImage(files_, high, ImageFormat::IntelHex, k27C256Bytes, odd),
            HandSplit(set, 1, 2));
}

TEST_F(ImagePlacementTest, APositiveOffsetMovesTheDataAndTheFillTakesTheRest) {
  const std::vector<std::uint8_t> data{0x12, 0x34, 0x56};
  const std::string path = Saved("three.bin", ImageFormat::Raw, data);
  // 0x7FFD plus three bytes ends exactly at 0x8000, so the data takes the chip's last three places
  // and the 0x00 fill takes the other 32765.
  const ImagePlacement moved{0x7FFD, {}, std::uint8_t{0x00}};
  std::vector<std::uint8_t> expected(k27C256Bytes, 0x00);
  // end() - 3 is index 0x7FFD.
  std::copy(data.begin(), data.end(), expected.end() - 3);
  EXPECT_EQ(LoadImage(files_, path, ImageFormat::Raw, k27C256Bytes, moved), expected);
}

TEST_F(ImagePlacementTest, TheFillSetsWhatAHexFileLeavesOutAndLetsASmallRawFileIn) {
  std::vector<std::uint8_t> chip(k27C256Bytes, 0xFF);
  chip[0x100] = 0xA5;
  const std::string hex = Saved("one.hex", ImageFormat::IntelHex, chip);
  const ImagePlacement zeros{0, {}, std::uint8_t{0x00}};
  // The HEX file names every byte, FF ones too: only a file with holes shows the fill.
  EXPECT_EQ(LoadImage(files_, hex, ImageFormat::IntelHex, k27C256Bytes, zeros), chip);
  const std::string sparse = PathOf("sparse.hex");
  // A hand-written file whose only data record gives the byte the test expects at 0x100; every
  // other byte must come from the fill.
  std::ofstream(sparse) << ":01010000A559\n:00000001FF\n";
  std::vector<std::uint8_t> expected(k27C256Bytes, 0x00);
  expected[0x100] = 0xA5;
  EXPECT_EQ(LoadImage(files_, sparse, ImageFormat::IntelHex, k27C256Bytes, zeros), expected);

  const std::string small = Saved("small.bin", ImageFormat::Raw, {0x01, 0x02});
  // This call has no placement argument, and it must refuse a raw file shorter than the chip.
  EXPECT_THROW(LoadImage(files_, small, ImageFormat::Raw, k27C256Bytes), BadImageFile)
      << "without a placement a raw file is the whole chip";
  std::vector<std::uint8_t> filled(k27C256Bytes, 0xEE);
  filled[0] = 0x01;
  filled[1] = 0x02;
  // With a fill named, the two bytes stay at 0 and 1 and 0xEE fills the remaining 32766.
  EXPECT_EQ(LoadImage(files_, small, ImageFormat::Raw, k27C256Bytes, {0, {}, std::uint8_t{0xEE}}),
            filled);
}

TEST_F(ImagePlacementTest, DataOutsideTheChipAfterPlacementIsRefusedWithItsRange) {
  const std::string full = Saved("full.bin", ImageFormat::Raw, Pattern(k27C256Bytes));
  const std::string hex = Saved("full.hex", ImageFormat::IntelHex, Pattern(k27C256Bytes));
  struct Case {
    const char* what;
    std::string path;
    ImageFormat format;
    ImagePlacement placement;
    ImageFileProblemKind kind;
    // The addresses at fault, where the way the library splits the records decides none.
    std::optional<std::int64_t> first;
    std::optional<std::int64_t> last;
  };
  // In the second case the expected span -8 to 7 covers 16 addresses, although only 8 of them lie
  // below 0. The third case's lane is 0x10000 bytes, twice the chip.
  const Case cases[] = {
      {"moved up by 16: only the last 16 bytes lie beyond",
       full,
       ImageFormat::Raw,
       {16, {}, {}},
       ImageFileProblemKind::DataBeyondChip,
       0x8000,
       0x800F},
      {"moved below 0",
       hex,
       ImageFormat::IntelHex,
       {-8, {}, {}},
       ImageFileProblemKind::DataBeforeChip,
       -0x8,
       0x7},
      {"a lane of a file twice the pair",
       Saved("big.bin", ImageFormat::Raw, Pattern(0x20000)),
       ImageFormat::Raw,
       {0, ImageLane{0, 2}, {}},
       ImageFileProblemKind::DataBeyondChip,
       std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto problem = Refusal(c.path, c.format, c.placement);
    ASSERT_TRUE(problem) << "accepted";
    EXPECT_EQ(problem->kind, c.kind);
    EXPECT_EQ(problem->file, c.path);
    // value_or makes an unset expectation compare the problem's field with itself, so only cases
    // that give addresses check them.
    EXPECT_EQ(problem->first, c.first.value_or(problem->first));
    EXPECT_EQ(problem->last, c.last.value_or(problem->last));
    if (c.kind == ImageFileProblemKind::DataBeyondChip) {
      EXPECT_EQ(problem->chipSize, k27C256Bytes);
      // A span beyond the chip starts at or past the chip size and is never reversed.
      EXPECT_GE(problem->first, std::int64_t{k27C256Bytes});
      EXPECT_GE(problem->last, problem->first);
    }
  }
}

// A file for the place the chip has in a system's memory: every record beyond the chip counts
// in the span refused, the line is the first such record's, and the offset given back loads it.
TEST_F(ImagePlacementTest, DataBeyondTheChipIsRefusedWithItsWholeSpanAndTheOffsetThatFits) {
  // Binary mode keeps the text's line endings as written, and the path is returned for use in the
  // table.
  const auto write = [this](const std::string& name, const std::string& text) {
    std::ofstream(PathOf(name), std::ios::binary) << text;
    return PathOf(name);
  };
  // In the third case the placement's 0x10000 shifts the span to 0x18000–0x1900F, yet the offset
  // given back is -0x8000. It replaces the given offset rather than adding to it. In the second
  // case the span starts at 0x8000, the first address past the chip, not at the record's start.
  const struct {
    const char* what;
    std::string path;
    ImagePlacement placement;
    long line;
    std::int64_t first, last;
    std::optional<std::int64_t> offset;
  } cases[] = {
      {"two records in the second 32 KiB",
       write("high.hex",
             ":10800000000102030405060708090A0B0C0D0E0FF8\n"
             ":10900000101112131415161718191A1B1C1D1E1FE8\n:00000001FF\n"),
       {},
       1,
       0x8000,
       0x900F,
       -0x8000},
      {"a record across the chip's end, a later one beyond",
       write("across.hex",
             ":107FF800000102030405060708090A0B0C0D0E0F01\n"
             ":10900000101112131415161718191A1B1C1D1E1FE8\n:00000001FF\n"),
       {},
       1,
       0x8000,
       0x900F,
       -0x7FF8},
      {"an offset given that goes too far",
       write("low.hex",
             ":10800000000102030405060708090A0B0C0D0E0FF8\n"
             ":10900000101112131415161718191A1B1C1D1E1FE8\n:00000001FF\n"),
       {0x10000, {}, {}},
       1,
       0x18000,
       0x1900F,
       -0x8000},
      {"data at both ends of 64 KiB: no offset fits it",
       write("wide.hex",
             ":020000000102FB\n:10800000000102030405060708090A0B0C0D0E0FF8\n:00000001FF\n"),
       {},
       2,
       0x8000,
       0x800F,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto problem = Refusal(c.path, ImageFormat::IntelHex, c.placement);
    ASSERT_TRUE(problem) << "accepted";
    EXPECT_EQ(problem->kind, ImageFileProblemKind::DataBeyondChip);
    EXPECT_EQ(problem->line, c.line);
    EXPECT_EQ(problem->first, c.first);
    EXPECT_EQ(problem->last, c.last);
    // Where no single offset can bring the whole file within the chip, fittingOffset must be
    // empty.
    EXPECT_EQ(problem->fittingOffset, c.offset);
    if (c.offset) {
      // Loading again with the returned offset as the whole placement must be accepted.
      EXPECT_FALSE(Refusal(c.path, ImageFormat::IntelHex, {*c.offset, {}, {}}))
          << "the offset given back loads the file";
    }
  }
}

// In "within the fourth" the data lies in the fourth 32 KiB place, which starts at 0x18000. The
// given 0x1000 is kept and 0x18000 is taken off. With lane 1/2 the file spans two chips, so the
// whole-chip step becomes 0x10000.
TEST(FittingOffset, MovesByWholeChipsElseToTheFirstByteAndKeepsTheLane) {
  ImagePlacement pair;
  pair.lane = ImageLane{1, 2};
  pair.offset = 0x100;
  const struct {
    const char* what;
    std::uint64_t lowest, highest;
    // Only the offset and lane of the given placement matter to the expected results.
    ImagePlacement placement;
    std::optional<std::int64_t> offset;
  } cases[] = {
      {"the chip's whole second place", 0x8000, 0xFFFF, {}, -0x8000},
      {"within the fourth", 0x18010, 0x1801F, {0x1000, {}, {}}, 0x1000 - 0x18000},
      {"across a boundary, as wide as the chip", 0x10, 0x800F, {0x10, {}, {}}, 0},
      {"one byte wider than the chip", 0x0, 0x8000, {}, std::nullopt},
      {"a lane moves the file twice as far", 0x8000, 0x80FF, pair, 0x100 - 0x10000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FittingOffset(c.lowest, c.highest, k27C256Bytes, c.placement), c.offset) << c.what;
  }
}

// Only "index/count" with count 2 or 4 and an index below count is accepted; anything else gives
// an empty optional.
TEST(ParseLane, TakesTwoAndFourLanesOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"0/2", true}, {"1/2", true},   {"3/4", true},  {"2/2", false}, {"0/3", false},
      {"1", false},  {"-1/2", false}, {"a/2", false}, {"1/", false},  {"0/8", false},
  };
  for (const auto& [text, good] : cases) {
    EXPECT_EQ(ParseLane(text).has_value(), good) << text;
  }
  // The parsed lane keeps the index and the count as written.
  EXPECT_EQ(ParseLane("3/4")->index, 3u);
  EXPECT_EQ(ParseLane("3/4")->count, 4u);
}

}  // namespace
}  // namespace zelkor::testing

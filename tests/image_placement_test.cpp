#include "image_files/image_placement.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "image_files/image_formats.h"
#include "temp_dir_test.h"

namespace zelkor::testing {
namespace {

constexpr std::uint32_t k27C256Bytes = 32768;

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t a = 0; a < size; ++a) bytes[a] = static_cast<std::uint8_t>(a * 7 + (a >> 9));
  return bytes;
}

// Every count-th byte from index, split by hand.
std::vector<std::uint8_t> HandSplit(const std::vector<std::uint8_t>& bytes, unsigned index,
                                    unsigned count) {
  std::vector<std::uint8_t> lane;
  for (std::size_t a = index; a < bytes.size(); a += count) lane.push_back(bytes[a]);
  return lane;
}

class ImagePlacementTest : public TempDirTest {
 protected:
  std::string Saved(const std::string& name, ImageFormat format,
                    const std::vector<std::uint8_t>& bytes) {
    SaveImage(files_, PathOf(name), format, bytes);
    return PathOf(name);
  }
  // Why the file was refused; nothing where it was accepted.
  std::optional<ImageFileProblem> Refusal(const std::string& path, ImageFormat format,
                                          const ImagePlacement& p) {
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
    const auto set = Pattern(std::size_t{k27C256Bytes} * count);
    for (const ImageFormat format : {ImageFormat::Raw, ImageFormat::IntelHex}) {
      const std::string path = Saved("set", format, set);
      for (unsigned index = 0; index < count; ++index) {
        const ImagePlacement lane{0, ImageLane{index, count}, {}};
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
    std::ofstream out(high);
    out << ":020000040001F9\n";  // every later address + 0x10000
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out << line << "\n";
  }
  const ImagePlacement odd{-0x10000, ImageLane{1, 2}, {}};
  EXPECT_EQ(LoadImage(files_, high, ImageFormat::IntelHex, k27C256Bytes, odd),
            HandSplit(set, 1, 2));
}

TEST_F(ImagePlacementTest, APositiveOffsetMovesTheDataAndTheFillTakesTheRest) {
  const std::vector<std::uint8_t> data{0x12, 0x34, 0x56};
  const std::string path = Saved("three.bin", ImageFormat::Raw, data);
  const ImagePlacement moved{0x7FFD, {}, std::uint8_t{0x00}};
  std::vector<std::uint8_t> expected(k27C256Bytes, 0x00);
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
  std::ofstream(sparse) << ":01010000A559\n:00000001FF\n";
  std::vector<std::uint8_t> expected(k27C256Bytes, 0x00);
  expected[0x100] = 0xA5;
  EXPECT_EQ(LoadImage(files_, sparse, ImageFormat::IntelHex, k27C256Bytes, zeros), expected);

  const std::string small = Saved("small.bin", ImageFormat::Raw, {0x01, 0x02});
  EXPECT_THROW(LoadImage(files_, small, ImageFormat::Raw, k27C256Bytes), BadImageFile)
      << "without a placement a raw file is the whole chip";
  std::vector<std::uint8_t> filled(k27C256Bytes, 0xEE);
  filled[0] = 0x01;
  filled[1] = 0x02;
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
  const Case cases[] = {
      {"moved up by 16",
       full,
       ImageFormat::Raw,
       {16, {}, {}},
       ImageFileProblemKind::DataBeyondChip,
       std::nullopt,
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
    EXPECT_EQ(problem->first, c.first.value_or(problem->first));
    EXPECT_EQ(problem->last, c.last.value_or(problem->last));
    if (c.kind == ImageFileProblemKind::DataBeyondChip) {
      EXPECT_EQ(problem->chipSize, k27C256Bytes);
      EXPECT_GE(problem->last, std::int64_t{k27C256Bytes});
    }
  }
}

TEST(ParseLane, TakesTwoAndFourLanesOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"0/2", true}, {"1/2", true},   {"3/4", true},  {"2/2", false}, {"0/3", false},
      {"1", false},  {"-1/2", false}, {"a/2", false}, {"1/", false},  {"0/8", false},
  };
  for (const auto& [text, good] : cases) {
    EXPECT_EQ(ParseLane(text).has_value(), good) << text;
  }
  EXPECT_EQ(ParseLane("3/4")->index, 3u);
  EXPECT_EQ(ParseLane("3/4")->count, 4u);
}

}  // namespace
}  // namespace zelkor::testing

/*
 * Checks the image formats from outside: each format saves and reloads both chip sizes, the
 * written HEX and S-record lines match the exact text of other tools, and bytes a file leaves out
 * read back as FF. Bad files must raise BadImageFile with the right problem kind, file, line,
 * detail and addresses. File names choose the format by their last extension only, and the chip
 * checksums must equal known values.
 */
#include "image_files/image_formats.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/chip_checksums.h"
#include "temp_dir_test.h"

namespace zelkor::testing {
namespace {

// The two chip sizes: 32 KiB and 64 KiB, which is why 0x7FFF is the 27C256's last byte and 0x8000
// lies beyond it.
constexpr std::uint32_t k27C256Bytes = 32768;
constexpr std::uint32_t k27C512Bytes = 65536;

class ImageFormatsTest : public TempDirTest {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = PathOf(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

// Every seventh byte is FF, the value a left-out byte reads as, so FF turns up among real data and
// must still round-trip. The other bytes are a * 13 plus the page number a >> 8, truncated to 8
// bits: a = 1 gives 0x0D, a = 256 gives 3329 & 0xFF = 0x01, so equal offsets in different pages
// differ.
std::vector<std::uint8_t> Pattern(std::uint32_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::uint32_t a = 0; a < size; ++a) {
    bytes[a] = a % 7 == 0 ? 0xFF : static_cast<std::uint8_t>(a * 13 + (a >> 8));
  }
  return bytes;
}

TEST_F(ImageFormatsTest, EveryFormatReadsBackWhatItWroteForBothChips) {
  for (const ImageFormat format : {ImageFormat::Raw, ImageFormat::IntelHex, ImageFormat::SRecord}) {
    for (const std::uint32_t size : {k27C256Bytes, k27C512Bytes}) {
      // One path serves all six saves; each save replaces the file the previous one left.
      const std::string path = (dir_ / "image").string();
      const auto bytes = Pattern(size);
      SaveImage(files_, path, format, bytes);
      EXPECT_EQ(LoadImage(files_, path, format, size), bytes)
          << "format " << static_cast<int>(format) << ", " << size << " bytes";
    }
  }
}

TEST_F(ImageFormatsTest, WrittenFilesAreWhatOtherToolsRead) {
  std::vector<std::uint8_t> bytes(k27C256Bytes, 0xFF);
  bytes[0] = 0x01;
  bytes[1] = 0x02;
  const std::string hex = (dir_ / "a.hex").string();
  const std::string srec = (dir_ / "a.s19").string();
  SaveImage(files_, hex, ImageFormat::IntelHex, bytes);
  SaveImage(files_, srec, ImageFormat::SRecord, bytes);
  std::ifstream hexIn(hex);
  std::string first;
  std::getline(hexIn, first);
  // One 16-byte record: count 0x10, address 0000, type 00, then 01 02 and fourteen FF. The bytes
  // sum to 0x13 + 14 * 0xFF = 0xE05, so the checksum is the two's complement of 0x05, which is FB.
  EXPECT_EQ(first, ":100000000102FFFFFFFFFFFFFFFFFFFFFFFFFFFFFB");
  std::string last;
  for (std::string line; std::getline(hexIn, line);) last = line;
  EXPECT_EQ(last, ":00000001FF");
  std::ifstream srecIn(srec);
  std::string header, data;
  std::getline(srecIn, header);
  std::getline(srecIn, data);
  // Only the record type of the S0 header is checked, not its contents.
  EXPECT_EQ(header.substr(0, 2), "S0");
  // Count 0x13 is 19: two address bytes, sixteen data bytes and the checksum. The sum 0x13 + 0x01
  // + 0x02 + 14 * 0xFF is 0xE08, and the ones' complement of its low byte 0x08 is F7.
  EXPECT_EQ(data, "S11300000102FFFFFFFFFFFFFFFFFFFFFFFFFFFFF7");
}

TEST_F(ImageFormatsTest, BytesTheFileLeavesOutAreFF) {
  // Two bytes at 0x0010 and one at 0x7FFF, the last byte of a 27C256.
  const std::string hex = Write("few.hex", ":02001000A55A EF\n:017FFF00423F\n:00000001FF\n");
  // The same records without the space, for the loads; hex keeps the space for the refusal checked
  // last. For the record at 0x7FFF: 01 + 7F + FF + 00 + 42 = 0x1C1, and 0x100 - 0xC1 = 3F.
  const std::string fixed = Write("few2.hex", ":02001000A55AEF\n:017FFF00423F\n:00000001FF\n");
  const auto bytes = LoadImage(files_, fixed, ImageFormat::IntelHex, k27C256Bytes);
  std::vector<std::uint8_t> expected(k27C256Bytes, 0xFF);
  expected[0x10] = 0xA5;
  expected[0x11] = 0x5A;
  expected[0x7FFF] = 0x42;
  EXPECT_EQ(bytes, expected);
  // The same three bytes as S-records: S9 ends the file, and for S105 0010 A55A the sum 0x114
  // leaves 0x14, whose ones' complement is EB.
  const std::string srec = Write("few.srec", "S1050010A55AEB\nS1047FFF423B\nS9030000FC\n");
  EXPECT_EQ(LoadImage(files_, srec, ImageFormat::SRecord, k27C256Bytes), expected);
  EXPECT_THROW(LoadImage(files_, hex, ImageFormat::IntelHex, k27C256Bytes), BadImageFile)
      << "a space inside a record";
}

// One bad file, the problem LoadImage must report for it, and the expected fields.
struct BadFile {
  const char* what;
  ImageFormat format;
  const char* text;
  ImageFileProblemKind kind;
  long line;               // the line at fault
  const char* detail;      // the start of the library's words; "" where the program found it
  // The loop checks first and last in every case, so they stay 0 where the library, not the
  // program, finds the fault.
  std::int64_t first = 0;  // the addresses at fault, where the program found it
  std::int64_t last = 0;
};

TEST_F(ImageFormatsTest, EachKindOfBadFileIsRefusedWithItsLine) {
  using enum ImageFileProblemKind;
  const BadFile cases[] = {
      {"bad checksum", ImageFormat::IntelHex, ":020000000102FB\n:020002000304F1\n:00000001FF\n",
       Records, 2, "checksum mismatch"},
      {"not a hexadecimal digit", ImageFormat::IntelHex,
       ":020000000102FB\n:020002000304F5\n:0200040005XXF0\n:00000001FF\n", Records, 3, ""},
      {"a line that is no record", ImageFormat::IntelHex, ":020000000102FB\nhello\n:00000001FF\n",
       RecordsWarning, 2, "ignoring garbage lines"},
      {"a record beyond the 27C256", ImageFormat::IntelHex,
       ":020000000102FB\n:02800000AABB19\n:00000001FF\n", DataBeyondChip, 2, "", 0x8000, 0x8001},
      {"a record across the end of the 27C256", ImageFormat::IntelHex,
       ":020000000102FB\n:027FFF00AABB1B\n:00000001FF\n", DataBeyondChip, 2, "", 0x8000, 0x8000},
      {"an extended address beyond the chip", ImageFormat::IntelHex,
       ":020000040001F9\n:020000000102FB\n:00000001FF\n", DataBeyondChip, 2, "", 0x10000, 0x10001},
      {"a byte given twice, differently", ImageFormat::IntelHex,
       ":020000000102FB\n:010001000FEF\n:00000001FF\n", ByteGivenAgain, 2, "", 0x0001},
      {"no end-of-file record", ImageFormat::IntelHex, ":020000000102FB\n", RecordsWarning, 2,
       "no end-of-file record"},
      {"no data at all", ImageFormat::IntelHex, ":00000001FF\n", Records, 1,
       "file contains no data"},
      {"two files run together", ImageFormat::IntelHex,
       ":020000000102FB\n:00000001FF\n\n:02001000A55AEF\n:00000001FF\n", DataAfterEnd, 4, ""},
      {"S-record data after the end", ImageFormat::SRecord,
       "S10500000102F7\nS9030000FC\nS1050010A55AEB\n", RecordsWarning, 3,
       "termination record should be last"},
      {"S-record bad checksum", ImageFormat::SRecord, "S0030000FC\nS1050000010200\nS9030000FC\n",
       Records, 2, "checksum mismatch"},
      {"S-record beyond the chip", ImageFormat::SRecord,
       "S0030000FC\nS10500000102F7\nS1058000AABB15\nS9030000FC\n", DataBeyondChip, 3, "", 0x8000,
       0x8001},
      {"S-record garbage", ImageFormat::SRecord, "S0030000FC\nS10500000102F7\nxyz\nS9030000FC\n",
       RecordsWarning, 3, "ignoring garbage lines"},
  };
  for (const BadFile& c : cases) {
    // Every case rewrites the same file, so only the current case's text is read.
    const std::string path = Write("bad", c.text);
    try {
      LoadImage(files_, path, c.format, k27C256Bytes);
      // ADD_FAILURE goes on to the next case, so one accepted file does not hide the others.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const BadImageFile& error) {
      const ImageFileProblem& problem = error.Problem();
      // The trace shows the line and words the refusal actually carried, next to any failed field.
      SCOPED_TRACE(std::string(c.what) + ": line " + std::to_string(problem.line) + ", \"" +
                   problem.detail + "\"");
      EXPECT_EQ(problem.kind, c.kind);
      EXPECT_EQ(problem.file, path);
      EXPECT_EQ(problem.line, c.line);
      // A prefix test: rfind at position 0 finds the expected words only at the start. An empty
      // detail always matches, so cases with "" leave the words unchecked.
      EXPECT_EQ(problem.detail.rfind(c.detail, 0), 0u);
      EXPECT_EQ(problem.first, c.first);
      EXPECT_EQ(problem.last, c.last);
    }
  }
}

TEST_F(ImageFormatsTest, SRecordFilesWithoutTheOptionalRecordsAreTaken) {
  // No S0 header and no S9 start address: both are optional.
  const std::string path = Write("bare.s19", "S10500000102F7\n");
  const auto bytes = LoadImage(files_, path, ImageFormat::SRecord, k27C256Bytes);
  EXPECT_EQ(bytes[0], 0x01);
  EXPECT_EQ(bytes[1], 0x02);
  // The byte after the record's two data bytes is not in the file and reads as FF.
  EXPECT_EQ(bytes[2], 0xFF);
}

TEST_F(ImageFormatsTest, RawFilesMustHoldExactlyTheChip) {
  const std::string path = (dir_ / "small.bin").string();
  SaveImage(files_, path, ImageFormat::Raw, Pattern(k27C256Bytes));
  EXPECT_EQ(LoadImage(files_, path, ImageFormat::Raw, k27C256Bytes), Pattern(k27C256Bytes));
  // A 32768-byte raw file is refused for the 64 KiB chip rather than padded.
  EXPECT_THROW(LoadImage(files_, path, ImageFormat::Raw, k27C512Bytes), BadImageFile);
}

TEST_F(ImageFormatsTest, MissingFilesAreRefusedInEveryFormat) {
  for (const ImageFormat format : {ImageFormat::Raw, ImageFormat::IntelHex, ImageFormat::SRecord}) {
    EXPECT_THROW(LoadImage(files_, (dir_ / "none.hex").string(), format, k27C256Bytes),
                 BadImageFile);
  }
  // A path that exists but is a directory is refused like a missing file.
  EXPECT_THROW(LoadImage(files_, dir_.string(), ImageFormat::IntelHex, k27C256Bytes), BadImageFile)
      << "a directory";
}

TEST_F(ImageFormatsTest, AFailedSaveLeavesNoFileBehind) {
  // The parent directory does not exist, so the save cannot create the file.
  const std::string path = (dir_ / "no-such-dir" / "a.hex").string();
  EXPECT_THROW(SaveImage(files_, path, ImageFormat::IntelHex, Pattern(k27C256Bytes)), BadImageFile);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ImageFormatOfPath, ExtensionsChooseTheFormat) {
  // Extensions match in any case, only the last component of the path counts, a bare "hex" has no
  // extension, and unknown extensions such as .abs fall back to Raw.
  const std::pair<const char*, ImageFormat> cases[] = {
      {"a.hex", ImageFormat::IntelHex}, {"dir.x/A.IHX", ImageFormat::IntelHex},
      {"a.mcs", ImageFormat::IntelHex}, {"a.s19", ImageFormat::SRecord},
      {"a.SREC", ImageFormat::SRecord}, {"a.s37", ImageFormat::SRecord},
      {"a.mot", ImageFormat::SRecord},  {"a.bin", ImageFormat::Raw},
      {"a.abs", ImageFormat::Raw},      {"hex", ImageFormat::Raw},
      {"dir.hex/a", ImageFormat::Raw},
  };
  for (const auto& [path, format] : cases) EXPECT_EQ(ImageFormatOfPath(path), format) << path;
}

TEST(ChipChecksums, CrcAndSumAreTheOnesOtherToolsPrint) {
  const std::string check = "123456789";
  const std::vector<std::uint8_t> text(check.begin(), check.end());
  // 0xCBF43926 is the standard CRC-32 check value for the text "123456789". The byte sum is 0x31
  // through 0x39: 9 * 0x30 + 45 = 477 = 0x01DD.
  EXPECT_EQ(Crc32(text), 0xCBF43926u);
  EXPECT_EQ(ByteSum(text), 0x01DD);
  // A blank chip: the sum wraps at 16 bits.
  EXPECT_EQ(ByteSum(std::vector<std::uint8_t>(k27C256Bytes, 0xFF)), 0x8000);
  // 32768 * 0xFF = 0x7F8000 keeps 0x8000 in 16 bits; 65536 * 0xFF = 0xFF0000 keeps 0x0000.
  EXPECT_EQ(ByteSum(std::vector<std::uint8_t>(k27C512Bytes, 0xFF)), 0x0000);
  EXPECT_EQ(Crc32(std::vector<std::uint8_t>(k27C512Bytes, 0xFF)), 0xDEAB7E4Eu);
}

}  // namespace
}  // namespace zelkor::testing

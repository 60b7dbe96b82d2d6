// Every image file goes through one door: what is no plain file, or too large for any image
// of a 64 KiB chip, is refused at once; what passes is read once, and the HEX and S-record
// readers then work on those bytes only. Each case runs in a child process of its own, so a
// hang or an abort fails the test instead of stalling the run.
#include "image_files/image_file_door.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "forked_case.h"
#include "image_files/file_calls.h"
#include "image_files/image_formats.h"
#include "image_files/library_faults.h"
#include "swapping_file_calls.h"
#include "temp_dir_test.h"

namespace zelkor::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t k27C512Bytes = 65536;
// A refusal at the door takes milliseconds; the limit catches a hang and leaves room for a
// loaded machine and a sanitizer build.
constexpr auto kRefusalLimit = 5s;
// A file at the size limit, read whole by the library, in a sanitizer build.
constexpr auto kFullReadLimit = 5s;
constexpr long kMemoryLimitKiB = 64 * 1024;
constexpr const char* kHexData = ":020000000102FB\n";
constexpr const char* kHexEnd = ":00000001FF\n";
constexpr const char* kSRecordData = "S10500000102F7\n";

// A refusal's fields as text, to pass back from the child and to compare with.
std::string Refusal(const ImageFileProblem& p) {
  return "refused " + p.file + ": kind " + std::to_string(static_cast<int>(p.kind)) +
         ", file kind " + std::to_string(static_cast<int>(p.fileKind)) + ", line " +
         std::to_string(p.line) + ", errno " + std::to_string(p.systemError) + ": " + p.detail;
}

std::string Refusal(const std::string& file, ImageFileProblemKind kind, long line = 0,
                    FileKind fileKind = FileKind::Plain) {
  ImageFileProblem problem{kind, file};
  problem.line = line;
  problem.fileKind = fileKind;
  return Refusal(problem);
}

// What a load came to, short enough to pass back from the child.
std::string Outcome(FileCalls& calls, const std::string& path, ImageFormat format) {
  try {
    const auto chip = LoadImage(calls, path, format, k27C512Bytes);
    return "loaded " + std::to_string(chip[0]) + " " + std::to_string(chip[1]);
  } catch (const BadImageFile& error) {
    return Refusal(error.Problem());
  }
}

class ImageFileDoorTest : public TempDirTest {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(PathOf(name), std::ios::binary) << text;
    return PathOf(name);
  }
  // text, then NULs up to size bytes: a sparse file when most of it is NULs.
  std::string WritePadded(const std::string& name, const std::string& text, off_t size) {
    const std::string path = Write(name, text);
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
    return path;
  }
};

struct DoorCase {
  const char* what;
  std::string path;
  ImageFormat format;
  ImageFileProblemKind kind;
  FileKind fileKind;
};

TEST_F(ImageFileDoorTest, PipesDevicesAndHugeFilesAreRefusedAtOnceByWhatTheyAre) {
  ASSERT_EQ(::mkfifo(PathOf("p.hex").c_str(), 0600), 0);
  // One data record, the end record, then a long run of NULs: 1 GiB, yet 4 KB on disk.
  const std::string huge = WritePadded("huge.hex", std::string(kHexData) + kHexEnd, off_t{1} << 30);
  const std::string justOver =
      WritePadded("over.srec", kSRecordData, static_cast<off_t>(kImageFileLimit) + 1);
  using enum ImageFileProblemKind;
  const DoorCase cases[] = {
      {"a named pipe as HEX", PathOf("p.hex"), ImageFormat::IntelHex, NotPlainFile,
       FileKind::NamedPipe},
      {"a named pipe as S-record", PathOf("p.hex"), ImageFormat::SRecord, NotPlainFile,
       FileKind::NamedPipe},
      {"a named pipe as raw", PathOf("p.hex"), ImageFormat::Raw, NotPlainFile, FileKind::NamedPipe},
      {"/dev/zero as HEX", "/dev/zero", ImageFormat::IntelHex, NotPlainFile, FileKind::Device},
      {"/dev/zero as S-record", "/dev/zero", ImageFormat::SRecord, NotPlainFile, FileKind::Device},
      {"/dev/zero as raw", "/dev/zero", ImageFormat::Raw, NotPlainFile, FileKind::Device},
      {"a 1 GiB sparse HEX file", huge, ImageFormat::IntelHex, TooLarge, FileKind::Plain},
      {"one byte over the limit", justOver, ImageFormat::SRecord, TooLarge, FileKind::Plain},
  };
  for (const DoorCase& c : cases) {
    const ForkedEnd end =
        RunForked([&] { return Outcome(files_, c.path, c.format); }, kRefusalLimit);
    ASSERT_TRUE(end.finished) << c.what << ": still running after " << end.elapsed.count() << " ms";
    EXPECT_FALSE(end.signal) << c.what << ": ended by signal " << end.signal.value_or(0);
    EXPECT_EQ(end.text, Refusal(c.path, c.kind, 0, c.fileKind)) << c.what;
  }
}

struct FullCase {
  const char* what;
  ImageFormat format;
  std::string text;     // padded with NULs up to the limit
  std::string outcome;  // its start
};

TEST_F(ImageFileDoorTest, FilesAtTheLimitAreReadInBoundedTimeAndMemory) {
  const std::string limit(kImageFileLimit, '\0');
  std::string blankLines = std::string(kHexData) + kHexEnd;
  blankLines.resize(kImageFileLimit, '\n');
  using enum ImageFileProblemKind;
  const std::string path = PathOf("full");
  const FullCase cases[] = {
      {"NULs on the line after the end record", ImageFormat::IntelHex,
       std::string(kHexData) + kHexEnd, Refusal(path, DataAfterEnd, 3)},
      {"blank lines after the end record, up to the limit", ImageFormat::IntelHex, blankLines,
       "loaded 1 2"},
      {"nothing but NULs as HEX", ImageFormat::IntelHex, "",
       Refusal(path, Records, 2) + "file contains no data"},
      {"nothing but NULs as S-record", ImageFormat::SRecord, "",
       Refusal(path, Records, 2) + "file contains no data"},
      {"one record as long as the file", ImageFormat::IntelHex,
       ":" + std::string(kImageFileLimit - 1, 'F'), Refusal(path, Records, 1)},
      {"S-record data, then one endless garbage line", ImageFormat::SRecord,
       kSRecordData + std::string(kImageFileLimit - 20, 'x'),
       Refusal(path, RecordsWarning, 2) + "ignoring garbage lines"},
  };
  for (const FullCase& c : cases) {
    std::string text = c.text;
    text.resize(kImageFileLimit, '\0');
    Write("full", text);
    const ForkedEnd end =
        RunForked([&] { return Outcome(files_, path, c.format); }, kFullReadLimit);
    ASSERT_TRUE(end.finished) << c.what << ": still running after " << end.elapsed.count() << " ms";
    EXPECT_FALSE(end.signal) << c.what;
    EXPECT_EQ(end.text.rfind(c.outcome, 0), 0u) << c.what << ": " << end.text;
    EXPECT_LT(end.grownKiB, kMemoryLimitKiB) << c.what;
  }
}

TEST_F(ImageFileDoorTest, AFileRemovedOrReplacedAfterItWasOpenedLoadsAsItWasOpened) {
  struct Case {
    const char* name;
    ImageFormat format;
    const char* text;
    const char* other;  // the file put in its place
  };
  const Case cases[] = {
      {"a.hex", ImageFormat::IntelHex, ":020000000102FB\n:00000001FF\n", nullptr},
      {"a.hex", ImageFormat::IntelHex, ":020000000102FB\n:00000001FF\n", "garbage\n"},
      {"a.s19", ImageFormat::SRecord, "S10500000102F7\n", nullptr},
      {"a.s19", ImageFormat::SRecord, "S10500000102F7\n", "S1050000AABB94\n"},
  };
  for (const Case& c : cases) {
    const std::string path = Write(c.name, c.text);
    const std::string replacement = c.other ? Write("other", c.other) : "";
    const ForkedEnd end = RunForked(
        [&] {
          SwappingFileCalls calls(path, replacement);
          return Outcome(calls, path, c.format);
        },
        kRefusalLimit);
    SCOPED_TRACE(std::string(c.name) + (c.other ? ", replaced" : ", removed"));
    ASSERT_TRUE(end.finished);
    EXPECT_FALSE(end.signal) << "ended by signal " << end.signal.value_or(0);
    EXPECT_EQ(end.text, "loaded 1 2");
  }
}

// The lowest descriptor number a new file would get.
int LowestFreeDescriptor() {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ::close(fd);
  return fd;
}

TEST_F(ImageFileDoorTest, RunningOutOfDescriptorsAtAnyStepRefusesTheFileWithoutEndingTheProcess) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' own checks need free descriptors; the normal build runs this";
#endif
  const std::string path = Write("a.hex", std::string(kHexData) + kHexEnd);
  // With no descriptor left the door cannot open the file; with one or two more the memory
  // file or the library's own open of it fails; with more the file loads.
  for (int spare = 0; spare <= 4; ++spare) {
    const ForkedEnd end = RunForked(
        [&] {
          const rlim_t limit = static_cast<rlim_t>(LowestFreeDescriptor() + spare);
          const struct rlimit descriptors { limit, limit };
          if (::setrlimit(RLIMIT_NOFILE, &descriptors) != 0) return std::string("no limit");
          return Outcome(files_, path, ImageFormat::IntelHex);
        },
        kRefusalLimit);
    SCOPED_TRACE(std::to_string(spare) + " spare descriptors");
    ASSERT_TRUE(end.finished);
    EXPECT_FALSE(end.signal) << "ended by signal " << end.signal.value_or(0);
    // The system's error, from our reader, or its words, from the library's own open.
    const bool refused =
        end.text.rfind("refused " + path + ": ", 0) == 0 &&
        (end.text.find(", errno " + std::to_string(EMFILE) + ":") != std::string::npos ||
         end.text.find("Too many open files") != std::string::npos);
    EXPECT_TRUE(refused || end.text == "loaded 1 2") << end.text;
  }
}

TEST(LibraryFaults, AFaultWhereNoExceptionMayPassIsKeptAndRefusesTheFileAfterwards) {
  const ForkedEnd closing = RunForked(
      [] {
        LibraryFaults faults("/proc/self/fd/9", "a.hex");
        faults.HoldFaults();
        faults.fatal_error("%s: close: %s", "/proc/self/fd/9", "Input/output error");
        try {
          faults.ThrowAnyKept();
        } catch (const BadImageFile& error) {
          return Refusal(error.Problem());
        }
        return std::string("accepted");
      },
      kRefusalLimit);
  EXPECT_FALSE(closing.signal);
  EXPECT_EQ(closing.text,
            Refusal("a.hex", ImageFileProblemKind::Records) + "close: Input/output error");

  // A second fault while the first is on its way, as from the library's destructor.
  struct FaultOnTheWayOut {
    LibraryFaults& faults;
    ~FaultOnTheWayOut() { faults.fatal_error("%s: close: %s", "/proc/self/fd/9", "late"); }
  };
  const ForkedEnd unwinding = RunForked(
      [] {
        LibraryFaults faults("/proc/self/fd/9", "a.hex");
        try {
          const FaultOnTheWayOut closer{faults};
          faults.fatal_error("%s: 3: %s", "/proc/self/fd/9", "checksum mismatch");
        } catch (const BadImageFile& error) {
          return Refusal(error.Problem());
        }
        return std::string("accepted");
      },
      kRefusalLimit);
  EXPECT_FALSE(unwinding.signal);
  EXPECT_EQ(unwinding.text,
            Refusal("a.hex", ImageFileProblemKind::Records, 3) + "checksum mismatch");
}

}  // namespace
}  // namespace zelkor::testing

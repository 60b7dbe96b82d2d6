// The stand-in against the kernel's ppdev and parport_pc: first its driver alone, register by
// register, then the C library calls of a process that has it preloaded, as the programs do.
#include <fcntl.h>
#include <grp.h>
#include <linux/ppdev.h>
#include <stdlib.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ppdev_standin/ppdev_driver.h"
#include "tests/ppdev_standin/standin_settings.h"

namespace zelkor::ppdev_standin {
namespace {

struct Access {
  bool write;
  std::uint16_t offset;
  std::uint8_t value;
  Writer writer;
  bool operator==(const Access&) const = default;
};

// Google Test calls this to print an Access when a comparison fails: an R or W mark, then the
// offset and the value in hex, then "kernel" for the kernel's writes; the hex flag stays set on
// the stream afterwards.
void PrintTo(const Access& a, std::ostream* out) {
  *out << (a.write ? "W " : "R ") << a.offset << " " << std::hex << int{a.value}
       << (a.writer == Writer::kKernel ? " kernel" : "");
}

// Serves the driver both as its registers and as its log, recording every access and note in call
// order so tests can compare whole sequences; every read returns 0x5A, so a test can tell a value
// that came from a register.
class RecordingSink final : public RegisterSink, public DriverLog {
 public:
  void Write(std::uint16_t offset, std::uint8_t value, Writer writer) override {
    accesses.push_back({true, offset, value, writer});
  }
  std::uint8_t Read(std::uint16_t offset) override {
    // Each read is recorded as the program's, with the value it hands back.
    accesses.push_back({false, offset, kStatusValue, Writer::kProgram});
    return kStatusValue;
  }
  void Note(const std::string& line) override { notes.push_back(line); }

  static constexpr std::uint8_t kStatusValue = 0x5A;
  std::vector<Access> accesses;
  std::vector<std::string> notes;
};

// The expected form of a write the driver makes on its own behalf, which always goes to the
// control register.
constexpr Access Kernel(std::uint8_t control) {
  return {true, kControlOffset, control, Writer::kKernel};
}
constexpr Access Program(std::uint16_t offset, std::uint8_t value) {
  return {true, offset, value, Writer::kProgram};
}

// Builds the driver over one sink in both roles; irq and printer are handed to the driver
// unchanged, and the printer fixture below sets printer to true.
class PpdevDriverTest : public ::testing::Test {
 protected:
  explicit PpdevDriverTest(bool irq = false, bool printer = false)
      : driver(sink, sink, irq, printer) {}

  // Passes a single byte by address, so it suits writes and requests that ignore their argument;
  // anything the driver writes back into the byte is lost.
  int Request(unsigned long request, std::uint8_t value = 0) {
    std::uint8_t byte = value;
    return driver.Ioctl(file, request, &byte);
  }
  // Clears the record after PPEXCL and PPCLAIM so that the claim's own two kernel writes of 0x0C
  // do not show up in the test's expected sequence.
  void ClaimExclusively() {
    ASSERT_EQ(driver.Ioctl(file, PPEXCL, nullptr), 0);
    ASSERT_EQ(driver.Ioctl(file, PPCLAIM, nullptr), 0);
    sink.accesses.clear();
  }

  RecordingSink sink;
  PpdevDriver driver;
  PpdevFile file;
};

// The driver's Ioctl returns the error number itself, such as EINVAL, rather than -1. The zeroed
// 4-byte argument is large enough for PPDATADIR's int as well as the byte requests.
TEST_F(PpdevDriverTest, EveryRequestButTheClaimsIsRefusedWithoutTheClaimAndTouchesNothing) {
  for (const unsigned long request :
       std::initializer_list<unsigned long>{PPWDATA, PPRDATA, PPRSTATUS, PPWCONTROL, PPRCONTROL,
                                            PPFCONTROL, PPDATADIR, PPRELEASE, PPYIELD}) {
    std::uint8_t argument[4] = {};
    EXPECT_EQ(driver.Ioctl(file, request, argument), EINVAL) << RequestName(request);
  }
  EXPECT_TRUE(sink.accesses.empty());
  EXPECT_FALSE(file.registered);
}

TEST_F(PpdevDriverTest, TheClaimRegistersRestoresTheControlValueAndEnablesTheInterrupt) {
  ASSERT_EQ(driver.Ioctl(file, PPEXCL, nullptr), 0);
  EXPECT_FALSE(file.registered);
  ASSERT_EQ(driver.Ioctl(file, PPCLAIM, nullptr), 0);
  EXPECT_TRUE(file.registered);
  // A claim writes the control value twice, both as the kernel; with no earlier release that value
  // is 0x0C.
  EXPECT_EQ(sink.accesses, (std::vector<Access>{Kernel(0x0C), Kernel(0x0C)}));
  EXPECT_EQ(driver.Ioctl(file, PPCLAIM, nullptr), EINVAL) << "already claimed";
  EXPECT_EQ(driver.Ioctl(file, PPEXCL, nullptr), 0) << "exclusive already, not an error";
}

// A file claimed without PPEXCL cannot become exclusive afterwards.
TEST_F(PpdevDriverTest, PpexclOnceRegisteredWithoutItIsRefused) {
  ASSERT_EQ(driver.Ioctl(file, PPCLAIM, nullptr), 0);
  EXPECT_EQ(driver.Ioctl(file, PPEXCL, nullptr), EINVAL);
}

// PPWDATA writes the data register once, and each read request reads its register once and returns
// the sink's 0x5A unchanged.
TEST_F(PpdevDriverTest, DataAndStatusAreTheRawRegisters) {
  ClaimExclusively();
  EXPECT_EQ(Request(PPWDATA, 0xA5), 0);
  std::uint8_t status = 0;
  EXPECT_EQ(driver.Ioctl(file, PPRSTATUS, &status), 0);
  EXPECT_EQ(status, RecordingSink::kStatusValue);
  std::uint8_t data = 0;
  EXPECT_EQ(driver.Ioctl(file, PPRDATA, &data), 0);
  EXPECT_EQ(sink.accesses, (std::vector<Access>{Program(kDataOffset, 0xA5),
                                                {false, kStatusOffset, 0x5A, Writer::kProgram},
                                                {false, kDataOffset, 0x5A, Writer::kProgram}}));
}

// Names the instantiation, sets the driver's irq flag, gives the byte for PPWCONTROL and lists the
// accesses expected after the claim.
struct ControlCase {
  const char* name;
  bool irq;
  std::uint8_t value;
  std::vector<Access> writes;
};

class ControlWrite : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlWrite, ReachesBitsZeroToThreeOnlyAndBitFiveTurnsTheDataLinesRoundFirst) {
  const ControlCase& c = GetParam();
  RecordingSink sink;
  PpdevDriver driver(sink, sink, c.irq, false);
  PpdevFile file;
  // A shared claim is enough here; the record is cleared after it so that only the control write's
  // accesses are compared.
  ASSERT_EQ(driver.Ioctl(file, PPCLAIM, nullptr), 0);
  sink.accesses.clear();
  std::uint8_t value = c.value;
  ASSERT_EQ(driver.Ioctl(file, PPWCONTROL, &value), 0);
  EXPECT_EQ(sink.accesses, c.writes);
}

// Traced: 0xD3 keeps only its low bits and becomes 0x03; without irq, 0x15 loses bit four and
// becomes 0x05; with irq, 0x05 gains it and becomes 0x15; 0x2F sets bit five, so the kernel first
// writes 0x2C (0x0C plus bit five) before the program's 0x2F.
INSTANTIATE_TEST_SUITE_P(
    Kernel, ControlWrite,
    ::testing::Values(
        ControlCase{"lines", false, 0x05, {Program(kControlOffset, 0x05)}},
        ControlCase{"upperBitsDropped", false, 0xD3, {Program(kControlOffset, 0x03)}},
        ControlCase{"noIrqBitFour", false, 0x15, {Program(kControlOffset, 0x05)}},
        ControlCase{"irqBitFourStays", true, 0x05, {Program(kControlOffset, 0x15)}},
        ControlCase{"bitFiveReverses", false, 0x2F, {Kernel(0x2C), Program(kControlOffset, 0x2F)}}),
    [](const auto& info) { return std::string(info.param.name); });

// After PPDATADIR 1 has put bit five into the soft copy, PPWCONTROL 0x0A writes 0x2A. PPRCONTROL
// then returns 0x0A, the low four bits of 0x2A, and reads no register.
TEST_F(PpdevDriverTest, PprcontrolIsTheSoftCopyNotTheRegister) {
  ClaimExclusively();
  int direction = 1;
  ASSERT_EQ(driver.Ioctl(file, PPDATADIR, &direction), 0);
  ASSERT_EQ(Request(PPWCONTROL, 0x0A), 0);
  std::uint8_t control = 0;
  ASSERT_EQ(driver.Ioctl(file, PPRCONTROL, &control), 0);
  EXPECT_EQ(control, 0x0A) << "bits 0-3 of the soft copy 0x2A";
  EXPECT_EQ(sink.accesses, (std::vector<Access>{Kernel(0x2C), Program(kControlOffset, 0x2A)}))
      << "no register read";
}

// Reverse then forward toggles only bit five of the claim value 0x0C, giving 0x2C and then 0x0C,
// both written by the kernel.
TEST_F(PpdevDriverTest, DataDirectionIsTheKernelsWriteOfBitFive) {
  ClaimExclusively();
  int reverse = 1, forward = 0;
  ASSERT_EQ(driver.Ioctl(file, PPDATADIR, &reverse), 0);
  ASSERT_EQ(driver.Ioctl(file, PPDATADIR, &forward), 0);
  EXPECT_EQ(sink.accesses, (std::vector<Access>{Kernel(0x2C), Kernel(0x0C)}));
}

// PPRELEASE adds no access and ends the claim, so PPWDATA fails with EINVAL. The next PPCLAIM
// restores the last control value, 0x05, as a kernel write.
TEST_F(PpdevDriverTest, ReleaseKeepsTheControlValueForTheNextClaimAndWritesNothing) {
  ClaimExclusively();
  ASSERT_EQ(Request(PPWCONTROL, 0x05), 0);
  ASSERT_EQ(driver.Ioctl(file, PPRELEASE, nullptr), 0);
  EXPECT_EQ(sink.accesses, (std::vector<Access>{Program(kControlOffset, 0x05)}));
  EXPECT_EQ(Request(PPWDATA, 1), EINVAL);
  ASSERT_EQ(driver.Ioctl(file, PPCLAIM, nullptr), 0);
  EXPECT_EQ(sink.accesses.back(), Kernel(0x05));
}

// Release is the file's last close. With a claim still held, it notes the forgotten claim, drops
// Claims() to 0 and unregisters, so a new file can claim exclusively.
TEST_F(PpdevDriverTest, TheLastCloseReleasesAForgottenClaimAndUnregisters) {
  ClaimExclusively();
  driver.Release(file);
  EXPECT_EQ(driver.Claims(), 0);
  EXPECT_EQ(sink.notes, (std::vector<std::string>{"released pardevice because user-space forgot"}));
  PpdevFile next;
  ASSERT_EQ(driver.Ioctl(next, PPEXCL, nullptr), 0);
  EXPECT_EQ(driver.Ioctl(next, PPCLAIM, nullptr), 0) << "the first device is gone";
}

// While one file holds the port exclusively, another file's claim fails with ENXIO.
TEST_F(PpdevDriverTest, NoSecondDeviceBesideAnExclusiveOne) {
  ClaimExclusively();
  PpdevFile second;
  EXPECT_EQ(driver.Ioctl(second, PPCLAIM, nullptr), ENXIO);
}

class PrinterHoldsThePort : public PpdevDriverTest {
 protected:
  PrinterHoldsThePort() : PpdevDriverTest(false, true) {}
};

// With printer set, PPEXCL only marks the file, and PPCLAIM fails with ENXIO before touching a
// register. Because the file holds no claim, PPWDATA fails with EINVAL, while a file that never
// asked for exclusivity can still claim.
TEST_F(PrinterHoldsThePort, TheExclusiveClaimIsRefusedWithEnxioBeforeAnyRegisterAccess) {
  ASSERT_EQ(driver.Ioctl(file, PPEXCL, nullptr), 0) << "PPEXCL is only remembered";
  EXPECT_EQ(driver.Ioctl(file, PPCLAIM, nullptr), ENXIO);
  EXPECT_TRUE(sink.accesses.empty());
  EXPECT_EQ(Request(PPWDATA, 0), EINVAL);
  PpdevFile shared;
  EXPECT_EQ(driver.Ioctl(shared, PPCLAIM, nullptr), 0) << "a shared claim while lp is idle";
}

// What a stat call tells of a path, as far as telling nodes and files apart needs.
struct PathStatus {
  // Set to errno when the call fails, in which case every other field is left at zero.
  int error = 0;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  bool operator==(const PathStatus&) const = default;
};

// Prints the mode in octal and the device as major,minor, so a wrong node shows up readably.
void PrintTo(const PathStatus& s, std::ostream* out) {
  *out << "error " << s.error << " mode " << std::oct << s.mode << std::dec << " owner " << s.owner
       << " group " << s.group << " device " << major(s.device) << "," << minor(s.device)
       << " inode " << s.inode << " size " << s.size;
}

// Works for both struct stat and struct stat64, since they share these member names. It reads
// errno right after the failed call, before anything can change it.
template <typename Struct>
PathStatus StatusOf(int result, const Struct& status) {
  if (result != 0) return {errno};
  return {0,
          status.st_mode,
          status.st_uid,
          status.st_gid,
          status.st_rdev,
          status.st_ino,
          status.st_size};
}

// The path's status from the kernel itself, past the C library and the stand-in.
PathStatus KernelsStatus(const std::string& path) {
  struct stat status {};
  return StatusOf(static_cast<int>(::syscall(SYS_newfstatat, AT_FDCWD, path.c_str(), &status, 0)),
                  status);
}

// The group whose members may open a port's node.
gid_t LpGroup() {
  // Falls back to 7 when the group database has no lp entry.
  const group* lp = ::getgrnam("lp");
  return lp != nullptr ? lp->gr_gid : 7;
}

// The stat calls of the C library that programs built on it make; std::filesystem makes stat
// and lstat, Qt stat64, lstat64 and statx.
struct StatCall {
  const char* name;
  PathStatus (*call)(const char* path);
};

// Each entry makes one C library call and turns its result into a PathStatus, so every wrapper a
// program might reach is checked against the same expected values.
const std::array<StatCall, 7> kStatCalls{{
    {"stat",
     [](const char* path) {
       struct stat status {};
       return StatusOf(::stat(path, &status), status);
     }},
    {"stat64",
     [](const char* path) {
       struct stat64 status {};
       return StatusOf(::stat64(path, &status), status);
     }},
    {"lstat",
     [](const char* path) {
       struct stat status {};
       return StatusOf(::lstat(path, &status), status);
     }},
    {"lstat64",
     [](const char* path) {
       struct stat64 status {};
       return StatusOf(::lstat64(path, &status), status);
     }},
    {"fstatatFromTheWorkingDirectory",
     [](const char* path) {
       struct stat status {};
       return StatusOf(::fstatat(AT_FDCWD, path, &status, 0), status);
     }},
    {"fstatat64FromAnotherDirectory",
     [](const char* path) {
       // Every path the tests pass is absolute, so the /tmp descriptor is ignored for resolving
       // it; it only shows that the call does not depend on the working directory.
       // AT_SYMLINK_NOFOLLOW makes the call behave like lstat.
       const int directory = ::open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
       struct stat64 status {};
       const PathStatus result =
           StatusOf(::fstatat64(directory, path, &status, AT_SYMLINK_NOFOLLOW), status);
       ::close(directory);
       return result;
     }},
    {"statx",
     [](const char* path) {
       struct statx status {};
       // statx reports the device as separate major and minor numbers; makedev rejoins them so the
       // result compares equal to st_rdev.
       if (::statx(AT_FDCWD, path, 0, STATX_BASIC_STATS, &status) != 0) return PathStatus{errno};
       return PathStatus{0,
                         status.stx_mode,
                         status.stx_uid,
                         status.stx_gid,
                         makedev(status.stx_rdev_major, status.stx_rdev_minor),
                         status.stx_ino,
                         static_cast<off_t>(status.stx_size)};
     }},
}};

// The library preloaded into this process, as into the programs.
class Preloaded : public ::testing::Test {
 protected:
  // ZELKOR_PPDEV_DIR is always set here, because main runs the tests only when it is present.
  static std::string Log() {
    std::ifstream in(std::string(std::getenv("ZELKOR_PPDEV_DIR")) + "/driver.log");
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static int OpenDevice() { return ::open("/dev/parport0", O_RDWR | O_CLOEXEC); }
  // Returns 0, or errno from whichever request failed first, PPEXCL or PPCLAIM.
  static int Claim(int fd) {
    if (::ioctl(fd, PPEXCL) != 0) return errno;
    return ::ioctl(fd, PPCLAIM) == 0 ? 0 : errno;
  }
  static int WriteData(int fd) {
    unsigned char byte = 0x21;
    return ::ioctl(fd, PPWDATA, &byte) == 0 ? 0 : errno;
  }
  // Matches may overlap, because each search starts one character after the previous match.
  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++count;
    return count;
  }
};

// Runs with the default settings: one port, parport0, so opening parport1 fails with ENOENT.
TEST_F(Preloaded, TheKernelPublishesParport0At0x378) {
  std::ifstream base("/proc/sys/dev/parport/parport0/base-addr");
  unsigned address = 0;
  ASSERT_TRUE(base >> address);
  EXPECT_EQ(address, 0x378u);
  EXPECT_LT(::open("/dev/parport1", O_RDWR), 0);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(Preloaded, ThePortInstructionsAreNeverGranted) {
  EXPECT_EQ(::ioperm(0x378, 3, 1), -1);
  EXPECT_EQ(errno, EPERM);
  EXPECT_EQ(::iopl(3), -1);
  EXPECT_EQ(errno, EPERM);
}

// A real port keeps what the last program wrote through that program's kill; so does the
// stand-in's, for the next process to start from.
TEST_F(Preloaded, TheLastLevelsWrittenOutliveAKilledProcess) {
  // The child never reaches a normal exit, so the levels file must already hold the writes when
  // SIGKILL arrives. If the open or claim fails, the child exits normally instead, which the
  // WIFSIGNALED check catches.
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = OpenDevice();
    if (fd < 0 || Claim(fd) != 0) ::_exit(EXIT_FAILURE);
    unsigned char data = 0x5C;
    unsigned char control = 0x04;
    ::ioctl(fd, PPWDATA, &data);
    ::ioctl(fd, PPWCONTROL, &control);
    ::raise(SIGKILL);
    ::_exit(EXIT_FAILURE);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child failed before its writes";
  std::ifstream file(std::string(std::getenv("ZELKOR_PPDEV_DIR")) + "/port.levels",
                     std::ios::binary);
  std::array<char, 2> levels{};
  ASSERT_TRUE(file.read(levels.data(), levels.size()));
  EXPECT_EQ(static_cast<std::uint8_t>(levels[0]), 0x5C);
  // The second byte is the control value; only its low four bits, the lines the port drives, are
  // compared.
  EXPECT_EQ(static_cast<std::uint8_t>(levels[1]) & 0x0F, 0x04);
}

// A way to make a second descriptor for the same open file, and the name for the instantiation.
struct Duplication {
  const char* name;
  int (*duplicate)(int);
};

class DuplicatedDescriptor : public Preloaded, public ::testing::WithParamInterface<Duplication> {};

// The log keeps growing for the whole run, so the test counts "forgotten" notes relative to how
// many there were at its start.
TEST_P(DuplicatedDescriptor, SharesOneClaimThatGoesWithTheLastDescriptor) {
  const std::size_t forgottenBefore = Count(Log(), "user-space forgot");
  const int fd = OpenDevice();
  ASSERT_GE(fd, 0);
  ASSERT_EQ(Claim(fd), 0);
  const int copy = GetParam().duplicate(fd);
  ASSERT_GE(copy, 0);
  EXPECT_EQ(WriteData(copy), 0) << "the copy holds the same claim";
  ASSERT_EQ(::close(fd), 0);
  EXPECT_EQ(WriteData(copy), 0) << "the claim outlives the first descriptor";
  // This descriptor never gets a claim, so closing it must add no note; the count stays the same
  // until the copy, the last descriptor of the claimed file, is closed.
  const int other = OpenDevice();
  EXPECT_EQ(Claim(other), ENXIO) << "the port is still held exclusively";
  ASSERT_EQ(::close(other), 0);
  EXPECT_EQ(Count(Log(), "user-space forgot"), forgottenBefore);
  ASSERT_EQ(::close(copy), 0);
  EXPECT_EQ(Count(Log(), "user-space forgot"), forgottenBefore + 1);
  const int after = OpenDevice();
  EXPECT_EQ(Claim(after), 0) << "the last close released and unregistered";
  // Released explicitly so that the final close leaves no forgotten claim behind.
  EXPECT_EQ(::ioctl(after, PPRELEASE), 0);
  ::close(after);
}

// dup2 and dup3 copy onto fd+10 and fd+11; F_DUPFD_CLOEXEC with 0 takes the lowest free number.
INSTANTIATE_TEST_SUITE_P(
    Calls, DuplicatedDescriptor,
    ::testing::Values(Duplication{"dup", [](int fd) { return ::dup(fd); }},
                      Duplication{"dup2", [](int fd) { return ::dup2(fd, fd + 10); }},
                      Duplication{"dup3", [](int fd) { return ::dup3(fd, fd + 11, O_CLOEXEC); }},
                      Duplication{"fcntlDupfd",
                                  [](int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

// dup2 replaces the claimed descriptor with /dev/null. Because that was the file's only
// descriptor, its claim must go, so a fresh open can claim the port exclusively.
TEST_F(Preloaded, Dup2OverTheDeviceClosesItsDescriptor) {
  const int fd = OpenDevice();
  ASSERT_EQ(Claim(fd), 0);
  const int plain = ::open("/dev/null", O_RDONLY);
  ASSERT_EQ(::dup2(plain, fd), fd);
  ::close(plain);
  const int other = OpenDevice();
  EXPECT_EQ(Claim(other), 0) << "the replaced descriptor released the port";
  ::ioctl(other, PPRELEASE);
  ::close(other);
  ::close(fd);
}

// The text is a ZELKOR_PPDEV_PORTS value; ports is the parsed list, or nullopt when the text must
// be rejected.
struct PortsCase {
  const char* name;
  const char* text;
  std::optional<std::vector<PortSetting>> ports;
};

class PortsSetting : public ::testing::TestWithParam<PortsCase> {};

// Checks that ParsePorts sets a reason exactly when it returns nothing.
TEST_P(PortsSetting, IsEachPortsBaseAndCableInNumberOrderOrAReason) {
  const PortsCase& c = GetParam();
  std::string error;
  EXPECT_EQ(ParsePorts(c.text, error), c.ports);
  EXPECT_EQ(error.empty(), c.ports.has_value()) << error;
}

// "board" maps to true and "empty" to false; decimal 888 is 0x378; entries keep the order they
// were written in (0xd010 before 0x278). Rejected: a missing or unknown cable, an empty entry, a
// repeated base, 0xFFFE, zero, a negative base and a non-hex digit.
INSTANTIATE_TEST_SUITE_P(
    Environment, PortsSetting,
    ::testing::Values(PortsCase{"cardBesideAnEmptyPort", "0x378:empty,0xdc00:board",
                                std::vector<PortSetting>{{0x378, false}, {0xDC00, true}}},
                      PortsCase{"decimalBase", "888:board",
                                std::vector<PortSetting>{{0x378, true}}},
                      PortsCase{"twoBoards", "0xd010:board,0x278:board",
                                std::vector<PortSetting>{{0xD010, true}, {0x278, true}}},
                      PortsCase{"noCable", "0x378", std::nullopt},
                      PortsCase{"unknownCable", "0x378:printer", std::nullopt},
                      PortsCase{"emptyEntry", "0x378:board,,0xdc00:empty", std::nullopt},
                      PortsCase{"trailingComma", "0x378:board,", std::nullopt},
                      PortsCase{"oneBaseTwice", "0x378:board,888:empty", std::nullopt},
                      PortsCase{"registersBeyondTheSpace", "0xFFFE:board", std::nullopt},
                      PortsCase{"zeroBase", "0:board", std::nullopt},
                      PortsCase{"negativeBase", "-1:board", std::nullopt},
                      PortsCase{"notANumber", "0x37g:board", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The stand-in preloaded with two ports: parport0 at 0x378 with nothing on its cable and
// parport1 at 0xdc00 with the board, as a PCI card beside an unused port on the mainboard.
class TwoPorts : public Preloaded {
 protected:
  static constexpr std::uint16_t kEmptyBase = 0x378;
  static constexpr std::uint16_t kCardBase = 0xDC00;

  static std::string Dir() { return std::getenv("ZELKOR_PPDEV_DIR"); }
  static int Open(int number) {
    return ::open(("/dev/parport" + std::to_string(number)).c_str(), O_RDWR | O_CLOEXEC);
  }
  // The base of each register access in the trace, the kernel's writes and the program's alike.
  static std::vector<unsigned> TracedBases() {
    // Each trace line holds a time, a direction and a hex address. Clearing the low two bits maps
    // every register onto its port's base, so 0x37A becomes 0x378 and 0xDC02 becomes 0xDC00.
    std::ifstream trace(Dir() + "/trace");
    std::vector<unsigned> bases;
    std::string line;
    while (std::getline(trace, line)) {
      std::istringstream fields(line);
      std::string time, direction;
      unsigned address = 0;
      fields >> time >> direction >> std::hex >> address;
      bases.push_back(address & ~0x3u);
    }
    return bases;
  }
  // The bases the trace gained while run ran in a child. The stand-in writes its trace at the
  // process's end, so every run of register accesses is a child that ends by exit; this
  // process makes none of its own.
  static std::set<unsigned> BasesTracedBy(bool (*run)()) {
    // Only lines added after the earlier count belong to this child. The child leaves through
    // std::exit rather than _exit, so the process's normal exit runs and the trace is written.
    // std::min guards against a trace shorter than before.
    const std::size_t before = TracedBases().size();
    const pid_t child = ::fork();
    if (child == 0) std::exit(run() ? EXIT_SUCCESS : EXIT_FAILURE);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == EXIT_SUCCESS) << "a request failed";
    const std::vector<unsigned> after = TracedBases();
    return {after.begin() + static_cast<std::ptrdiff_t>(std::min(before, after.size())),
            after.end()};
  }
  // Data, and the control lines the port drives.
  static std::array<std::uint8_t, 2> Levels(const std::string& file) {
    std::ifstream in(Dir() + "/" + file, std::ios::binary);
    std::array<char, 2> bytes{};
    in.read(bytes.data(), bytes.size());
    // Only the low four bits of the control byte are kept.
    return {static_cast<std::uint8_t>(bytes[0]), static_cast<std::uint8_t>(bytes[1] & 0x0F)};
  }
  static bool Reads(int fd, unsigned long request, std::uint8_t expected) {
    unsigned char value = 0;
    // True only when the ioctl succeeds and returns exactly the expected byte.
    return ::ioctl(fd, request, &value) == 0 && value == expected;
  }
  static bool Writes(int fd, unsigned long request, std::uint8_t value) {
    unsigned char byte = value;
    return ::ioctl(fd, request, &byte) == 0;
  }
  static std::string Text(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static std::string DevicesDir(int number) {
    return "/proc/sys/dev/parport/parport" + std::to_string(number) + "/devices";
  }
  // What the kernel lists under a port's devices: "active" and a directory per registered device.
  static std::set<std::string> DeviceEntries(int number) {
    std::set<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(DevicesDir(number))) {
      entries.insert(entry.path().filename());
    }
    return entries;
  }
};

// base-addr holds two numbers, the base and the base plus 0x400: 0x378 gives 0x778, and 0xDC00
// gives 0xE000.
TEST_F(TwoPorts, TheKernelPublishesEachPortAtItsBaseAndNoOther) {
  for (const auto& [name, base] : {std::pair{"parport0", kEmptyBase}, {"parport1", kCardBase}}) {
    std::ifstream file(std::string("/proc/sys/dev/parport/") + name + "/base-addr");
    unsigned address = 0, upper = 0;
    ASSERT_TRUE(file >> address >> upper) << name;
    EXPECT_EQ(address, base) << name;
    EXPECT_EQ(upper, base + 0x400u) << name;
  }
  std::set<std::string> listed;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/parport")) {
    listed.insert(entry.path().filename());
  }
  EXPECT_EQ(listed, (std::set<std::string>{"parport0", "parport1"}));
  EXPECT_LT(Open(2), 0);
  EXPECT_EQ(errno, ENOENT);
}

// Each port has its own driver and its own cable: every register access lands on its own
// port's addresses alone, and claiming or closing one port leaves the other as it was.
TEST_F(TwoPorts, AccessesOnOnePortNeverReachTheOther) {
  // Each child leaves its claim unreleased at exit. In the third child, closing parport0 while it
  // is claimed produces parport0's note, and data 0x3C left by the second child is still on
  // parport1's latch; so both log notes are present by the end.
  EXPECT_EQ(BasesTracedBy([] {
              const int empty = Open(0);
              // An open cable's data lines read their latch, its inputs float high.
              return Claim(empty) == 0 && Writes(empty, PPWDATA, 0xA5) &&
                     Reads(empty, PPRDATA, 0xA5) && Reads(empty, PPRSTATUS, 0x7F);
            }),
            std::set<unsigned>{kEmptyBase});
  EXPECT_EQ(BasesTracedBy([] {
              const int card = Open(1);
              return Claim(card) == 0 && Writes(card, PPWDATA, 0x3C) &&
                     Writes(card, PPWCONTROL, 0x04);
            }),
            std::set<unsigned>{kCardBase});
  // Claiming both ports at once works, because each exclusive claim holds only its own port.
  EXPECT_EQ(BasesTracedBy([] {
              const int empty = Open(0);
              const int card = Open(1);
              // parport0's exclusive claim does not hold parport1, and closing parport0
              // releases nothing of parport1's.
              if (Claim(empty) != 0 || Claim(card) != 0 || ::close(empty) != 0) return false;
              const int other = Open(1);
              return Claim(other) == ENXIO && Reads(card, PPRDATA, 0x3C);
            }),
            (std::set<unsigned>{kEmptyBase, kCardBase}));
  EXPECT_NE(Log().find("parport0 released pardevice because user-space forgot"), std::string::npos);
  EXPECT_NE(Log().find("parport1 released pardevice because user-space forgot"), std::string::npos);
}

// Each port's latch goes to a file of its own: parport0's to port.levels, parport1's to
// port1.levels.
TEST_F(TwoPorts, EachPortsLevelsOutliveAKilledProcessInItsOwnFile) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int empty = Open(0);
    const int card = Open(1);
    if (empty < 0 || card < 0 || Claim(empty) != 0 || Claim(card) != 0) ::_exit(EXIT_FAILURE);
    unsigned char emptyData = 0x11, emptyControl = 0x04, cardData = 0x22, cardControl = 0x01;
    ::ioctl(empty, PPWDATA, &emptyData);
    ::ioctl(empty, PPWCONTROL, &emptyControl);
    ::ioctl(card, PPWDATA, &cardData);
    ::ioctl(card, PPWCONTROL, &cardControl);
    ::raise(SIGKILL);
    ::_exit(EXIT_FAILURE);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child failed before its writes";
  EXPECT_EQ(Levels("port.levels"), (std::array<std::uint8_t, 2>{0x11, 0x04}));
  EXPECT_EQ(Levels("port1.levels"), (std::array<std::uint8_t, 2>{0x22, 0x01}));

  // The next process finds each port's latch as the killed one left it.
  EXPECT_EQ(BasesTracedBy([] {
              const int empty = Open(0);
              const int card = Open(1);
              // The next child reads 0x11 back from parport0's data register; claiming and reading
              // change nothing, so after its exit both data bytes are unchanged.
              return Claim(empty) == 0 && Reads(empty, PPRDATA, 0x11) && Claim(card) == 0;
            }),
            (std::set<unsigned>{kEmptyBase, kCardBase}));
  EXPECT_EQ(Levels("port.levels")[0], 0x11);
  EXPECT_EQ(Levels("port1.levels")[0], 0x22);
}

// With no program and no printer driver present, each port lists only "active", which reads
// "none".
TEST_F(TwoPorts, NoDeviceIsRegisteredOnAnIdlePortAndNoneHasItClaimed) {
  for (const int number : {0, 1}) {
    EXPECT_EQ(DeviceEntries(number), std::set<std::string>{"active"}) << number;
    EXPECT_EQ(Text(DevicesDir(number) + "/active"), "none\n") << number;
  }
}

// A port's node is the kernel's: a character device of ppdev's, root's and the group lp's.
PathStatus PortNode(unsigned number) {
  // Mode 0660, owner uid 0, group lp, device major 99 with the port number as minor; inode and
  // size are expected to be zero.
  return {0, S_IFCHR | 0660, 0, LpGroup(), makedev(99, number), 0, 0};
}

// The size check makes sure the file was written before it is used as a reference. /dev/null and
// the file must match the kernel's own answer, which shows that paths other than port nodes pass
// through unchanged.
TEST_F(TwoPorts, EveryStatCallFindsEachPortsNodeAndNoOtherAndPassesOtherPathsOn) {
  const std::string file = Dir() + "/five-bytes";
  std::ofstream(file) << "12345";
  const std::vector<std::pair<std::string, PathStatus>> cases{
      {"/dev/parport0", PortNode(0)},
      {"/dev/parport1", PortNode(1)},
      {"/dev/parport2", PathStatus{ENOENT}},
      {"/dev/parport", PathStatus{ENOENT}},
      {"/dev/null", KernelsStatus("/dev/null")},
      {file, KernelsStatus(file)},
  };
  ASSERT_EQ(cases.back().second.size, 5) << "the file as it is";
  for (const StatCall& call : kStatCalls) {
    for (const auto& [path, expected] : cases) {
      EXPECT_EQ(call.call(path.c_str()), expected) << call.name << " " << path;
    }
  }
}

// Where a program asks through std::filesystem, the kernel's files are where the kernel
// lists them, as for their opens.
TEST_F(TwoPorts, TheKernelsFilesAndNodesAreThereForStdFilesystem) {
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/parport1"));
  EXPECT_FALSE(std::filesystem::exists("/dev/parport2"));
  EXPECT_TRUE(std::filesystem::is_directory(DevicesDir(1)));
  EXPECT_TRUE(std::filesystem::is_regular_file(DevicesDir(1) + "/active"));
  EXPECT_FALSE(std::filesystem::exists("/proc/sys/dev/parport/parport2"));
}

// Both nodes kept from the user, who is not in the group lp.
class TwoPortsForTheGroup : public TwoPorts {};

// Runs with the mode "eacces": the open fails with EACCES, yet plain stat still reports the node,
// owned by root and group lp.
TEST_F(TwoPortsForTheGroup, ANodeTheUserMayNotOpenStillTellsTheGroupThatMay) {
  for (const int number : {0, 1}) {
    EXPECT_LT(Open(number), 0) << number;
    EXPECT_EQ(errno, EACCES) << number;
    const std::string node = "/dev/parport" + std::to_string(number);
    EXPECT_EQ(kStatCalls.front().call(node.c_str()), PortNode(static_cast<unsigned>(number)));
  }
}

// No parallel port at all.
class NoPort : public Preloaded {};

// Runs with the mode "none": every stat call finds no node, and /sys/class/parport is empty.
TEST_F(NoPort, NoNodeExistsAndTheKernelListsNoPort) {
  for (const StatCall& call : kStatCalls) {
    EXPECT_EQ(call.call("/dev/parport0"), PathStatus{ENOENT}) << call.name;
  }
  EXPECT_TRUE(std::filesystem::is_empty("/sys/class/parport"));
}

// Both ports with the printer driver loaded: its device is registered on each, idle.
class TwoPortsHeldByLp : public TwoPorts {};

// Runs with the mode "lp": each port lists an lp device with timeslice 200, nothing holds the port
// active, and Claim fails with ENXIO at PPCLAIM, as in the driver test above.
TEST_F(TwoPortsHeldByLp, EachPortListsThePrinterDeviceWhoseRegistrationRefusesTheExclusiveClaim) {
  for (const int number : {0, 1}) {
    EXPECT_EQ(DeviceEntries(number), (std::set<std::string>{"active", "lp"})) << number;
    EXPECT_EQ(Text(DevicesDir(number) + "/lp/timeslice"), "200\n") << number;
    EXPECT_EQ(Text(DevicesDir(number) + "/active"), "none\n") << "lp claims only to print";
    const int fd = Open(number);
    ASSERT_GE(fd, 0) << number;
    EXPECT_EQ(Claim(fd), ENXIO) << number;
    ::close(fd);
  }
}

}  // namespace
}  // namespace zelkor::ppdev_standin

namespace {

// One run of the tests in a child with the stand-in preloaded, its settings (none: the
// stand-in's default), the tests the filter selects and a directory of its own, which goes
// when the child has ended.
struct PreloadedRun {
  const char* ports;
  const char* mode;
  const char* filter;
};

// The child sets up its environment and re-executes this same binary with the same arguments;
// since ZELKOR_PPDEV_DIR is now set, main runs the filtered tests instead of starting more runs.
// The parent removes the directory whether or not the run succeeded.
int RunPreloaded(char** argv, const PreloadedRun& run) {
  char dir[] = "/tmp/zelkor-ppdev-XXXXXX";
  if (::mkdtemp(dir) == nullptr) return EXIT_FAILURE;
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("ZELKOR_PPDEV_DIR", dir, 1);
    if (run.ports != nullptr) ::setenv("ZELKOR_PPDEV_PORTS", run.ports, 1);
    if (run.mode != nullptr) ::setenv("ZELKOR_PPDEV_MODE", run.mode, 1);
    ::setenv("GTEST_FILTER", run.filter, 1);
    ::setenv("LD_PRELOAD", ZELKOR_PPDEV_STANDIN, 1);
    // Under the address sanitizer the stand-in comes before its run-time library.
    std::string asan = "verify_asan_link_order=0";
    // Any earlier ASAN_OPTIONS are kept after the added option.
    if (const char* earlier = std::getenv("ASAN_OPTIONS")) asan += std::string(":") + earlier;
    ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
    ::execv("/proc/self/exe", argv);
    ::_exit(EXIT_FAILURE);
  }
  int status = 0;
  // A failed fork returns -1, which counts as a failed run; so does a child that ended by a signal
  // rather than by exit.
  const bool waited = child > 0 && ::waitpid(child, &status, 0) == child;
  std::filesystem::remove_all(dir);
  return waited && WIFEXITED(status) ? WEXITSTATUS(status) : EXIT_FAILURE;
}

// The same two-port setting is shared by every mode that needs two ports.
constexpr const char* kCardBesideEmptyPort = "0x378:empty,0xdc00:board";

// The tests of the stand-in's default single port, then those of two ports in each mode that
// has its own, each run in its own preloaded child.
constexpr std::array kRuns{
    PreloadedRun{nullptr, nullptr, "-TwoPorts*.*:NoPort.*"},
    PreloadedRun{kCardBesideEmptyPort, nullptr, "TwoPorts.*"},
    PreloadedRun{kCardBesideEmptyPort, "lp", "TwoPortsHeldByLp.*"},
    PreloadedRun{kCardBesideEmptyPort, "eacces", "TwoPortsForTheGroup.*"},
    PreloadedRun{nullptr, "none", "NoPort.*"},
};

}  // namespace

// Inside a preloaded child, runs the selected tests. Otherwise it starts every run in turn, even
// after a failure, and returns the first non-zero result. The first run's negative filter excludes
// every suite whose name starts with TwoPorts, and NoPort, so each of those runs only in its own
// setting.
int main(int argc, char** argv) {
  if (std::getenv("ZELKOR_PPDEV_DIR") != nullptr) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
  }
  int result = EXIT_SUCCESS;
  for (const PreloadedRun& run : kRuns) {
    const int runResult = RunPreloaded(argv, run);
    if (result == EXIT_SUCCESS) result = runResult;
  }
  return result;
}

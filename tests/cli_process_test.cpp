// The built zelkor-cli, run as a script would run it, on the simulated board: each exit code,
// and standard error as a log file gets it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/cli/command_outcome.h"
#include "child_process.h"
#include "fifo_reader.h"
#include "image_files/image_formats.h"
#include "temp_dir_test.h"

namespace zelkor::testing {
namespace {

struct Finished {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Far more than a whole write of the simulated chip takes, even in a sanitizer build.
constexpr std::chrono::seconds kRunLimit{300};

class CliProcessTest : public TempDirTest {
 protected:
  void SetUp() override {
    std::vector<std::uint8_t> firmware(65536, 0xFF);
    for (std::uint32_t a = 0x2000; a < 0x2400; ++a) firmware[a] = static_cast<std::uint8_t>(a);
    SaveImage(files_, PathOf("fw.hex"), ImageFormat::IntelHex, firmware);
  }

  // Runs zelkor-cli with the arguments; whileRunning, when given, acts on the running process
  // before it is waited for.
  static Finished Run(const std::vector<std::string>& args,
                      const std::function<void(ChildProcess&)>& whileRunning = nullptr) {
    ChildProcess cli(ZELKOR_CLI_PATH, args);
    if (whileRunning) whileRunning(cli);
    const ProcessEnd end = cli.Wait(kRunLimit);
    return {end.exitCode.value_or(-1), end.out, end.err};
  }
};

struct ExitCase {
  const char* what;
  std::vector<std::string> args;
  int exitCode;
  const char* onStandardError;  // a line that must be there
};

TEST_F(CliProcessTest, EachOutcomeHasItsExitCode) {
  std::vector<std::uint8_t> used(65536, 0xFF);
  used[0x0042] = 0x00;
  SaveImage(files_, PathOf("used.bin"), ImageFormat::Raw, used);
  std::ofstream(PathOf("bad.hex")) << ":020000000102FB\n:020002000304F1\n:00000001FF\n";
  const std::string fw = PathOf("fw.hex");
  const ExitCase cases[] = {
      {"written and verified",
       {"--sim", "--chip", "27c512", "write", fw},
       0,
       "the chip was written without errors"},
      {"a dead byte",
       {"--sim", "--dead-byte", "0x2001", "--chip", "27c512", "write", fw},
       1,
       "the chip does not take programming"},
      {"not blank, no --force",
       {"--sim", "--image", PathOf("used.bin"), "--chip", "27c512", "write", fw},
       1,
       "its blank check stopped at 0x0042, which reads 0x00"},
      {"a bad file",
       {"--sim", "--chip", "27c512", "write", PathOf("bad.hex")},
       2,
       "bad.hex, line 2: checksum mismatch"},
      {"no chip named", {"--sim", "blank"}, 2, "--chip"},
      {"a simulated board option without --sim",
       {"--no-board", "--chip", "27c512", "blank"},
       2,
       "--sim"},
      {"an unknown fault",
       {"--sim", "--fault", "melted", "--chip", "27c512", "blank"},
       2,
       "unknown fault"},
      {"no board",
       {"--sim", "--no-board", "--chip", "27c512", "write", fw},
       3,
       "no programmer board answered"},
      {"a stuck counter",
       {"--sim", "--fault", "counter-stuck", "--chip", "27c512", "read", PathOf("out.bin")},
       3,
       "no programmer board answered"},
      {"a faulty latch",
       {"--sim", "--fault", "latch-q3-stuck0", "--chip", "27c512", "write", fw},
       3,
       "board fault: the data latch"},
      // Only the safe state's latch load fails, at the opening: the command ends there.
      {"a faulty latch met by the safe state of a blank check",
       {"--sim", "--fault", "latch-q3-stuck1", "--chip", "27c512", "blank"},
       3,
       "board fault: the data latch"},
      {"a faulty latch met by the safe state of a read",
       {"--sim", "--fault", "latch-q3-stuck1", "--chip", "27c512", "read", PathOf("out.bin")},
       3,
       "board fault: the data latch"},
  };
  for (const ExitCase& c : cases) {
    const Finished run = Run(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.err;
    EXPECT_NE(run.err.find(c.onStandardError), std::string::npos) << c.what << "\n" << run.err;
    // Standard error is a file here: pass starts and ends only, never a redrawn line.
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << c.what;
    EXPECT_EQ(run.err.find("\x1b["), std::string::npos) << c.what;
  }
  EXPECT_FALSE(std::filesystem::exists(PathOf("out.bin")));
}

// The opening's search loads the latch for the safe state: a board that fails it is faulty,
// and what the chip then seemed to hold would be read through the faulty board.
TEST_F(CliProcessTest, ABoardFaultFoundAtTheOpeningEndsTheCommandBeforeAnyWordOnTheChip) {
  const std::string fw = PathOf("fw.hex");
  const std::vector<std::vector<std::string>> commands = {
      {"blank"},           {"read", PathOf("out.bin")}, {"verify", fw},
      {"write", fw},       {"--force", "write", fw},    {"checksum"},
      {"--json", "blank"},
  };
  // Each found at the opening: the read-back selector misreads 0, or the latch holds a bit.
  for (const char* fault : {"readback-y1-stuck1", "latch-q3-stuck1"}) {
    for (const std::vector<std::string>& command : commands) {
      std::vector<std::string> args = {"--sim", "--fault", fault, "--chip", "27c512"};
      args.insert(args.end(), command.begin(), command.end());
      const Finished run = Run(args);
      const std::string what = fault + (" " + command.back());
      EXPECT_EQ(run.exitCode, cli::kExitBoardFault) << what << "\n" << run.err;
      EXPECT_NE(run.err.find("board fault: the data latch"), std::string::npos) << what;
      // No pass over the chip, no question, no content and no verdict on it.
      for (const char* said : {"blank check", "reading", "the chip is blank", "write over it",
                               "CRC-32", "bytes other than FF", "differs", "matches"}) {
        EXPECT_EQ(run.err.find(said), std::string::npos) << what << ": " << said << "\n" << run.err;
      }
      if (command.front() != "--json") {
        EXPECT_EQ(run.out, "") << what;
      }
    }
  }
  EXPECT_FALSE(std::filesystem::exists(PathOf("out.bin")));
}

TEST_F(CliProcessTest, FilesThatHoldNoImageAreRefusedAtOnceWithExitCodeTwo) {
  using namespace std::chrono_literals;
  // A refusal before the board is touched takes milliseconds; the limit catches a hang and
  // leaves room for a loaded machine and a sanitizer build.
  constexpr auto kRefusalLimit = 5s;
  // On top of what the program holds before it opens any file: a sanitizer's runtime alone
  // takes more than the limit.
  constexpr long kMemoryLimitKiB = 64 * 1024;
  ChildProcess help(ZELKOR_CLI_PATH, {"--help"});
  const long baselineKiB = help.Wait(kRunLimit).peakResidentKiB;
  ASSERT_EQ(::mkfifo(PathOf("p.hex").c_str(), 0600), 0);
  std::ofstream(PathOf("huge.hex")) << ":020000000102FB\n:00000001FF\n";
  std::filesystem::resize_file(PathOf("huge.hex"), std::uintmax_t{1} << 30);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string refusal;
  };
  const Case cases[] = {
      {"a named pipe as HEX",
       {"--sim", "--chip", "27c512", "write", PathOf("p.hex")},
       PathOf("p.hex") + ": is a named pipe"},
      {"a named pipe as S-record",
       {"--sim", "--chip", "27c512", "--format", "srec", "verify", PathOf("p.hex")},
       PathOf("p.hex") + ": is a named pipe"},
      {"/dev/zero as HEX",
       {"--sim", "--chip", "27c512", "--format", "ihex", "write", "/dev/zero"},
       "/dev/zero: is a device"},
      {"/dev/zero as S-record",
       {"--chip", "27c256", "--format", "srec", "checksum", "/dev/zero"},
       "/dev/zero: is a device"},
      {"a 1 GiB sparse HEX file",
       {"--sim", "--chip", "27c512", "write", PathOf("huge.hex")},
       PathOf("huge.hex") + ": larger than 1 MiB"},
      {"a file that is gone",
       {"--sim", "--chip", "27c512", "write", PathOf("gone.hex")},
       PathOf("gone.hex") + ": no such file or directory"},
  };
  for (const Case& c : cases) {
    ChildProcess cli(ZELKOR_CLI_PATH, c.args);
    const ProcessEnd end = cli.Wait(kRefusalLimit);
    ASSERT_TRUE(end.finished) << c.what << ": still running after " << end.elapsed.count() << " ms";
    EXPECT_EQ(end.exitCode, cli::kExitBadUsage) << c.what << "\n" << end.err;
    EXPECT_EQ(end.err, "zelkor-cli: " + c.refusal + "\n") << c.what;
    EXPECT_LT(end.peakResidentKiB - baselineKiB, kMemoryLimitKiB) << c.what;
  }
}

TEST_F(CliProcessTest, TheStateFileCarriesTheChipFromWriteToVerifyWithTheSameChecksums) {
  const std::string state = PathOf("chip.state");
  const Finished write =
      Run({"--sim", "--state", state, "--chip", "27c512", "write", PathOf("fw.hex")});
  ASSERT_EQ(write.exitCode, 0) << write.err;
  EXPECT_NE(write.out.find("CRC-32: 0x"), std::string::npos);
  const Finished verify =
      Run({"--sim", "--state", state, "--chip", "27c512", "verify", PathOf("fw.hex")});
  EXPECT_EQ(verify.exitCode, 0) << verify.err;
  EXPECT_EQ(verify.out, write.out);
  const Finished file = Run({"--chip", "27c512", "checksum", PathOf("fw.hex")});
  EXPECT_EQ(file.exitCode, 0) << file.err;
  EXPECT_EQ(file.out, write.out);
}

// Runs zelkor-cli with standard error on a pseudo-terminal, and returns what it showed there.
std::string TerminalOutput(std::vector<std::string> args, int& exitCode) {
  args.insert(args.begin(), ZELKOR_CLI_PATH);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int controller = -1, terminal = -1;
  if (::openpty(&controller, &terminal, nullptr, nullptr, nullptr) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(terminal, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(terminal);
  std::string shown;
  char block[4096];
  // Read until the last writer is gone (EIO), so the command never waits on a full terminal.
  for (ssize_t got; (got = ::read(controller, block, sizeof block)) > 0;) shown.append(block, got);
  ::close(controller);
  int status = 0;
  ::waitpid(pid, &status, 0);
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return shown;
}

TEST_F(CliProcessTest, OnATerminalTheProgressLineIsRedrawnInPlace) {
  int controller = -1, terminal = -1;
  if (::openpty(&controller, &terminal, nullptr, nullptr, nullptr) != 0) {
    GTEST_SKIP() << "no pseudo-terminal can be opened here";
  }
  ::close(controller);
  ::close(terminal);
  int exitCode = -1;
  const std::string shown =
      TerminalOutput({"--sim", "--chip", "27c512", "write", PathOf("fw.hex")}, exitCode);
  EXPECT_EQ(exitCode, 0) << shown;
  EXPECT_NE(shown.find("\rverifying FFFF  100%"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\x1b[K"), std::string::npos);
  EXPECT_NE(shown.find("the chip was written without errors"), std::string::npos);
}

TEST_F(CliProcessTest, AnInterruptEndsTheCommandAtAnAddressStepWithExitCodeFour) {
  // The trace goes into a pipe that this test reads: the command cannot run ahead of it, so
  // the interrupt arrives in the middle of the blank check's scan.
  const std::string fifo = PathOf("trace");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const FifoReader trace(fifo);
  ASSERT_TRUE(trace.Opened());
  std::size_t traceBytes = 0;
  const Finished run =
      Run({"--sim", "--trace", fifo, "--chip", "27c512", "blank"}, [&](ChildProcess& cli) {
        std::vector<char> block(4096);
        const auto readBlock = [&] {
          const std::size_t got = trace.Read(block.data(), block.size(), kRunLimit);
          traceBytes += got;
          return got > 0;
        };
        while (traceBytes < (1u << 20) && readBlock()) {
        }
        cli.Signal(SIGINT);
        while (readBlock()) {
        }
      });
  EXPECT_EQ(run.exitCode, 4) << run.err;
  EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");

  // A whole blank check leaves a much longer trace than the interrupted one.
  const Finished whole = Run({"--sim", "--trace", PathOf("whole"), "--chip", "27c512", "blank"});
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  EXPECT_LT(traceBytes + (4u << 20), std::filesystem::file_size(PathOf("whole")));
}

}  // namespace
}  // namespace zelkor::testing

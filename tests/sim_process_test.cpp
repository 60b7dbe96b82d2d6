// zelkor-sim run as a process: ended by a signal at start-up, the board is put down and the
// trace holds every access in whole lines; given a file it cannot use, it says so at once.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "temp_dir_test.h"

namespace zelkor::testing {
namespace {

using namespace std::chrono_literals;

const std::map<std::string, std::string> kOffscreen{{"QT_QPA_PLATFORM", "offscreen"}};

class SimProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    trace_ = (std::filesystem::temp_directory_path() /
              ("zelkor-sim-trace-" + std::to_string(::getpid()) + ".txt"))
                 .string();
  }
  void TearDown() override { std::filesystem::remove(trace_); }

  std::vector<std::string> TraceLines() const {
    std::ifstream in(trace_, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "the trace ends in a torn line";
    std::vector<std::string> lines;
    std::istringstream split(text);
    for (std::string line; std::getline(split, line);) lines.push_back(line);
    return lines;
  }

  static void ExpectWholeLines(const std::vector<std::string>& lines) {
    static const std::regex kLine("[0-9]+ [WR] [0-9A-F]{3} [0-9A-F]{2}");
    for (const std::string& line : lines) {
      if (!std::regex_match(line, kLine)) {
        ADD_FAILURE() << "not a trace line: \"" << line << "\"";
        return;
      }
    }
  }

  // Waits until the trace exists, which the program makes once signals are caught, before
  // Qt starts and the delay unit is measured; with driven, until the board search has filled
  // the trace's first buffer.
  void WaitForTrace(ChildProcess& sim, bool driven) const {
    ASSERT_TRUE(sim.Started());
    std::error_code error;
    for (int i = 0; i < 4000; ++i) {
      const bool made = std::filesystem::is_regular_file(trace_, error);
      if (made && (!driven || std::filesystem::file_size(trace_, error) > 0)) return;
      std::this_thread::sleep_for(1ms);
    }
    FAIL() << "the trace never came";
  }

  std::string trace_;
};

TEST_F(SimProcess, ATerminationSignalAtStartUpLeavesTheBoardSafeLastInACompleteTrace) {
  ChildProcess sim(ZELKOR_SIM_PROGRAM, {"--trace", trace_}, kOffscreen);
  // Long before the board search: the calibration alone sleeps twice 200 ms first.
  WaitForTrace(sim, false);
  EXPECT_EQ(std::filesystem::file_size(trace_), 0u);
  sim.Signal(SIGTERM);

  const ProcessEnd end = sim.Wait(30s);

  ASSERT_TRUE(end.finished) << end.err;
  EXPECT_EQ(end.exitCode, 0) << end.err;
  const auto lines = TraceLines();
  ASSERT_FALSE(lines.empty()) << "start-up ran to its end before the board was put down";
  ExpectWholeLines(lines);
  // The supply switched off by FormClose's safe state is the last thing on the port.
  EXPECT_TRUE(lines.back().ends_with(" W 378 23")) << lines.back();
}

TEST_F(SimProcess, ATerminationSignalDuringTheBoardSearchLetsItEndThenPutsTheBoardDown) {
  ChildProcess sim(ZELKOR_SIM_PROGRAM, {"--trace", trace_}, kOffscreen);
  WaitForTrace(sim, true);
  sim.Signal(SIGTERM);

  const ProcessEnd end = sim.Wait(30s);

  ASSERT_TRUE(end.finished) << end.err;
  EXPECT_EQ(end.exitCode, 0) << end.err;
  const auto lines = TraceLines();
  ExpectWholeLines(lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().ends_with(" W 378 23")) << lines.back();
}

// The window's texts are the window's; a trace that could not be written is said on standard
// error when it closes, and the exit status says it.
TEST(SimTrace, ATraceThatCannotBeWrittenEndsTheProgramWithExitTwoAndTheReason) {
  ChildProcess sim(ZELKOR_SIM_PROGRAM, {"--trace", "/dev/full"}, kOffscreen);
  ASSERT_TRUE(sim.Started());
  // The trace is opened once signals are caught.
  const std::filesystem::path fds = "/proc/" + std::to_string(sim.Pid()) + "/fd";
  bool opened = false;
  for (int i = 0; i < 10000 && !opened; ++i) {
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
      if (std::filesystem::read_symlink(fd.path(), error) == "/dev/full") opened = true;
    }
    if (!opened) std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(opened) << "the trace was never opened";
  sim.Signal(SIGTERM);

  const ProcessEnd end = sim.Wait(30s);

  ASSERT_TRUE(end.finished) << end.err;
  EXPECT_EQ(end.exitCode, 2) << end.err;
  EXPECT_NE(end.err.find(": cannot write the trace \"/dev/full\": no space left on device\n"),
            std::string::npos)
      << end.err;
}

TEST_F(SimProcess, ASignalThatEndsTheProcessAtOnceStillLeavesOnlyWholeLines) {
  ChildProcess sim(ZELKOR_SIM_PROGRAM, {"--trace", trace_}, kOffscreen);
  WaitForTrace(sim, true);
  sim.Signal(SIGUSR1);

  const ProcessEnd end = sim.Wait(30s);

  ASSERT_TRUE(end.finished) << end.err;
  EXPECT_EQ(end.signal, SIGUSR1);
  const auto lines = TraceLines();
  EXPECT_FALSE(lines.empty());
  ExpectWholeLines(lines);
}

using SimFileArguments = TempDirTest;

// The process, given its arguments, is refused at once with one line naming the file and the
// reason, and exit code 2. The refusal itself takes milliseconds; the limit leaves room for a
// sanitizer build starting on a loaded machine, while a read that waits or never ends would
// still take for ever.
void ExpectRefusal(const std::vector<std::string>& args, const std::string& message) {
  ChildProcess sim(ZELKOR_SIM_PROGRAM, args, kOffscreen);
  const ProcessEnd end = sim.Wait(10s);
  ASSERT_TRUE(end.finished) << "still running after ten seconds";
  EXPECT_EQ(end.exitCode, 2);
  EXPECT_NE(end.err.find(message), std::string::npos) << end.err;
  EXPECT_EQ(std::count(end.err.begin(), end.err.end(), '\n'), 1) << end.err;
  EXPECT_EQ(end.out, "");
}

TEST_F(SimFileArguments, AFileThatIsNoImageIsRefusedAtOnceWithItsNameAndTheReason) {
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string small = PathOf("small.bin");
  std::ofstream(small, std::ios::binary) << std::string(100, '\0');
  const std::string locked = PathOf("locked.state");
  std::ofstream(locked, std::ios::binary) << std::string(65536, '\xFF');
  // Held as another zelkor-sim would hold it.
  const int holder = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  const std::string dir = dir_.string();
  const std::string missingDir = PathOf("no-such-dir/chip.state");

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--image", dir}, "image file \"" + dir + "\": is a directory"},
      {{"--state", dir}, "state file \"" + dir + "\": is a directory"},
      {{"--image", "/dev/zero"}, "image file \"/dev/zero\" is not a plain file"},
      {{"--state", "/dev/zero"}, "state file \"/dev/zero\" is not a plain file"},
      {{"--image", fifo}, "image file \"" + fifo + "\" is not a plain file"},
      {{"--state", fifo}, "state file \"" + fifo + "\" is not a plain file"},
      {{"--image", small},
       "image file \"" + small + "\" has 100 bytes; a 27C512 holds exactly 65536"},
      {{"--chip", "27c256", "--state", small},
       "state file \"" + small + "\" has 100 bytes; a 27C256 holds exactly 32768"},
      {{"--image", PathOf("missing.bin")},
       "image file \"" + PathOf("missing.bin") + "\": no such file or directory"},
      {{"--state", missingDir},
       "the directory of the state file \"" + missingDir + "\" does not exist"},
      {{"--state", locked},
       "state file \"" + locked + "\" is in use by zelkor_tests (process " +
           std::to_string(::getpid()) + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    ExpectRefusal(c.args, c.message);
  }
  ::close(holder);
  EXPECT_FALSE(std::filesystem::exists(missingDir));
}

TEST(SimBadOptions, ABadOptionIsRefusedInOneLineWithExitCodeTwo) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--frobnicate"}, "--frobnicate"},
      {{"--chip", "27c128"}, "27c128"},
      {{"--fault", "latch-q9-stuck1"}, "unknown fault \"latch-q9-stuck1\""},
      {{"--weak-byte", "0x10"}, "--weak-byte takes ADDR:PULSES"},
      {{"--chip", "none", "--image", "a.bin"}, "--image needs a chip in the socket"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args.back());
    ExpectRefusal(args, message);
  }
}

TEST_F(SimFileArguments, ARunHoldsItsStateSoThatASecondRunOnItIsRefused) {
  const std::string state = PathOf("chip.state");
  ChildProcess first(ZELKOR_SIM_PROGRAM, {"--state", state}, kOffscreen);
  // The first run makes the state at its start and holds it from then on.
  bool held = false;
  for (int i = 0; i < 4000 && !held; ++i) {
    const int probe = ::open(state.c_str(), O_RDONLY | O_CLOEXEC);
    held = probe >= 0 && ::flock(probe, LOCK_EX | LOCK_NB) != 0;
    if (probe >= 0) ::close(probe);
    if (!held) std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(held) << first.ErrorsSoFar();
  EXPECT_EQ(std::filesystem::file_size(state), 65536u);

  ExpectRefusal({"--state", state},
                "state file \"" + state + "\" is in use by zelkor-sim (process ");

  first.Signal(SIGTERM);
  const ProcessEnd end = first.Wait(30s);
  ASSERT_TRUE(end.finished);
  EXPECT_EQ(end.exitCode, 0) << end.err;
  EXPECT_EQ(std::filesystem::file_size(state), 65536u);
}

}  // namespace
}  // namespace zelkor::testing

// The built zelkor-cli on the simulated board, seen through its port trace: each command
// searches for the board once, in the operation that needs it, and nothing drives a board that
// no search has found.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/cli/command_outcome.h"
#include "app/cli/operator_words.h"
#include "child_process.h"
#include "image_files/image_formats.h"
#include "line_protocol/line_protocol.h"
#include "line_protocol/port_settling.h"
#include "port_access/port_registers.h"
#include "temp_dir_test.h"

namespace zelkor::testing {
namespace {

using namespace std::chrono_literals;

// Far more than a whole write of the simulated chip takes, even in a sanitizer build.
constexpr std::chrono::seconds kRunLimit{300};

struct TracedAccess {
  char direction;
  unsigned port;
  unsigned value;
};

std::vector<TracedAccess> ReadTrace(const std::string& path) {
  std::ifstream in(path);
  std::vector<TracedAccess> trace;
  std::uint64_t time = 0;
  char direction = 0;
  std::string port, value;
  while (in >> time >> direction >> port >> value) {
    trace.push_back({direction, static_cast<unsigned>(std::stoul(port, nullptr, 16)),
                     static_cast<unsigned>(std::stoul(value, nullptr, 16))});
  }
  return trace;
}

// Every run's first two writes bring the port it takes to the safe levels; the rest is what
// the run did with the board. None where the trace does not start so.
std::optional<std::vector<TracedAccess>> AfterTheSafeLevels(std::vector<TracedAccess> trace,
                                                            Chip chip) {
  if (trace.size() < 2) return std::nullopt;
  const TracedAccess& data = trace[0];
  const TracedAccess& control = trace[1];
  if (data.direction != 'W' || data.port != kFirstPortBase || data.value != kSafeDataLevels ||
      control.direction != 'W' || control.port != kFirstPortBase + kControlOffset ||
      control.value != SafeControlLevels(chip)) {
    return std::nullopt;
  }
  trace.erase(trace.begin(), trace.begin() + 2);
  return trace;
}

bool IsControlRegister(unsigned port) {
  return port == kFirstPortBase + kControlOffset || port == kSecondPortBase + kControlOffset;
}

bool IsDataRegister(unsigned port) {
  return port == kFirstPortBase || port == kSecondPortBase;
}

// A search clocks the counter with every other control line low, which nothing else leaves
// them: one search is one unbroken run of such clocks, at one port address or at both.
int Searches(const std::vector<TracedAccess>& trace) {
  int searches = 0;
  std::optional<unsigned> lastControl;
  for (const TracedAccess& a : trace) {
    if (a.direction != 'W' || !IsControlRegister(a.port)) continue;
    if (a.value == kC1CounterClock && lastControl != 0u) ++searches;
    lastControl = a.value;
  }
  return searches;
}

std::string Described(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
  return text;
}

class CliBoardSearchTest : public TempDirTest {
 protected:
  void SetUp() override {
    std::vector<std::uint8_t> image(65536);
    for (std::size_t a = 0; a < image.size(); ++a) image[a] = static_cast<std::uint8_t>(a * 7);
    SaveImage(files_, PathOf("fw512.bin"), ImageFormat::Raw, image);
    image.resize(32768);
    SaveImage(files_, PathOf("fw256.bin"), ImageFormat::Raw, image);
    std::ofstream(PathOf("enter")) << '\n';
  }

  // The shell's arguments that run zelkor-cli on the simulated board with its port trace in
  // the file "trace" and its standard input from the file or pipe input.
  std::vector<std::string> Command(const std::vector<std::string>& args, const std::string& input) {
    std::filesystem::remove(PathOf("trace"));
    std::string line = "exec '" ZELKOR_CLI_PATH "' --sim --trace '" + PathOf("trace") + "'";
    for (const std::string& a : args) line += " '" + a + "'";
    return {"-c", line + " < '" + input + "'"};
  }

  ProcessEnd Traced(const std::vector<std::string>& args, const std::string& input = "/dev/null") {
    ChildProcess cli("/bin/sh", Command(args, input));
    return cli.Wait(kRunLimit);
  }
};

TEST_F(CliBoardSearchTest, EachCommandSearchesForTheBoardOnce) {
  struct Case {
    std::vector<std::string> args;
    int searches;
  };
  const Case cases[] = {
      // The write's own blank check searches; nothing before it does.
      {{"--chip", "27c512", "write", PathOf("fw512.bin")}, 1},
      {{"--chip", "27c256", "--algorithm", "normal", "write", PathOf("fw256.bin")}, 1},
      {{"--chip", "27c512", "blank"}, 1},
      {{"--chip", "27c512", "read", PathOf("out.bin")}, 1},
      {{"--chip", "27c256", "verify", PathOf("fw256.bin")}, 1},
      {{"--chip", "27c512", "checksum"}, 1},
      {{"detect"}, 1},
      // The diagnostics' closing search leaves the board safe after the voltage checks.
      {{"--empty-socket", "diag"}, 2},
  };
  for (const Case& c : cases) {
    const ProcessEnd end = Traced(c.args);
    const std::string what = Described(c.args);
    ASSERT_TRUE(end.exitCode.has_value()) << what;
    EXPECT_LE(*end.exitCode, 1) << what << "\n" << end.err;
    EXPECT_EQ(Searches(ReadTrace(PathOf("trace"))), c.searches) << what;
  }
}

TEST_F(CliBoardSearchTest, WithNoBoardEveryCommandEndsAfterItsOneSearch) {
  const std::vector<std::vector<std::string>> commands = {
      {"--chip", "27c512", "write", PathOf("fw512.bin")},
      {"--chip", "27c512", "--force", "write", PathOf("fw512.bin")},
      {"--chip", "27c256", "write", "--repeat", PathOf("fw256.bin")},
      {"--chip", "27c512", "blank"},
      {"--chip", "27c512", "read", PathOf("out.bin")},
      {"--chip", "27c512", "verify", PathOf("fw512.bin")},
      {"--chip", "27c512", "checksum"},
      {"detect"},
      {"diag"},
  };
  for (std::vector<std::string> args : commands) {
    const std::string what = Described(args);
    args.insert(args.begin(), "--no-board");
    // A production run's first chip is asked for on standard input.
    const ProcessEnd end = Traced(args, PathOf("enter"));
    EXPECT_EQ(end.exitCode, 3) << what << "\n" << end.err;
    // Said once, and nothing about a latch or a chip after it: there is none to speak of.
    const std::string notFound = cli::CliText({MessageKind::NoBoard}, cli::Words::English());
    const std::size_t said = end.err.find(notFound);
    EXPECT_NE(said, std::string::npos) << what << "\n" << end.err;
    EXPECT_EQ(end.err.find(notFound, said + 1), std::string::npos) << what << "\n" << end.err;
    EXPECT_EQ(end.err.find(cli::CliText({MessageKind::LatchFault}, cli::Words::English())),
              std::string::npos)
        << what << "\n"
        << end.err;
    EXPECT_EQ(end.err.find(cli::CliText(Question::OverwriteNotBlank, cli::Words::English())),
              std::string::npos)
        << what << "\n"
        << end.err;
    const bool chip256 = std::find(args.begin(), args.end(), "27c256") != args.end();
    const Chip chip = chip256 ? Chip::C27C256 : Chip::C27C512;
    const std::optional<std::vector<TracedAccess>> run =
        AfterTheSafeLevels(ReadTrace(PathOf("trace")), chip);
    ASSERT_TRUE(run.has_value()) << what << ": the port was not brought to the safe levels first";
    const std::vector<TracedAccess>& trace = *run;
    EXPECT_EQ(Searches(trace), 1) << what;
    // The search only clocks the counter and reads its feedback: nothing sets a voltage.
    const auto dataWrites = std::count_if(trace.begin(), trace.end(), [](const TracedAccess& a) {
      return a.direction == 'W' && IsDataRegister(a.port);
    });
    EXPECT_EQ(dataWrites, 0) << what << ": the data register of a board not found was written";
  }
}

// The board on a card's port: searched for after both standard bases, or straight away where
// --port names it; the same register accesses at its base as at 0x378.
TEST_F(CliBoardSearchTest, ABoardOnACardIsFoundAfterTheStandardBasesOrWhereThePortIsNamed) {
  constexpr unsigned kCard = 0xDC00;
  const std::vector<std::string> blank{"--chip", "27c512", "blank"};
  ASSERT_EQ(Traced(blank).exitCode, 0);
  const std::vector<TracedAccess> atStandard = ReadTrace(PathOf("trace"));

  const auto onCard = [&](std::vector<std::string> port) {
    std::vector<std::string> args{"--base", "0xdc00"};
    args.insert(args.end(), port.begin(), port.end());
    args.insert(args.end(), blank.begin(), blank.end());
    const ProcessEnd end = Traced(args);
    EXPECT_EQ(end.exitCode, 0) << Described(args) << "\n" << end.err;
    return ReadTrace(PathOf("trace"));
  };
  const auto rebased = [&](std::vector<TracedAccess> trace) {
    for (TracedAccess& access : trace) {
      if (access.port >= kCard) access.port = access.port - kCard + kFirstPortBase;
    }
    return trace;
  };
  const auto same = [](const std::vector<TracedAccess>& a, const std::vector<TracedAccess>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
      return x.direction == y.direction && x.port == y.port && x.value == y.value;
    });
  };

  for (const std::vector<std::string>& port :
       {std::vector<std::string>{"--port", "/dev/parport0"}, {"--port", "0xDC00"}}) {
    const std::vector<TracedAccess> trace = onCard(port);
    EXPECT_TRUE(std::all_of(trace.begin(), trace.end(),
                            [&](const TracedAccess& a) { return a.port - kCard <= 2; }))
        << Described(port) << ": a port it was not told to search";
    EXPECT_TRUE(same(rebased(trace), atStandard)) << Described(port);
  }

  // Without --port both standard bases are searched first, then the card's port is brought to
  // the safe levels as it is taken, and the rest is the blank check at 0x378's.
  const std::vector<TracedAccess> searched = onCard({});
  const auto first = std::find_if(searched.begin(), searched.end(),
                                  [&](const TracedAccess& a) { return a.port >= kCard; });
  ASSERT_NE(first, searched.end());
  EXPECT_EQ(Searches({searched.begin(), first}), 1) << "one search over 0x378 and 0x278";
  EXPECT_TRUE(same(rebased({first, searched.end()}), atStandard));
}

TEST_F(CliBoardSearchTest, APortNamedWrongOrNotThereTouchesNoRegister) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string said;
  };
  const Case cases[] = {
      {{"--port", "378", "detect"}, 2, "--port takes /dev/parportN, parportN or a base address"},
      {{"--port", "/dev/lp0", "detect"}, 2, "not \"/dev/lp0\""},
      {{"--port", "/dev/parport0", "detect"},
       3,
       "no parallel port /dev/parport0: the kernel lists no parallel port here"},
      {{"--base", "0xdc00", "--port", "parport1", "--chip", "27c512", "blank"},
       3,
       "no parallel port parport1: the kernel lists /dev/parport0 (0xDC00)"},
      {{"--base", "0xdc00", "--port", "0xd010", "detect"}, 3, "the kernel lists /dev/parport0"},
  };
  for (const Case& c : cases) {
    const ProcessEnd end = Traced(c.args);
    EXPECT_EQ(end.exitCode, c.exitCode) << Described(c.args) << "\n" << end.err;
    EXPECT_NE(end.err.find(c.said), std::string::npos) << Described(c.args) << "\n" << end.err;
    EXPECT_TRUE(ReadTrace(PathOf("trace")).empty()) << Described(c.args);
  }
}

TEST_F(CliBoardSearchTest, NoBoardAtTheNamedPortIsSaidOfThatPortAlone) {
  const ProcessEnd end = Traced({"--base", "0xdc00", "--port", "0x378", "detect"});
  EXPECT_EQ(end.exitCode, 3);
  EXPECT_NE(
      end.err.find("no programmer board answered\nzelkor-cli: looked at 0x378: check the cable"),
      std::string::npos)
      << end.err;
  for (const TracedAccess& access : ReadTrace(PathOf("trace"))) {
    EXPECT_LE(access.port - kFirstPortBase, 2u) << std::hex << access.port;
  }
}

// Holds standard input of a process open without a line on it: a production run then waits
// for its next chip for as long as the test wants.
class SilentInput {
 public:
  explicit SilentInput(const std::string& path) {
    ::mkfifo(path.c_str(), 0600);
    // Read and write, so that neither this open nor the reader's waits for the other end.
    fd_ = ::open(path.c_str(), O_RDWR);
  }
  ~SilentInput() {
    if (fd_ >= 0) ::close(fd_);
  }
  SilentInput(const SilentInput&) = delete;
  SilentInput& operator=(const SilentInput&) = delete;
  bool Open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

TEST_F(CliBoardSearchTest, ARunInterruptedBeforeItsFirstChipNeverDrivesThePort) {
  for (const int signal : {SIGTERM, SIGINT}) {
    const std::string input = PathOf("input" + std::to_string(signal));
    const SilentInput silent(input);
    ASSERT_TRUE(silent.Open());
    const std::string state = PathOf("chip" + std::to_string(signal) + ".state");
    ChildProcess cli("/bin/sh", Command({"--state", state, "--chip", "27c512", "write", "--repeat",
                                         PathOf("fw512.bin")},
                                        input));
    // The state file is written before the run asks for its first chip, and after the
    // signals are only noted.
    for (int i = 0; i < 5000 && !std::filesystem::exists(state); ++i) {
      std::this_thread::sleep_for(1ms);
    }
    // Time to reach the wait for the first chip; wherever the signal lands, nothing may
    // reach the port.
    std::this_thread::sleep_for(200ms);
    cli.Signal(signal);
    const ProcessEnd end = cli.Wait(kRunLimit);
    ASSERT_TRUE(end.exitCode.has_value()) << signal << ": not ended by itself\n" << end.err;
    // Neither refused nor ended by a board: the run was waiting for its first chip.
    EXPECT_TRUE(*end.exitCode == cli::kExitDone || *end.exitCode == cli::kExitInterrupted)
        << signal << ": exit code " << *end.exitCode << "\n"
        << end.err;
    EXPECT_EQ(end.err.find(cli::CliText({MessageKind::LatchFault}, cli::Words::English())),
              std::string::npos)
        << signal << "\n"
        << end.err;
    const auto run = AfterTheSafeLevels(ReadTrace(PathOf("trace")), Chip::C27C512);
    ASSERT_TRUE(run.has_value()) << signal << ": the port was not brought to the safe levels";
    EXPECT_TRUE(run->empty()) << signal << ": the port was driven";
  }
}

}  // namespace
}  // namespace zelkor::testing

// zelkor-sim run as a process, ended by a signal at start-up: the board is put down and the
// trace holds every access in whole lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "child_process.h"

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

}  // namespace
}  // namespace zelkor::testing

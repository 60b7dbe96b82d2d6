// zelkor-cli under the faults of its surroundings, run as a script runs it on the simulated
// board: a full disk, a closed descriptor, a pipe nobody reads, a signal between chips, two
// runs on one new state file. Whatever happens, the exit code says it, the JSON object says
// the same, and every programmed chip keeps its log line and its state.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "fifo_reader.h"
#include "image_files/image_formats.h"
#include "state_lock_probe.h"
#include "temp_dir_test.h"

namespace zelkor::testing {
namespace {

using namespace std::chrono_literals;

// Far more than a few writes of the simulated chip take, even in a sanitizer build.
constexpr std::chrono::seconds kRunLimit{300};
// A refusal before the board is touched takes milliseconds; this catches a wait for ever.
constexpr auto kRefusalLimit = 10s;

// A pipe of the test's: the child gets one end, the test keeps the other.
class Pipe {
 public:
  Pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
      read_ = ends[0];
      write_ = ends[1];
    }
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int ReadEnd() const { return read_; }
  int WriteEnd() const { return write_; }
  void Send(const std::string& text) const {
    [[maybe_unused]] const ssize_t put = ::write(write_, text.data(), text.size());
  }
  void CloseRead() { Close(read_); }
  void CloseWrite() { Close(write_); }

 private:
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int read_ = -1;
  int write_ = -1;
};

// Waits at most limit for check to hold.
bool Eventually(const std::function<bool()>& check, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!check()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class CliFaultsTest : public TempDirTest {
 protected:
  void SetUp() override {
    image_.resize(65536);
    for (std::size_t a = 0; a < image_.size(); ++a) {
      image_[a] = static_cast<std::uint8_t>(a * 7 + (a >> 8));
    }
    SaveImage(files_, PathOf("fw.bin"), ImageFormat::Raw, image_);
  }

  // A production run of the image with input from the test's pipe.
  std::vector<std::string> RunArgs(std::vector<std::string> extra) const {
    std::vector<std::string> args{"--sim", "--chip",         "27c512",  "--json",
                                  "write", PathOf("fw.bin"), "--repeat"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  static nlohmann::json Object(const ProcessEnd& end) {
    return nlohmann::json::parse(end.out, nullptr, false);
  }

  std::vector<std::uint8_t> image_;
};

TEST_F(CliFaultsTest, ALogThatCannotTakeAChipsLineStopsTheRunAtOnceWithTheReason) {
  Pipe input;
  input.Send("\n\n\n");
  input.CloseWrite();
  ChildProcess cli(ZELKOR_CLI_PATH, RunArgs({"--log", "/dev/full"}), {},
                   {ChildStreams::Input::Descriptor, input.ReadEnd()});
  input.CloseRead();
  const ProcessEnd end = cli.Wait(kRunLimit);
  ASSERT_TRUE(end.finished);
  EXPECT_EQ(end.exitCode, 2) << end.err;
  const std::string reason = "/dev/full: cannot write the log: no space left on device";
  EXPECT_NE(end.err.find("zelkor-cli: " + reason + "\n"), std::string::npos) << end.err;
  const nlohmann::json json = Object(end);
  EXPECT_EQ(json["outcome"], "log_failed") << end.out;
  EXPECT_EQ(json["exit_code"], 2);
  EXPECT_EQ(json["message"]["kind"], "log_not_written");
  EXPECT_EQ(json["message"]["fields"]["file"], "/dev/full");
  EXPECT_EQ(json["message"]["fields"]["errno"], ENOSPC);
  EXPECT_EQ(json["message"]["text"], reason);
  EXPECT_EQ(json["run"]["chips"], 1) << "no chip after the one whose line was lost";
  EXPECT_EQ(json["run"]["stopped_by"], "log_failed");
}

TEST_F(CliFaultsTest, ASignalBeforeOrBetweenChipsEndsTheRunWithExitCodeFour) {
  struct Case {
    const char* what;
    int signal;
    int chipsBefore;
  } cases[] = {
      {"SIGTERM before the first chip", SIGTERM, 0},
      {"SIGINT while the run waits for the second chip", SIGINT, 1},
      {"SIGHUP while the run waits for the second chip", SIGHUP, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string state = PathOf("chip.state"), log = PathOf("run.jsonl");
    std::filesystem::remove(state);
    std::filesystem::remove(log);
    Pipe input;
    ChildProcess cli(ZELKOR_CLI_PATH, RunArgs({"--state", state, "--log", log}), {},
                     {ChildStreams::Input::Descriptor, input.ReadEnd()});
    // The state file is locked once signals are only noted.
    ASSERT_TRUE(Eventually([&] { return Flocked(state); }, kRunLimit));
    if (c.chipsBefore > 0) {
      input.Send("\n");
      ASSERT_TRUE(Eventually([&] { return Lines(log).size() == 1; }, kRunLimit));
    }
    cli.Signal(c.signal);
    const ProcessEnd end = cli.Wait(kRunLimit);
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.exitCode, 4) << end.err;
    const nlohmann::json json = Object(end);
    EXPECT_EQ(json["outcome"], "interrupted") << end.out;
    EXPECT_EQ(json["exit_code"], 4);
    EXPECT_EQ(json["run"]["chips"], c.chipsBefore);
    EXPECT_EQ(json["run"]["stopped_by"], "interrupted");
    EXPECT_NE(end.err.find("zelkor-cli: interrupted while waiting for the next chip\n"),
              std::string::npos)
        << end.err;
  }
}

TEST_F(CliFaultsTest, AClosedStandardInputIsTheEndOfInput) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    const char* outcome;
  } cases[] = {
      {"a production run", RunArgs({}), 1, "no_chips"},
      {"the diagnostics", {"--sim", "--empty-socket", "--json", "diag"}, 0, "done"},
  };
  for (const Case& c : cases) {
    ChildProcess cli(ZELKOR_CLI_PATH, c.args, {}, {ChildStreams::Input::Closed});
    const ProcessEnd end = cli.Wait(60s);
    ASSERT_TRUE(end.finished) << c.what << ": still waiting for input";
    EXPECT_EQ(end.exitCode, c.exitCode) << c.what << "\n" << end.err;
    const nlohmann::json json = Object(end);
    EXPECT_EQ(json["outcome"], c.outcome) << c.what << "\n" << end.out;
    if (json["run"].is_object()) {
      EXPECT_EQ(json["run"]["stopped_by"], "end_of_input");
    }
  }
}

TEST_F(CliFaultsTest, ANamedPipeThatNoProgramReadsIsRefusedAtOnce) {
  const std::string fifo = PathOf("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    std::string refusal;
  } cases[] = {
      {RunArgs({"--log", fifo}),
       fifo + ": cannot open the log: a named pipe that no program reads"},
      {{"--sim", "--trace", fifo, "--chip", "27c512", "blank"},
       "cannot write the trace \"" + fifo + "\": a named pipe that no program reads"},
      {{"--sim", "--state", fifo, "--chip", "27c512", "blank"},
       "state file \"" + fifo + "\" is not a plain file"},
  };
  for (const Case& c : cases) {
    ChildProcess cli(ZELKOR_CLI_PATH, c.args);
    const ProcessEnd end = cli.Wait(kRefusalLimit);
    ASSERT_TRUE(end.finished) << c.refusal << ": still waiting in open";
    EXPECT_EQ(end.exitCode, 2) << end.err;
    EXPECT_NE(end.err.find("zelkor-cli: " + c.refusal + "\n"), std::string::npos) << end.err;
  }
}

TEST_F(CliFaultsTest, ASignalEndsTheWaitForALogsReaderThatTakesNothing) {
  const std::string fifo = PathOf("log");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The test's end reads nothing and has filled the pipe already.
  const int held = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const std::string filler(4096, 'f');
  while (::write(held, filler.data(), filler.size()) > 0) {
  }
  Pipe input;
  input.Send("\n\n");
  std::vector<std::string> args = RunArgs({"--log", fifo});
  args.erase(std::find(args.begin(), args.end(), "--json"));
  ChildProcess cli(ZELKOR_CLI_PATH, args, {}, {ChildStreams::Input::Descriptor, input.ReadEnd()});
  // The chip's result comes before its log line.
  ASSERT_TRUE(Eventually(
      [&] { return cli.OutputSoFar().find("chip 1: verified") != std::string::npos; }, kRunLimit));
  cli.Signal(SIGTERM);
  const ProcessEnd end = cli.Wait(60s);
  ::close(held);
  ASSERT_TRUE(end.finished) << "still waiting for the log's reader";
  EXPECT_EQ(end.exitCode, 4) << end.err;
  EXPECT_NE(end.err.find(fifo + ": cannot write the log: interrupted"), std::string::npos)
      << end.err;
}

TEST_F(CliFaultsTest, ASignalEndsTheWaitForATracesReaderThatTakesNothing) {
  const std::string fifo = PathOf("trace");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const FifoReader unread(fifo);
  ASSERT_TRUE(unread.Opened());
  // A blank check's trace is many times what the pipe holds: the run soon waits for its reader.
  ChildProcess cli(ZELKOR_CLI_PATH, {"--sim", "--trace", fifo, "--chip", "27c512", "blank"});
  std::this_thread::sleep_for(500ms);
  cli.Signal(SIGTERM);
  const ProcessEnd end = cli.Wait(60s);
  ASSERT_TRUE(end.finished) << "still waiting for the trace's reader";
  EXPECT_EQ(end.exitCode, 4) << end.err;
}

TEST_F(CliFaultsTest, AClosedOutputCostsNoChipItsLogLineNorTheState) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {"a production run",
       {"--sim", "--chip", "27c512", "write", PathOf("fw.bin"), "--repeat", "--log",
        PathOf("run.jsonl")},
       "zelkor-cli: cannot write the results: broken pipe\n"},
      {"one write",
       {"--sim", "--chip", "27c512", "write", PathOf("fw.bin")},
       "zelkor-cli: standard output: broken pipe\n"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string state = PathOf("chip.state");
    std::filesystem::remove(state);
    std::filesystem::remove(PathOf("run.jsonl"));
    c.args.insert(c.args.begin() + 1, {"--state", state});
    Pipe input, output;
    input.Send("\n\n\n");
    input.CloseWrite();
    output.CloseRead();  // as `| head -c 10` once it has its bytes
    ChildProcess cli(ZELKOR_CLI_PATH, c.args, {},
                     {ChildStreams::Input::Descriptor, input.ReadEnd(), output.WriteEnd()});
    const ProcessEnd end = cli.Wait(kRunLimit);
    ASSERT_TRUE(end.finished);
    EXPECT_FALSE(end.signal) << "ended by signal " << end.signal.value_or(0);
    EXPECT_EQ(end.exitCode, 2) << end.err;
    EXPECT_NE(end.err.find(c.reason), std::string::npos) << end.err;
    EXPECT_EQ(ReadFile("chip.state"), image_) << "the programmed chip was not saved";
    if (c.args.back() == PathOf("run.jsonl")) {
      const std::vector<std::string> lines = Lines(PathOf("run.jsonl"));
      ASSERT_EQ(lines.size(), 1u) << "the run ends after the chip whose result was lost";
      EXPECT_EQ(nlohmann::json::parse(lines[0])["outcome"], "done");
    }
  }
}

TEST_F(CliFaultsTest, AStateThatCannotBeSavedMakesTheObjectAndTheExitCodeSaySo) {
  std::filesystem::create_directory(dir_ / "gone");
  const std::string state = PathOf("gone/chip.state");
  Pipe input;
  ChildProcess cli(ZELKOR_CLI_PATH, RunArgs({"--state", state}), {},
                   {ChildStreams::Input::Descriptor, input.ReadEnd()});
  input.Send("\n");
  ASSERT_TRUE(Eventually(
      [&] { return cli.ErrorsSoFar().find("chip 1: verified") != std::string::npos; }, kRunLimit));
  std::filesystem::remove_all(dir_ / "gone");
  input.CloseWrite();
  const ProcessEnd end = cli.Wait(kRunLimit);
  ASSERT_TRUE(end.finished);
  EXPECT_EQ(end.exitCode, 2) << end.err;
  const nlohmann::json json = Object(end);
  EXPECT_EQ(json["exit_code"], 2) << end.out;
  EXPECT_EQ(json["outcome"], "state_not_saved");
  EXPECT_EQ(json["message"]["kind"], "state_not_saved");
  EXPECT_NE(json["message"]["text"].get<std::string>().find("cannot write the state file"),
            std::string::npos)
      << json["message"];
  EXPECT_EQ(json["run"]["verified"], 1);
}

TEST_F(CliFaultsTest, OfTwoRunsOnANewStateFileOneHoldsItAndTheOtherIsRefused) {
  // Each run's trace goes into a pipe whose reader takes nothing: a run that holds the state
  // waits there, one that is refused ends at once. Two runs that both hold it both wait.
  constexpr int kTries = 20;
  const std::string traceA = PathOf("trace-a"), traceB = PathOf("trace-b");
  ASSERT_EQ(::mkfifo(traceA.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(traceB.c_str(), 0600), 0);
  const FifoReader unreadA(traceA), unreadB(traceB);
  for (int attempt = 0; attempt < kTries; ++attempt) {
    SCOPED_TRACE("try " + std::to_string(attempt));
    const std::string state = PathOf("chip" + std::to_string(attempt) + ".state");
    ChildProcess a(ZELKOR_CLI_PATH,
                   {"--sim", "--state", state, "--trace", traceA, "--chip", "27c512", "blank"});
    ChildProcess b(ZELKOR_CLI_PATH,
                   {"--sim", "--state", state, "--trace", traceB, "--chip", "27c512", "blank"});
    ASSERT_TRUE(Eventually([&] { return a.Ended() || b.Ended(); }, kRefusalLimit))
        << "both runs hold the state file";
    ChildProcess& refused = a.Ended() ? a : b;
    ChildProcess& holder = a.Ended() ? b : a;
    const pid_t holderPid = holder.Pid();
    holder.Signal(SIGKILL);
    EXPECT_FALSE(holder.Wait(kRunLimit).exitCode) << "both runs ended";
    const ProcessEnd end = refused.Wait(kRunLimit);
    EXPECT_EQ(end.exitCode, 2) << end.err;
    EXPECT_NE(end.err.find("\"" + state + "\" is in use by zelkor-cli (process " +
                           std::to_string(holderPid) + ")"),
              std::string::npos)
        << end.err;
  }
}

// A trace or results that cannot be written are a failure of the run, said with the reason;
// a command that failed already keeps its own outcome and the loss gets a line of its own. A
// closed standard output troubles only a command that has results to write there.
TEST_F(CliFaultsTest, AnOutputThatCannotBeWrittenEndsTheRunWithExitTwoAndTheReason) {
  const std::string traceLost =
      "zelkor-cli: cannot write the trace \"/dev/full\": no space left on device\n";
  const std::string resultsLost = "zelkor-cli: standard output: bad file descriptor\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool outputClosed;
    int exitCode;
    std::string said;     // on standard error; empty: nothing of a lost output
    const char* outcome;  // in the JSON object, where there is one to read
  } cases[] = {
      {"a trace on a full disk",
       {"--sim", "--trace", "/dev/full", "--chip", "27c512", "blank"},
       false,
       2,
       traceLost,
       nullptr},
      {"a trace on a full disk, with --json",
       {"--sim", "--trace", "/dev/full", "--chip", "27c512", "--json", "blank"},
       false,
       2,
       traceLost,
       "trace_not_written"},
      {"a trace on a full disk after a chip that is not blank",
       {"--sim", "--trace", "/dev/full", "--image", PathOf("fw.bin"), "--chip", "27c512", "--json",
        "blank"},
       false,
       1,
       traceLost,
       "not_blank"},
      {"checksums to a closed output",
       {"--sim", "--chip", "27c512", "checksum"},
       true,
       2,
       resultsLost,
       nullptr},
      {"the object to a closed output",
       {"--sim", "--chip", "27c512", "--json", "blank"},
       true,
       2,
       resultsLost,
       nullptr},
      {"nothing to a closed output", {"--sim", "--chip", "27c512", "blank"}, true, 0, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChildStreams streams;
    streams.outputClosed = c.outputClosed;
    ChildProcess cli(ZELKOR_CLI_PATH, c.args, {}, streams);
    const ProcessEnd end = cli.Wait(kRunLimit);
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.exitCode, c.exitCode) << end.err;
    if (c.said.empty()) {
      EXPECT_EQ(end.err.find("cannot write"), std::string::npos) << end.err;
      EXPECT_EQ(end.err.find("standard output"), std::string::npos) << end.err;
    } else {
      EXPECT_NE(end.err.find(c.said), std::string::npos) << end.err;
    }
    if (c.outcome) {
      const nlohmann::json json = Object(end);
      EXPECT_EQ(json["outcome"], c.outcome) << end.out;
      EXPECT_EQ(json["exit_code"], c.exitCode);
    }
  }
}

// Descriptor 1 of a run started without one stays taken: the log opened later is not it, so
// that no result lands in the log, and the lost result ends the run after its chip's line.
TEST_F(CliFaultsTest, AClosedOutputIsNoPlaceForTheLogToTake) {
  Pipe input;
  input.Send("\n\n\n");
  input.CloseWrite();
  std::vector<std::string> args = RunArgs({"--log", PathOf("run.jsonl")});
  args.erase(std::find(args.begin(), args.end(), "--json"));
  ChildStreams streams{ChildStreams::Input::Descriptor, input.ReadEnd()};
  streams.outputClosed = true;
  ChildProcess cli(ZELKOR_CLI_PATH, args, {}, streams);
  input.CloseRead();
  const ProcessEnd end = cli.Wait(kRunLimit);
  ASSERT_TRUE(end.finished);
  EXPECT_EQ(end.exitCode, 2) << end.err;
  EXPECT_NE(end.err.find("zelkor-cli: cannot write the results: bad file descriptor\n"),
            std::string::npos)
      << end.err;
  const std::vector<std::string> lines = Lines(PathOf("run.jsonl"));
  ASSERT_EQ(lines.size(), 1u) << "the run ends after the chip whose result was lost";
  EXPECT_EQ(nlohmann::json::parse(lines[0], nullptr, false)["outcome"], "done") << lines[0];
}

// Each chip's log line is on the disk before the run goes on: the sync follows its write at
// once, and a sync that fails stops the run as a write that fails does. strace shows the calls
// and makes the sync fail.
TEST_F(CliFaultsTest, EachChipsLogLineIsSyncedBeforeTheNextChipAndAFailedSyncIsALogFailure) {
  const std::string strace = "/usr/bin/strace";
  if (!std::filesystem::exists(strace)) GTEST_SKIP() << "needs strace (tools/install-deps)";
  const std::string calls = PathOf("calls.txt"), log = PathOf("run.jsonl");
  struct Case {
    const char* what;
    std::vector<std::string> inject;
    int exitCode;
    std::size_t lines;  // in the log at the end
  } cases[] = {
      {"syncs that work", {}, 0, 2},
      {"a sync that fails", {"-e", "inject=fdatasync:error=EIO"}, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(log);
    Pipe input;
    input.Send("\n\nq\n");
    input.CloseWrite();
    std::vector<std::string> args{"-f", "-qq", "-e", "trace=openat,write,fdatasync", "-o", calls};
    args.insert(args.end(), c.inject.begin(), c.inject.end());
    args.push_back(ZELKOR_CLI_PATH);
    for (const std::string& arg : RunArgs({"--log", log})) args.push_back(arg);
    // The leak checker of a sanitizer build cannot run under a tracer.
    ChildProcess traced(strace, args, {{"ASAN_OPTIONS", "detect_leaks=0"}},
                        {ChildStreams::Input::Descriptor, input.ReadEnd()});
    input.CloseRead();
    const ProcessEnd end = traced.Wait(kRunLimit);
    ASSERT_TRUE(end.finished);
    const std::vector<std::string> traceLines = Lines(calls);
    if (traceLines.empty()) GTEST_SKIP() << "strace cannot trace here: " << end.err;
    EXPECT_EQ(end.exitCode, c.exitCode) << end.err;
    EXPECT_EQ(Lines(log).size(), c.lines) << "a line whose sync failed is taken back";
    // The log's descriptor, then what the run did with it.
    std::string fd;
    std::vector<std::string> logCalls;
    for (const std::string& line : traceLines) {
      if (line.find("\"" + log + "\"") != std::string::npos) {
        fd = line.substr(line.rfind("= ") + 2);
      } else if (!fd.empty() && (line.find("write(" + fd + ",") != std::string::npos ||
                                 line.find("fdatasync(" + fd + ")") != std::string::npos)) {
        // "1234  write(5, ...": the call's name, after the process.
        const std::string call = line.substr(0, line.find('('));
        logCalls.push_back(call.substr(call.find_last_of(' ') + 1));
      } else if (!logCalls.empty() && logCalls.back() == "write") {
        ADD_FAILURE() << "between a log line and its sync: " << line;
      }
    }
    const std::vector<std::string> expected =
        c.exitCode == 0 ? std::vector<std::string>{"write", "fdatasync", "write", "fdatasync"}
                        : std::vector<std::string>{"write", "fdatasync"};
    EXPECT_EQ(logCalls, expected);
    if (c.exitCode != 0) {
      const nlohmann::json json = Object(end);
      EXPECT_EQ(json["outcome"], "log_failed") << end.out;
      EXPECT_EQ(json["message"]["kind"], "log_not_written");
      EXPECT_EQ(json["message"]["fields"]["errno"], EIO);
      EXPECT_EQ(json["run"]["chips"], 1) << "no chip after the one whose line was not synced";
    }
  }
}

// The object of a run that ends before its command (here a simulated board that cannot be set
// up; a port that cannot be reached ends the same way), or of a refused command line, names the
// command and the chip that the command line names.
TEST_F(CliFaultsTest, TheObjectOfARunThatNeverReachedItsCommandNamesWhatTheLineNames) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* outcome;
    const char* command;  // null: none named
    const char* chip;
  } cases[] = {
      {"a state file that cannot be opened",
       {"--json", "--sim", "--state", PathOf("gone/chip.state"), "verify", PathOf("fw.bin"),
        "--chip", "27C256"},
       "bad_usage",
       "verify",
       "27C256"},
      {"a refused option",
       {"--json", "--chip", "27c512", "read", "--passes", "0", "x.bin"},
       "bad_usage",
       "read",
       "27C512"},
      {"a missing FILE", {"--json", "write", "--chip", "27c256"}, "bad_usage", "write", "27C256"},
      {"a chip that is none",
       {"--json", "blank", "--chip", "27c999"},
       "bad_usage",
       "blank",
       nullptr},
      {"no command", {"--json", "--chip", "27c512", "--bogus"}, "bad_usage", nullptr, "27C512"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChildProcess cli(ZELKOR_CLI_PATH, c.args);
    const ProcessEnd end = cli.Wait(kRunLimit);
    ASSERT_TRUE(end.finished);
    const nlohmann::json json = Object(end);
    EXPECT_EQ(json["outcome"], c.outcome) << end.out << end.err;
    EXPECT_EQ(json["command"], c.command ? nlohmann::json(c.command) : nlohmann::json()) << end.out;
    EXPECT_EQ(json["chip"], c.chip ? nlohmann::json(c.chip) : nlohmann::json()) << end.out;
  }
}

}  // namespace
}  // namespace zelkor::testing

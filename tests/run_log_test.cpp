// The production run's log: every line lands whole or not at all, a failure says why, and
// nothing about a pipe makes the run wait for ever.
#include "app/cli/run_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "forked_case.h"
#include "line_protocol/termination.h"
#include "temp_dir_test.h"

namespace zelkor::cli {
namespace {

using namespace std::chrono_literals;
using testing::RunForked;

// The time RunForked gives each case; a case still blocked at this limit comes back with finished
// false.
constexpr auto kCaseLimit = 30s;

class RunLogTest : public testing::TempDirTest {};

// A failure as the terminal says it in English, with its kind's name in front.
std::string Said(const CliMessage& failure) {
  // Builds "kind text" from a failure, the form that every expected string below is compared
  // against.
  return std::string(MessageKindName(failure.kind)) + " " + CliText(failure, Words::English());
}

TEST_F(RunLogTest, APlaceThatCannotTakeTheLogIsRefusedAtOnceWithTheReason) {
  // A FIFO that nothing has opened for reading, for the first case.
  ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0600), 0);
  std::filesystem::create_directory(dir_ / "folder");
  const struct {
    std::string path;
    std::string kind;
    std::string reason;
  } cases[] = {
      {PathOf("pipe"), "log_without_reader", "a named pipe that no program reads"},
      {PathOf("folder"), "log_not_opened", "is a directory"},
      {PathOf("missing/run.jsonl"), "log_not_opened", "no such file or directory"},
  };
  for (const auto& c : cases) {
    // Each case runs through RunForked, which returns the lambda's text and whether it ended
    // within kCaseLimit, so a hanging open shows up as a failed assertion.
    const testing::ForkedEnd end = RunForked(
        [&] {
          std::optional<CliMessage> error;
          return RunLog::Open(c.path, error) ? std::string("opened") : Said(*error);
        },
        kCaseLimit);
    ASSERT_TRUE(end.finished) << c.path << ": still waiting";
    EXPECT_EQ(end.text, c.kind + " " + c.path + ": cannot open the log: " + c.reason);
  }
}

TEST_F(RunLogTest, ALineCutShortByTheFileSizeLimitIsTakenOutAgain) {
  const std::string path = PathOf("run.jsonl");
  const std::string line(99, 'x');  // 100 bytes with its line feed
  const testing::ForkedEnd end = RunForked(
      [&] {
        // Two lines and half of a third fit; the write stops there as on a full disk.
        const rlimit limit{250, 250};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
        std::optional<CliMessage> error;
        const auto log = RunLog::Open(path, error);
        if (!log) return Said(*error);
        for (int i = 0; i < 3; ++i) {
          if (const auto failed = log->Append(line)) return Said(*failed);
        }
        return std::string("all written");
      },
      kCaseLimit);
  ASSERT_TRUE(end.finished);
  EXPECT_EQ(end.text, "log_not_written " + path + ": cannot write the log: file too large");
  const std::vector<std::uint8_t> kept = ReadFile("run.jsonl");
  // Only the two whole lines remain: the 50 bytes of the third were taken out again.
  EXPECT_EQ(std::string(kept.begin(), kept.end()), line + "\n" + line + "\n");
}

TEST_F(RunLogTest, APipeThatTakesNoMoreIsWaitedForOnlyUntilATerminationSignal) {
  const std::string path = PathOf("pipe");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // A reader that reads nothing until the end.
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const std::string line(99, 'y');
  const testing::ForkedEnd end = RunForked(
      [&] {
        std::optional<CliMessage> error;
        const auto log = RunLog::Open(path, error);
        if (!log) return Said(*error);
        // After 300 ms a termination request is made, which is what must end the Append loop below
        // once the pipe is full.
        std::thread signal([] {
          std::this_thread::sleep_for(300ms);
          RequestTermination();
        });
        std::optional<CliMessage> failed;
        int lines = 0;
        while (!(failed = log->Append(line))) ++lines;
        signal.join();
        // The count is reduced to 0 or 1 because how many lines fit depends on the pipe's
        // capacity; only whether at least one got through is compared.
        return Said(*failed) + " after " + std::to_string(lines > 0 ? 1 : 0);
      },
      kCaseLimit);
  ASSERT_TRUE(end.finished) << "still waiting for the reader";
  EXPECT_EQ(end.text, "log_reader_stalled " + path +
                          ": cannot write the log: interrupted while the log's reader took "
                          "nothing after 1");
  std::string got;
  char block[4096];
  // Drains the pipe; the loop ends on 0 or on -1, which the non-blocking descriptor returns once
  // it is empty.
  for (ssize_t n; (n = ::read(reader, block, sizeof block)) > 0;) got.append(block, n);
  ::close(reader);
  ASSERT_FALSE(got.empty());
  // A length that is a multiple of 100 shows that no line was cut part-way.
  EXPECT_EQ(got.size() % (line.size() + 1), 0u) << "whole lines only";
  EXPECT_EQ(got.back(), '\n');
}

}  // namespace
}  // namespace zelkor::cli

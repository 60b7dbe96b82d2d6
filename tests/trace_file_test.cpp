// The simulated board's trace file: every whole line reaches the disk, also when a signal ends
// the process in the middle of a line, and never a torn one.
#include "sim/trace_file.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace zelkor::sim {
namespace {

// Each test gets its own file in the temporary directory, removed after the test.
class TraceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test runs in different processes from sharing one file.
    path_ = (std::filesystem::temp_directory_path() /
             ("zelkor-trace-" + std::to_string(::getpid()) + ".txt"))
                .string();
  }
  void TearDown() override { std::filesystem::remove(path_); }

  std::string Content() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // For example, Line(3) is "21 W 378 23\n". Lines(count) joins the first count lines, which is
  // the exact content expected on disk.
  static std::string Line(int n) { return std::to_string(n * 7) + " W 378 23\n"; }

  static std::string Lines(int count) {
    std::string text;
    for (int n = 0; n < count; ++n) text += Line(n);
    return text;
  }

  std::string path_;
};

TEST_F(TraceFileTest, WritesEveryLineWhenItIsClosed) {
  {
    std::string error;
    auto trace = TraceFile::Create(path_, error);
    ASSERT_NE(trace, nullptr) << error;
    // Leaving the block destroys the trace, and that alone must write all 10000 lines.
    for (int n = 0; n < 10000; ++n) trace->Stream() << Line(n);
  }
  const std::string content = Content();
  EXPECT_EQ(content.size(), Lines(10000).size());
  // The strings are compared with == so that a failure does not print two texts of this size.
  EXPECT_TRUE(content == Lines(10000)) << "the lines differ";
}

struct DyingCase {
  const char* name;
  int lines;  // more than the buffer holds makes it go to the disk meanwhile
  int signal;
};

TEST_F(TraceFileTest, ASignalThatEndsTheProcessLeavesEveryWholeLineAndNoTornOne) {
  // Each of these four signals ends the process by default, without a normal exit that would flush
  // the trace.
  for (const DyingCase& c : {DyingCase{"few lines, user signal", 3, SIGUSR1},
                             DyingCase{"past the buffer, timer signal", 9000, SIGALRM},
                             DyingCase{"past the buffer, abort", 9000, SIGABRT},
                             DyingCase{"past the buffer, pipe", 20000, SIGPIPE}}) {
    SCOPED_TRACE(c.name);
    // The block runs in a child process. It ends with the piece of a line "123 W 3" and then
    // raises the signal, so the file must hold exactly the whole lines before that piece.
    EXPECT_EXIT(
        {
          std::string error;
          auto trace = TraceFile::Create(path_, error);
          for (int n = 0; n < c.lines; ++n) trace->Stream() << Line(n);
          trace->Stream() << "123 W 3";  // the line being written when the signal comes
          ::raise(c.signal);
        },
        ::testing::KilledBySignal(c.signal), "");
    // The file is read after the child has died, so it holds only what reached the disk.
    const std::string content = Content();
    EXPECT_EQ(content.size(), Lines(c.lines).size());
    EXPECT_TRUE(content == Lines(c.lines)) << "the lines differ";
  }
}

TEST_F(TraceFileTest, ClosingSaysWhetherEveryLineGotInAndWhyNot) {
  const struct {
    const char* what;
    bool full;
    int lines;  // more than the buffer holds go out before the close
  } cases[] = {
      {"a plain file", false, 9000},
      {"a full disk, the lines written at the close", true, 3},
      {"a full disk, the lines written as the buffer fills", true, 9000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every write to /dev/full fails with "no space left on device", both for a close that writes
    // 3 lines and for a run that writes as the buffer fills at 9000 lines.
    const std::string path = c.full ? "/dev/full" : path_;
    std::string error;
    auto trace = TraceFile::Create(path, error);
    ASSERT_NE(trace, nullptr) << error;
    for (int n = 0; n < c.lines; ++n) trace->Stream() << Line(n);
    // Close returns an empty string when every line got in, and otherwise the reason.
    const std::string closed = trace->Close();
    if (c.full) {
      EXPECT_EQ(closed, "cannot write the trace \"/dev/full\": no space left on device");
    } else {
      EXPECT_EQ(closed, "");
      EXPECT_TRUE(Content() == Lines(c.lines)) << "the lines differ";
    }
    EXPECT_EQ(trace->Close(), closed) << "a second close says the same";
  }
}

TEST_F(TraceFileTest, AFileThatCannotBeMadeIsRefusedWithTheReason) {
  std::string error;
  // Create returns null and puts the system's reason after the quoted path.
  EXPECT_EQ(TraceFile::Create("/nonexistent-dir/trace.txt", error), nullptr);
  EXPECT_EQ(error,
            "cannot write the trace \"/nonexistent-dir/trace.txt\": No such file or directory");
}

}  // namespace
}  // namespace zelkor::sim

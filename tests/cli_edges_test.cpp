// What a new user of zelkor-cli meets at its edges: a file it cannot use is refused with the
// system's own reason before the board is touched, and a state file in use names its holder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "fifo_reader.h"
#include "state_lock_probe.h"
#include "support/safe_levels_trace.h"
#include "temp_dir_test.h"

namespace zelkor::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::seconds kRunLimit{120};

class CliEdgesTest : public TempDirTest {};

TEST_F(CliEdgesTest, AFileThatCannotBeUsedIsRefusedWithItsRealReasonBeforeTheBoardIsTouched) {
  std::filesystem::create_directory(dir_ / "folder");
  std::filesystem::create_symlink("loop-b", dir_ / "loop-a");
  std::filesystem::create_symlink("loop-a", dir_ / "loop-b");
  struct Case {
    std::string command, file, reason;
  };
  const Case cases[] = {
      {"read", PathOf("folder"), ": is a directory"},
      {"read", PathOf("missing/dump.bin"), ": no such file or directory"},
      {"read", PathOf("loop-a"), ": too many levels of symbolic links"},
      {"write", PathOf("folder"), ": is a directory"},
      {"verify", PathOf("loop-a"), ": too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    const std::string trace = PathOf("trace");
    ChildProcess cli(ZELKOR_CLI_PATH,
                     {"--sim", "--trace", trace, "--chip", "27c512", c.command, c.file});
    const ProcessEnd end = cli.Wait(kRunLimit);
    EXPECT_EQ(end.exitCode, 2) << c.command << " " << c.file;
    EXPECT_NE(end.err.find(c.file + c.reason + "\n"), std::string::npos) << end.err;
    std::ifstream traced(trace);
    const std::string accesses{std::istreambuf_iterator<char>(traced), {}};
    EXPECT_TRUE(accesses.empty() || accesses == SafeLevelsAloneTrace(Chip::C27C512))
        << c.command << " " << c.file << ": the board was driven\n"
        << accesses;
    std::filesystem::remove(trace);
  }
}

TEST_F(CliEdgesTest, AStateFileInUseByZelkorCliIsSaidToBeSo) {
  // zelkor-cli holds its state from the start; its trace, a pipe whose reader takes nothing,
  // keeps it waiting there.
  const std::string state = PathOf("chip.state"), fifo = PathOf("trace");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const FifoReader unread(fifo);
  ChildProcess holder(ZELKOR_CLI_PATH,
                      {"--sim", "--state", state, "--trace", fifo, "--chip", "27c512", "blank"});
  for (int i = 0; i < 5000 && !Flocked(state); ++i) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(Flocked(state));
  ChildProcess second(ZELKOR_CLI_PATH, {"--sim", "--state", state, "--chip", "27c512", "blank"});
  const ProcessEnd end = second.Wait(kRunLimit);
  EXPECT_EQ(end.exitCode, 2);
  EXPECT_NE(end.err.find("\"" + state + "\" is in use by zelkor-cli (process "), std::string::npos)
      << end.err;
  holder.Signal(SIGKILL);
}

}  // namespace
}  // namespace zelkor::testing

// zelkor --help and --version, and --version of zelkor-sim and zelkor-cli: answered at once,
// before Qt starts and before the platform gate, so that neither needs a display nor looks at a
// parallel port. Every --version names the licence.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "child_process.h"

namespace zelkor::testing {
namespace {

using namespace std::chrono_literals;

// A QApplication made with this platform ends the process at once: an answer that comes back
// was given before Qt started, so before the gate and its box.
const std::map<std::string, std::string> kNoDisplay{
    {"QT_QPA_PLATFORM", "no-such-platform"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
// Nothing that gives Qt a display or a platform: the programs would refuse to start the window,
// so an answer here was given before that check too.
const std::map<std::string, std::string> kNoDisplayAtAll{
    {"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};

// The program's name and version on the first line, the licence on the next ones.
std::string VersionPattern(const std::string& program) {
  return program +
         " [0-9]+\\.[0-9]+\\.[0-9]+\n"
         "Copyright \\(C\\) [0-9]{4} [^\n]+\n"
         "License GPLv3\\+: GNU GPL version 3 or later <https://www.gnu.org/licenses/gpl.html>\\.\n"
         "[^]*NO WARRANTY[^]*\n";
}

TEST(InfoOptions, HelpAndVersionAnswerOnStandardOutputAndExitWithZero) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string pattern;
  };
  for (const Case& c : {
           Case{ZELKOR_PROGRAM,
                {"--help"},
                "Usage: zelkor \\[--port PORT\\] \\[--help \\| --version\\]\n[^]*"},
           Case{ZELKOR_PROGRAM, {"-h"}, "Usage: zelkor [^]*--version[^]*"},
           Case{ZELKOR_PROGRAM, {"--version"}, VersionPattern("zelkor")},
           Case{ZELKOR_SIM_PROGRAM, {"--version"}, VersionPattern("zelkor-sim")},
           Case{ZELKOR_SIM_PROGRAM, {"--help"}, "[^]*Usage: [^]*zelkor-sim [^]*--fault NAME[^]*"},
           Case{ZELKOR_CLI_PATH, {"--version"}, VersionPattern("zelkor-cli")},
       }) {
    for (const auto* environment : {&kNoDisplay, &kNoDisplayAtAll}) {
      SCOPED_TRACE(std::string(c.program) + " " + c.args[0] + " " +
                   (environment == &kNoDisplay ? "(no Qt platform)" : "(no display)"));
      ChildProcess child(c.program, c.args, *environment);
      const ProcessEnd end = child.Wait(10s);
      ASSERT_TRUE(end.finished);
      EXPECT_EQ(end.exitCode, 0) << end.err;
      EXPECT_TRUE(std::regex_match(end.out, std::regex(c.pattern))) << end.out;
      EXPECT_EQ(end.err, "");
    }
  }
}

TEST(InfoOptions, HelpLooksAtNoParallelPort) {
  const std::string strace = "/usr/bin/strace";
  if (!std::filesystem::exists(strace)) GTEST_SKIP() << "needs strace (tools/install-deps)";
  const std::string log = (std::filesystem::temp_directory_path() /
                           ("zelkor-help-strace-" + std::to_string(::getpid()) + ".txt"))
                              .string();
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    // The leak checker of a sanitizer build cannot run under a tracer.
    std::map<std::string, std::string> env = kNoDisplay;
    env["ASAN_OPTIONS"] = "detect_leaks=0";
    ChildProcess traced(
        strace,
        {"-f", "-qq", "-e", "trace=open,openat,ioperm,iopl", "-o", log, ZELKOR_PROGRAM, option},
        env);
    const ProcessEnd end = traced.Wait(30s);
    ASSERT_TRUE(end.finished);
    std::ifstream in(log);
    const std::string calls((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (end.exitCode != 0 && calls.empty()) GTEST_SKIP() << "strace cannot trace here: " << end.err;
    EXPECT_EQ(end.exitCode, 0) << end.err;
    // The trace saw the program's files at all: the loader opens its libraries.
    EXPECT_NE(calls.find("openat("), std::string::npos) << calls;
    EXPECT_EQ(calls.find("parport"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("ioperm("), std::string::npos) << calls;
    EXPECT_EQ(calls.find("iopl("), std::string::npos) << calls;
  }
  std::filesystem::remove(log);
}

}  // namespace
}  // namespace zelkor::testing

// Where the window has no display: the programs say so in one line before Qt starts, and end
// with exit code 2 instead of Qt's abort; wherever Qt has a display or a platform that needs
// none, they start as before.
#include "app/shared/display_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "child_process.h"
#include "temp_dir_test.h"

namespace zelkor::testing {
namespace {

using namespace std::chrono_literals;

using Environment = std::map<std::string, std::string>;

EnvironmentLookup LookupIn(const Environment& environment) {
  return [environment](const char* name) -> std::optional<std::string> {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  };
}

TEST(DisplayCheck, StartsOnlyWhereQtHasADisplayOrNeedsNone) {
  struct Case {
    Environment environment;
    std::vector<std::string> args;
    bool starts;
  };
  const Case cases[] = {
      {{}, {}, false},
      {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {}, false},
      {{{"DISPLAY", ":0"}}, {}, true},
      {{{"DISPLAY", "remote:10.0"}}, {}, true},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
      {{{"QT_QPA_PLATFORM", "offscreen"}}, {}, true},
      {{{"QT_QPA_PLATFORM", "vnc:size=800x600"}}, {}, true},
      {{{"QT_QPA_PLATFORM", "xcb"}}, {}, false},
      {{{"QT_QPA_PLATFORM", "wayland;xcb"}}, {}, false},
      {{{"QT_QPA_PLATFORM", "wayland-egl"}}, {}, false},
      {{{"QT_QPA_PLATFORM", "wayland;offscreen"}}, {}, true},
      {{{"QT_QPA_PLATFORM", ""}}, {}, false},
      {{}, {"-platform", "offscreen"}, true},
      {{}, {"--platform", "offscreen"}, true},
      {{}, {"-platform", "xcb"}, false},
      {{{"QT_QPA_PLATFORM", "offscreen"}}, {"-platform", "xcb"}, false},
      {{}, {"-platform"}, false},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& [name, value] : c.environment) shown += name + "=" + value + " ";
    for (const std::string& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    const std::optional<std::string> line =
        NoDisplayLine("zelkor", "zelkor-cli", c.args, LookupIn(c.environment));
    EXPECT_EQ(!line.has_value(), c.starts) << line.value_or("");
  }
}

// Both programs, with every variable that could give Qt a display or a platform removed.
const Environment kNoDisplayAtAll{
    {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};

class NoDisplayProcess : public TempDirTest {};

TEST_F(NoDisplayProcess, SaysSoInOneLineAndExitsWithTwo) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* name;
    const char* terminalCommand;
  };
  const std::string state = PathOf("chip.bin");
  for (const Case& c :
       {Case{ZELKOR_PROGRAM, {}, "zelkor", "zelkor-cli"},
        Case{ZELKOR_SIM_PROGRAM, {"--state", state}, "zelkor-sim", "zelkor-cli --sim"}}) {
    SCOPED_TRACE(c.program);
    ChildProcess child(c.program, c.args, kNoDisplayAtAll);
    const ProcessEnd end = child.Wait(10s);
    ASSERT_TRUE(end.finished);
    EXPECT_FALSE(end.signal) << end.err;
    EXPECT_EQ(end.exitCode, kExitNoDisplay) << end.err;
    EXPECT_EQ(end.out, "");
    ASSERT_FALSE(end.err.empty());
    EXPECT_EQ(end.err.find('\n'), end.err.size() - 1) << "more than one line: " << end.err;
    EXPECT_EQ(end.err.rfind(std::string(c.name) + ": no display found", 0), 0u) << end.err;
    EXPECT_NE(end.err.find("DISPLAY"), std::string::npos) << end.err;
    EXPECT_NE(end.err.find(std::string("use ") + c.terminalCommand + " in a terminal"),
              std::string::npos)
        << end.err;
  }
  // Refused before the board was assembled: the run that could not start made no state file.
  EXPECT_FALSE(std::filesystem::exists(state));
}

}  // namespace
}  // namespace zelkor::testing

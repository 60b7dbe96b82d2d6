// The window's --port, answered before the window opens: a value that names no port is bad
// usage, a port that cannot be used is refused with its reason, and neither touches a register.
#include "app/shared/window_port_option.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fake_port_calls.h"

namespace zelkor::testing {
namespace {

TEST(WindowPortOption, AnswersEachFormAndRefusesWhatItCannotUse) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::uint16_t> base;  // the port to search; none: every port or refused
    std::optional<int> exitCode;
    std::string said;
  };
  // The repeated --port case shows that the last value counts: parport1 alone is refused, yet with
  // parport0 after it the answer is 0xDC00. A bare --port is read as an empty value.
  const std::vector<Case> cases{
      {{}, std::nullopt, std::nullopt, ""},
      {{"-platform", "xcb"}, std::nullopt, std::nullopt, ""},
      {{"--port", "/dev/parport0"}, 0xDC00, std::nullopt, ""},
      {{"--port=0xdc00"}, 0xDC00, std::nullopt, ""},
      {{"--port", "parport1", "--port", "parport0"}, 0xDC00, std::nullopt, ""},
      {{"--port", "dc00"},
       std::nullopt,
       kExitBadPortOption,
       "zelkor: --port takes /dev/parportN, parportN or a base address such as 0xdc00, not "
       "\"dc00\"\n"},
      {{"--port"}, std::nullopt, kExitBadPortOption, "not \"\""},
      {{"--port", "parport3"},
       std::nullopt,
       kExitPortRefused,
       "zelkor: no parallel port parport3: the kernel lists /dev/parport0 (0xDC00), "
       "/dev/parport1 (0x378)\n"},
      {{"--port", "parport1"}, std::nullopt, kExitPortRefused, "is held by lp"},
  };
  for (const Case& c : cases) {
    FakeSystemTree tree;
    // Each case gets a fresh tree listing two ports; 56320 and 888 are 0xDC00 and 0x378 in
    // decimal, which is how the refusal text for parport3 names them.
    tree.AddPort("parport0", "56320\t0\n");
    tree.AddPort("parport1", "888\t0\n");
    // parport1 is both held by lp and fails its claim with ENXIO, and the expected refusal names
    // the holder.
    tree.AddHolder("parport1", "lp");
    FakePortCalls calls;
    calls.devices = {(tree.Dev() / "parport0").string(), (tree.Dev() / "parport1").string()};
    calls.claimErrors[(tree.Dev() / "parport1").string()] = ENXIO;
    std::ostringstream err;
    const WindowPortAnswer answer =
        AnswerPortOption(c.args, "zelkor", err, {tree.Proc(), tree.Dev(), &calls});
    std::string what;
    for (const std::string& arg : c.args) what += arg + " ";
    EXPECT_EQ(answer.exitCode, c.exitCode) << what << err.str();
    EXPECT_EQ(answer.port ? std::optional<std::uint16_t>(answer.port->base) : std::nullopt, c.base)
        << what;
    // An empty expected text means the error stream must stay empty; otherwise the stream need
    // only contain the text.
    if (c.said.empty()) {
      EXPECT_EQ(err.str(), "") << what;
    } else {
      EXPECT_NE(err.str().find(c.said), std::string::npos) << what << err.str();
    }
    // This is checked for every case, accepted ones too: no recorded call may start with PPW or
    // out.
    for (const std::string& call : calls.calls) {
      EXPECT_FALSE(call.starts_with("PPW") || call.starts_with("out ")) << what << call;
    }
  }
}

}  // namespace
}  // namespace zelkor::testing

// The terminal's stop signals held while the board is driven, in a child process of its own
// group (the kernel discards a stop for an orphaned one): the child must not stop before the
// hold ends, must say so once, and must stop once it ends.
#include "app/shared/stop_signal_hold.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace zelkor::testing {
namespace {

constexpr const char* kLine = "zelkor-cli: will stop when the chip is done\n";

struct HoldCase {
  const char* what;
  bool stopIgnored;  // the process was started with SIGTSTP ignored
  bool nested;       // the signals come inside a second hold
  std::vector<int> signals;
  bool stops;
};

void Say(int fd, const char* text) {
  [[maybe_unused]] const ssize_t put = ::write(fd, text, std::char_traits<char>::length(text));
}

// In the child: the signals inside the hold, "held" once they were taken, "continued" at the
// end.
[[noreturn]] void Child(const HoldCase& c, int progress, int errors) {
  ::setpgid(0, 0);
  ::dup2(errors, STDERR_FILENO);
  if (c.stopIgnored) ::signal(SIGTSTP, SIG_IGN);
  {
    const StopSignalHold outer(kLine);
    {
      std::optional<StopSignalHold> inner;
      if (c.nested) inner.emplace(kLine);
      for (const int signal : c.signals) ::kill(::getpid(), signal);
    }
    Say(progress, "held\n");
  }
  Say(progress, "continued\n");
  struct sigaction after {};
  ::sigaction(SIGTSTP, nullptr, &after);
  const bool restored = after.sa_handler == (c.stopIgnored ? SIG_IGN : SIG_DFL);
  ::_exit(restored ? 0 : 1);
}

// Everything in the pipe so far.
std::string Drain(int fd) {
  std::string text;
  std::array<char, 256> buffer{};
  for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) {
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return text;
}

TEST(StopSignalHold, AStopWaitsForTheEndOfTheHoldIsToldOnceAndIsThenTaken) {
  const HoldCase cases[] = {
      {"Ctrl+Z", false, false, {SIGTSTP}, true},
      {"every stop signal, twice", false, false, {SIGTSTP, SIGTTIN, SIGTTOU, SIGTSTP}, true},
      {"inside a hold inside a hold", false, true, {SIGTSTP}, true},
      {"none", false, false, {}, false},
      {"an ignored Ctrl+Z", true, false, {SIGTSTP}, false},
  };
  for (const HoldCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::array<int, 2> progress{}, errors{};
    ASSERT_EQ(::pipe2(progress.data(), O_NONBLOCK), 0);
    ASSERT_EQ(::pipe2(errors.data(), O_NONBLOCK), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) Child(c, progress[1], errors[1]);
    ::close(progress[1]);
    ::close(errors[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    if (c.stops) {
      ASSERT_TRUE(WIFSTOPPED(status)) << "ended with " << status;
      EXPECT_EQ(WSTOPSIG(status), c.signals.front()) << "the first signal is the one taken";
      EXPECT_EQ(Drain(progress[0]), "held\n") << "stopped at the end of the hold, not before";
      ::kill(child, SIGCONT);
      ASSERT_EQ(::waitpid(child, &status, 0), child);
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the signal's own action is back";
    EXPECT_NE(Drain(progress[0]).find("continued\n"), std::string::npos);
    EXPECT_EQ(Drain(errors[0]), c.stops ? kLine : "");
    ::close(progress[0]);
    ::close(errors[0]);
  }
}

}  // namespace
}  // namespace zelkor::testing

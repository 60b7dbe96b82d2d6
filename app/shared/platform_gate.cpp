#include "app/shared/platform_gate.h"

#include <cstdio>

namespace zelkor {

namespace {

std::string Hex(unsigned base) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%X", base);
  return text;
}

// The device's own error keeps the system's capital: it follows the device's name.
std::string DescribeDevice(const PortAttempt& attempt, const Words& words) {
  if (attempt.device.empty()) return words.Text("no parallel port there known to the kernel");
  if (attempt.deviceBusy) {
    return words.Format("{device} is held by another driver (the printer driver lp?)",
                        fmt::arg("device", attempt.device));
  }
  return attempt.device + ": " + words.SystemSentence(attempt.deviceError);
}

std::string DescribeAttempt(const PortAttempt& attempt, const Words& words) {
  std::string text = Hex(attempt.base) + ": " + DescribeDevice(attempt, words);
  if (attempt.iopermTried) {
    text += "; ";
    text += attempt.iopermError != 0
                ? words.Format("ioperm refused: {reason}",
                               fmt::arg("reason", words.SystemSentence(attempt.iopermError)))
                : words.Text("ioperm granted");
  }
  return text;
}

}  // namespace

GateAnswer AskPlatformGate(const std::string& programName, const Words& words,
                           const HardwarePaths& paths) {
  const std::vector<PortAttempt> attempts = ExaminePortAccess(paths);
  if (!attempts.empty() && attempts.back().drivable) return {true, {}};
  return {false, PortAccessHint(programName, attempts, words)};
}

std::string PortAccessHint(const std::string& programName, const std::vector<PortAttempt>& attempts,
                           const Words& words) {
  std::string tried;
  for (std::size_t i = 0; i < attempts.size(); ++i) {
    const std::string attempt = DescribeAttempt(attempts[i], words);
    tried = i == 0 ? attempt
                   : words.Format("{earlier}; then {next}", fmt::arg("earlier", tried),
                                  fmt::arg("next", attempt));
  }
  return words.Format(
             "{program}: cannot reach the parallel port at 0x378 or 0x278. Tried {attempts}. To "
             "drive it through ppdev without root: load the driver (sudo modprobe ppdev), join "
             "the lp group that owns /dev/parportN (sudo usermod -aG lp \"$USER\", then log out "
             "and in again), and unload the printer driver if it holds the port (sudo rmmod lp); "
             "see the README.",
             fmt::arg("program", programName), fmt::arg("attempts", tried)) +
         '\n';
}

}  // namespace zelkor

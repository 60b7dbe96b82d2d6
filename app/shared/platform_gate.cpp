#include "app/shared/platform_gate.h"

#include <cstdio>
#include <cstring>

namespace zelkor {

namespace {

std::string Hex(unsigned base) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%X", base);
  return text;
}

std::string DescribeAttempt(const PortAttempt& attempt) {
  std::string text = Hex(attempt.base) + ": ";
  if (attempt.device.empty()) {
    text += "no parallel port there known to the kernel";
  } else if (attempt.deviceBusy) {
    text += attempt.device + " is held by another driver (the printer driver lp?)";
  } else {
    text += attempt.device + ": " + std::strerror(attempt.deviceError);
  }
  if (attempt.iopermTried) {
    text += attempt.iopermError != 0
                ? std::string("; ioperm refused: ") + std::strerror(attempt.iopermError)
                : "; ioperm granted";
  }
  return text;
}

}  // namespace

GateAnswer AskPlatformGate(const std::string& programName, const HardwarePaths& paths) {
  const std::vector<PortAttempt> attempts = ExaminePortAccess(paths);
  if (!attempts.empty() && attempts.back().drivable) return {true, {}};
  return {false, PortAccessHint(programName, attempts)};
}

std::string PortAccessHint(const std::string& programName,
                           const std::vector<PortAttempt>& attempts) {
  std::string text = programName + ": cannot reach the parallel port at 0x378 or 0x278. Tried ";
  for (std::size_t i = 0; i < attempts.size(); ++i) {
    if (i > 0) text += "; then ";
    text += DescribeAttempt(attempts[i]);
  }
  text +=
      ". To drive it through ppdev without root: load the driver (sudo modprobe ppdev), "
      "join the lp group that owns /dev/parportN (sudo usermod -aG lp \"$USER\", then log "
      "out and in again), and unload the printer driver if it holds the port (sudo rmmod "
      "lp); see the README.\n";
  return text;
}

}  // namespace zelkor

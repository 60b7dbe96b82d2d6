// Start-up refuses to run where the program cannot reach the parallel port's registers.
#pragma once

#include <string>
#include <vector>

#include "app/shared/words.h"
#include "port_access/hardware_ports.h"

namespace zelkor {

inline constexpr const char* kPlatformRefusedText =
    "Эта программа не работает под ОС WindowsNT/XP/2000";

struct GateAnswer {
  // True when a parallel port at 0x378 or 0x278 can be driven, through ppdev or the
  // processor's port instructions.
  bool allowed = false;
  // What was tried, with the error for each, and what to do; empty when allowed.
  std::string refusalHint;
};

// Touches no register. The hint is in words.
GateAnswer AskPlatformGate(const std::string& programName, const Words& words,
                           const HardwarePaths& paths = {});

// One paragraph for standard error: every device tried with its error, whether the port
// instructions were refused, and the usual remedies.
std::string PortAccessHint(const std::string& programName, const std::vector<PortAttempt>& attempts,
                           const Words& words);

}  // namespace zelkor

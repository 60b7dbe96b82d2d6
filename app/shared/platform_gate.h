// Start-up refuses to run where the program cannot reach a parallel port's registers, and
// refuses a port the user named that it cannot use, before any register of any port is touched.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/shared/words.h"
#include "port_access/hardware_ports.h"
#include "port_access/port_choice.h"

namespace zelkor {

inline constexpr const char* kPlatformRefusedText =
    "Эта программа не работает под ОС WindowsNT/XP/2000";

struct GateAnswer {
  // True when a parallel port can be driven: one at 0x378 or 0x278 through ppdev or the
  // processor's port instructions, or another that the kernel lists through ppdev.
  bool allowed = false;
  // What was tried, with the error for each, and what to do; empty when allowed.
  std::string refusalHint;
};

// Touches no register. The hint is in words.
GateAnswer AskPlatformGate(const std::string& programName, const Words& words,
                           const HardwarePaths& paths = {});

// For standard error: a short line with the reason, every port tried with its error and
// whether the port instructions were refused, a line each, then the usual remedies, a line
// each, and where the manual says more.
std::string PortAccessHint(const std::string& programName, const std::vector<PortAttempt>& attempts,
                           const Words& words);

// The port the user named as given: the port to open, or why it cannot be used, in words
// for standard error.
struct ChosenPortAnswer {
  std::optional<PlannedPort> port;
  std::string refusal;
};

// Touches no register. given is the user's own text, said back in the refusal.
ChosenPortAnswer AskForChosenPort(const std::string& programName, const std::string& given,
                                  const PortChoice& choice, const Words& words,
                                  const HardwarePaths& paths = {});

// The refusal of a port that names no port there: which ports the kernel lists instead.
std::string NoSuchPortLine(const std::string& programName, const std::string& given,
                           const std::vector<KernelPort>& listed, const Words& words);

}  // namespace zelkor

// The window's --port: the one port its searches are made at, read and examined before the
// window opens, so that a port it cannot use is refused on standard error with no register of
// any port touched.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "port_access/hardware_ports.h"

namespace zelkor {

inline constexpr int kExitBadPortOption = 2;  // --port names no port in any of its forms
inline constexpr int kExitPortRefused = 3;    // the port named cannot be used, and why

struct WindowPortAnswer {
  std::optional<PlannedPort> port;  // none: every port, as without --port
  std::optional<int> exitCode;      // set where the program ends here, the reason said on err
};

// args excludes the program name; --port VALUE and --port=VALUE, the last one counting.
WindowPortAnswer AnswerPortOption(const std::vector<std::string>& args,
                                  const std::string& programName, std::ostream& err,
                                  const HardwarePaths& paths = {});

}  // namespace zelkor

// The window needs somewhere to appear. Without an X or Wayland display Qt ends the process
// with an abort and a page of plugin names, so the programs look first, before Qt starts, in
// the same places Qt will look.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zelkor {

inline constexpr int kExitNoDisplay = 2;

// One environment variable's value; nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

std::optional<std::string> ProcessEnvironment(const char* name);

// The one line for standard error when there is no display to open the window on, naming how
// to give it one or the terminal program to use instead (terminalCommand); nothing when Qt has
// a display, or was told to draw where none is needed (QT_QPA_PLATFORM or -platform, e.g.
// offscreen). args excludes the program name.
std::optional<std::string> NoDisplayLine(const std::string& programName,
                                         const std::string& terminalCommand,
                                         const std::vector<std::string>& args,
                                         const EnvironmentLookup& environment = ProcessEnvironment);

}  // namespace zelkor

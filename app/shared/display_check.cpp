#include "app/shared/display_check.h"

#include <cstdlib>

namespace zelkor {

namespace {

bool IsSet(const EnvironmentLookup& environment, const char* name) {
  const std::optional<std::string> value = environment(name);
  return value && !value->empty();
}

// The platforms that draw on a display server; every other one (offscreen, vnc, eglfs,
// linuxfb, ...) needs none.
bool NeedsDisplayServer(const std::string& platform) {
  return platform == "xcb" || platform.starts_with("wayland");
}

// Qt tries the platforms of a "wayland;xcb" list in turn: one that needs no display server
// will start.
bool AnyNeedsNoDisplayServer(const std::string& platforms) {
  std::string::size_type begin = 0;
  while (begin <= platforms.size()) {
    std::string::size_type end = platforms.find(';', begin);
    if (end == std::string::npos) end = platforms.size();
    const std::string platform = platforms.substr(begin, end - begin);
    if (!platform.empty() && !NeedsDisplayServer(platform)) return true;
    begin = end + 1;
  }
  return false;
}

// Qt's own command-line option, in either spelling.
std::optional<std::string> PlatformArgument(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "-platform" || args[i] == "--platform") return args[i + 1];
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ProcessEnvironment(const char* name) {
  if (const char* value = std::getenv(name)) return value;
  return std::nullopt;
}

std::optional<std::string> NoDisplayLine(const std::string& programName,
                                         const std::string& terminalCommand,
                                         const std::vector<std::string>& args,
                                         const EnvironmentLookup& environment) {
  if (IsSet(environment, "DISPLAY") || IsSet(environment, "WAYLAND_DISPLAY")) return std::nullopt;
  // The command line wins over the environment, as in Qt.
  const std::optional<std::string> platforms =
      PlatformArgument(args) ? PlatformArgument(args) : environment("QT_QPA_PLATFORM");
  if (platforms && AnyNeedsNoDisplayServer(*platforms)) return std::nullopt;
  return programName +
         ": no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); run the window "
         "on a desktop or set DISPLAY (e.g. ssh -X, xvfb-run), or use " +
         terminalCommand + " in a terminal\n";
}

}  // namespace zelkor

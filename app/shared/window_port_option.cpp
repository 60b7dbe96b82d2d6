/*
 * Reads --port from the arguments and turns it into a port to plan with, or into an exit code with
 * its reason written on err. GivenPort finds the value, ParsePortChoice reads its form, and
 * AskForChosenPort examines the port itself; each step runs only if the one before succeeded.
 */
#include "app/shared/window_port_option.h"

#include "app/shared/platform_gate.h"
#include "app/shared/words.h"
#include "port_access/port_choice.h"

namespace zelkor {

namespace {

constexpr std::string_view kOption = "--port";

// The value given, an empty one where --port ends the line; none where --port is not given.
std::optional<std::string> GivenPort(const std::vector<std::string>& args) {
  // A later --port overwrites an earlier one: {"--port", "a", "--port=b"} yields "b".
  std::optional<std::string> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == kOption) {
      // The next argument is taken as the value and then skipped, even where it starts with
      // dashes.
      given = i + 1 < args.size() ? args[++i] : std::string();
    } else if (arg.starts_with(std::string(kOption) + "=")) {
      given = arg.substr(kOption.size() + 1);
    }
  }
  return given;
}

}  // namespace

WindowPortAnswer AnswerPortOption(const std::vector<std::string>& args,
                                  const std::string& programName, std::ostream& err,
                                  const HardwarePaths& paths) {
  const std::optional<std::string> given = GivenPort(args);
  // No --port gives neither a port nor an exit code, so the caller goes on with every port.
  if (!given) return {};
  const Words words = Words::English();
  const std::optional<PortChoice> choice = ParsePortChoice(*given);
  if (!choice) {
    err << programName << ": "
        << words.Format(
               "--port takes /dev/parportN, parportN or a base address such as 0xdc00, "
               "not \"{value}\"",
               fmt::arg("value", *given))
        << '\n'
        << std::flush;
    return {std::nullopt, kExitBadPortOption};
  }
  ChosenPortAnswer answer = AskForChosenPort(programName, *given, *choice, words, paths);
  if (!answer.port) {
    err << answer.refusal << std::flush;
    return {std::nullopt, kExitPortRefused};
  }
  return {std::move(answer.port), std::nullopt};
}

}  // namespace zelkor

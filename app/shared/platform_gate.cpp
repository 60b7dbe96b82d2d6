#include "app/shared/platform_gate.h"

#include <cstdio>

namespace zelkor {

namespace {

// What each refusal ends with: how ports are usually made reachable.
constexpr const char* kRemedies = Marked(
    "To drive it through ppdev without root: load the driver (sudo modprobe ppdev), join the lp "
    "group that owns /dev/parportN (sudo usermod -aG lp \"$USER\", then log out and in again), "
    "and unload the printer driver if it holds the port (sudo rmmod lp); see the README.");

std::string Hex(unsigned base) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%X", base);
  return text;
}

std::string Listed(const std::vector<std::string>& names, const Words& words) {
  std::string text;
  for (const std::string& name : names) {
    text = text.empty() ? name
                        : words.Format("{earlier}, {next}", fmt::arg("earlier", text),
                                       fmt::arg("next", name));
  }
  return text;
}

std::string DescribeBusy(const PortAttempt& attempt, const Words& words) {
  if (attempt.holders.empty()) {
    return words.Format("{device} is held by another driver (the printer driver lp?)",
                        fmt::arg("device", attempt.device));
  }
  return words.Format("{device} is held by {holders}", fmt::arg("device", attempt.device),
                      fmt::arg("holders", Listed(attempt.holders, words)));
}

// The device's own error keeps the system's capital: it follows the device's name.
std::string DescribeDevice(const PortAttempt& attempt, const Words& words) {
  if (attempt.device.empty()) return words.Text("no parallel port there known to the kernel");
  if (attempt.deviceBusy) return DescribeBusy(attempt, words);
  std::string text = attempt.device + ": " + words.SystemSentence(attempt.deviceError);
  if (!attempt.nodeGroup.empty()) {
    text +=
        words.Format(" (only the group {group} may open it)", fmt::arg("group", attempt.nodeGroup));
  }
  return text;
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

std::string PortName(const KernelPort& port) {
  return "/dev/parport" + std::to_string(port.number) + " (" + Hex(port.base) + ")";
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
  return words.Format("{program}: cannot reach a parallel port. Tried {attempts}.",
                      fmt::arg("program", programName), fmt::arg("attempts", tried)) +
         ' ' + words.Text(kRemedies) + '\n';
}

ChosenPortAnswer AskForChosenPort(const std::string& programName, const std::string& given,
                                  const PortChoice& choice, const Words& words,
                                  const HardwarePaths& paths) {
  const std::vector<KernelPort> listed = ListKernelPorts(paths.procRoot);
  const std::optional<std::uint16_t> base = ChosenBase(choice, listed);
  if (!base) return {std::nullopt, NoSuchPortLine(programName, given, listed, words)};
  const PlannedPort port = PortAtBase(*base, paths);
  const PortAttempt attempt = ExaminePort(port, paths);
  if (attempt.drivable) return {port, {}};
  return {std::nullopt, words.Format("{program}: cannot use the port {port}: {attempt}.",
                                     fmt::arg("program", programName), fmt::arg("port", given),
                                     fmt::arg("attempt", DescribeAttempt(attempt, words))) +
                            ' ' + words.Text(kRemedies) + '\n'};
}

std::string NoSuchPortLine(const std::string& programName, const std::string& given,
                           const std::vector<KernelPort>& listed, const Words& words) {
  if (listed.empty()) {
    return words.Format(
               "{program}: no parallel port {port}: the kernel lists no parallel port here "
               "(is its driver loaded? sudo modprobe parport_pc)",
               fmt::arg("program", programName), fmt::arg("port", given)) +
           '\n';
  }
  std::vector<std::string> names;
  for (const KernelPort& port : listed) names.push_back(PortName(port));
  return words.Format("{program}: no parallel port {port}: the kernel lists {ports}",
                      fmt::arg("program", programName), fmt::arg("port", given),
                      fmt::arg("ports", Listed(names, words))) +
         '\n';
}

}  // namespace zelkor

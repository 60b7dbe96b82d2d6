/*
 * Decides at start-up whether any parallel port can be driven and, if not, builds the text for
 * standard error that explains why. AskPlatformGate takes the attempts from ExaminePortAccess and
 * judges by the last one; when refused, PortAccessHint writes one line per attempt through
 * DescribeAttempt, then Remedies. AskForChosenPort resolves the user's port against the kernel's
 * list and examines that port alone, refusing with NoSuchPortLine or with the attempt's
 * description and the remedies. Every sentence passes through Words, so each can be translated.
 */
#include "app/shared/platform_gate.h"

#include <array>
#include <cstdio>

namespace zelkor {

namespace {

// What each refusal ends with, one thing to do a line: how ports are usually made reachable.
constexpr const char* kRemediesHead = Marked("To drive a port through ppdev without root:");
// Three remedies, each shown on its own indented line under kRemediesHead.
constexpr std::array<const char*, 3> kRemedies{
    Marked("load the driver: sudo modprobe ppdev"),
    Marked("join the group that owns /dev/parportN, lp on Debian: sudo usermod -aG lp \"$USER\", "
           "then log out and in again"),
    Marked("unload the printer driver if it holds the port: sudo rmmod lp"),
};
constexpr const char* kIndent = "  ";

// Every line ends in '\n', so callers can append the block directly after their own lines.
std::string Remedies(const std::string& programName, const Words& words) {
  std::string text = words.Text(kRemediesHead) + '\n';
  for (const char* remedy : kRemedies) text += kIndent + words.Text(remedy) + '\n';
  return text +
         words.Format("More in the PORT ACCESS section of man {program}.",
                      fmt::arg("program", programName)) +
         '\n';
}

// Upper-case hexadecimal without zero padding: base 0x378 gives "0x378".
std::string Hex(unsigned base) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%X", base);
  return text;
}

// Joins the names pairwise through the words' "{earlier}, {next}" pattern, so a translation can
// change the separator: {a, b, c} gives "a, b", then "a, b, c". An empty list gives an empty
// string.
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
  // With no holder names known, the text suggests the printer driver as the likely holder.
  if (attempt.holders.empty()) {
    return words.Format("{device} is held by another driver (the printer driver lp?)",
                        fmt::arg("device", attempt.device));
  }
  return words.Format("{device} is held by {holders}", fmt::arg("device", attempt.device),
                      fmt::arg("holders", Listed(attempt.holders, words)));
}

// The device's own error keeps the system's capital: it follows the device's name.
std::string DescribeDevice(const PortAttempt& attempt, const Words& words) {
  // An empty device means the kernel has no /dev/parportN for this base; busy and system errors
  // are only described when a device exists.
  if (attempt.device.empty()) return words.Text("no parallel port there known to the kernel");
  if (attempt.deviceBusy) return DescribeBusy(attempt, words);
  std::string text = attempt.device + ": " + words.SystemSentence(attempt.deviceError);
  if (!attempt.nodeGroup.empty()) {
    text +=
        words.Format(" (only the group {group} may open it)", fmt::arg("group", attempt.nodeGroup));
  }
  return text;
}

// One line per attempt: "0x378: <device text>", followed, when ioperm was tried, by "; ioperm
// refused: <reason>" or "; ioperm granted".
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

// Port number 0 at base 0x378 gives "/dev/parport0 (0x378)".
std::string PortName(const KernelPort& port) {
  return "/dev/parport" + std::to_string(port.number) + " (" + Hex(port.base) + ")";
}

}  // namespace

GateAnswer AskPlatformGate(const std::string& programName, const Words& words,
                           const HardwarePaths& paths) {
  const std::vector<PortAttempt> attempts = ExaminePortAccess(paths);
  // Only the last attempt decides: failed attempts before a drivable one still allow the run, and
  // an empty list refuses. An allowed answer carries an empty hint.
  if (!attempts.empty() && attempts.back().drivable) return {true, {}};
  return {false, PortAccessHint(programName, attempts, words)};
}

// A heading line, then each attempt in the order tried, then the remedies; with no attempts, only
// the heading and the remedies.
std::string PortAccessHint(const std::string& programName, const std::vector<PortAttempt>& attempts,
                           const Words& words) {
  std::string text = words.Format("{program}: cannot reach a parallel port; tried, in order:",
                                  fmt::arg("program", programName)) +
                     '\n';
  for (const PortAttempt& attempt : attempts) {
    text += kIndent + DescribeAttempt(attempt, words) + '\n';
  }
  return text + Remedies(programName, words);
}

// The kernel's list is read first so that a choice naming no port can be answered with the ports
// that do exist.
ChosenPortAnswer AskForChosenPort(const std::string& programName, const std::string& given,
                                  const PortChoice& choice, const Words& words,
                                  const HardwarePaths& paths) {
  const std::vector<KernelPort> listed = ListKernelPorts(paths.procRoot);
  const std::optional<std::uint16_t> base = ChosenBase(choice, listed);
  if (!base) return {std::nullopt, NoSuchPortLine(programName, given, listed, words)};
  const PlannedPort port = PortAtBase(*base, paths);
  const PortAttempt attempt = ExaminePort(port, paths);
  // Only this one port is examined; the other ports are not looked at.
  if (attempt.drivable) return {port, {}};
  // The refusal repeats the user's own text rather than the resolved base, so it reads back what
  // was typed.
  return {std::nullopt, words.Format("{program}: cannot use the port {port}: {attempt}",
                                     fmt::arg("program", programName), fmt::arg("port", given),
                                     fmt::arg("attempt", DescribeAttempt(attempt, words))) +
                            '\n' + Remedies(programName, words)};
}

std::string NoSuchPortLine(const std::string& programName, const std::string& given,
                           const std::vector<KernelPort>& listed, const Words& words) {
  // An empty list gets its own sentence suggesting the kernel driver be loaded, instead of an
  // empty list of ports.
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

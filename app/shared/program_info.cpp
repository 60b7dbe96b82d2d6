/*
 * Builds the --help and --version texts and answers those options before the program starts.
 * AnswerInfoOption scans every argument, wherever it stands, and returns exit code 0 once it has
 * written either text; any other command line yields nothing, and the caller goes on to start the
 * program. ProgramName gives the name that VersionText, ZelkorUsage and the messages put in front
 * of their text.
 */
#include "app/shared/program_info.h"

#include <algorithm>
#include <filesystem>

namespace zelkor {

namespace {

// The project's version, given by the build.
constexpr const char* kVersion = ZELKOR_VERSION;
// The exit code once help or version has been printed.
constexpr int kExitAnswered = 0;
// Said with every version, as the GNU GPL asks of a program that tells the user about itself.
constexpr const char* kLicenceLines =
    "Copyright (C) 2026 The Zelkor developers\n"
    "License GPLv3+: GNU GPL version 3 or later <https://www.gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// True when any argument equals any of the names exactly; the match is on the whole string, so
// "--help=x" does not count.
bool Given(const std::vector<std::string>& args, std::initializer_list<const char*> names) {
  return std::any_of(args.begin(), args.end(), [&](const std::string& arg) {
    return std::find(names.begin(), names.end(), arg) != names.end();
  });
}

}  // namespace

// The program's name, a space and the version on one line, followed by the licence lines.
std::string VersionText(const std::string& programName) {
  return programName + " " + kVersion + "\n" + kLicenceLines;
}

std::string ZelkorUsage(const std::string& programName) {
  return "Usage: " + programName +
         " [--port PORT] [--help | --version]\n"
         "The EPROM programmer's program: blank check, read, write with verification, raw\n"
         "binary image files and board diagnostics for 27C256 and 27C512 chips, all from its\n"
         "one window.\n\n"
         "It looks for the programmer board on the parallel port at 0x378, then 0x278, then on\n"
         "every other port the kernel lists, such as a PCI or PCIe card's. It drives a port\n"
         "through the kernel's ppdev driver (/dev/parportN; the lp group may use it), or else,\n"
         "at 0x378 and 0x278 alone, with the processor's port instructions, which only root\n"
         "may use.\n\n"
         "  --port PORT  look for the board on this port alone: /dev/parportN, parportN or\n"
         "               its base address (0xdc00); one that cannot be used is refused\n"
         "               before the window opens (exit 3; 2 for a PORT that names none)\n"
         "  --help       this text\n"
         "  --version    the program's version\n";
}

std::optional<int> AnswerInfoOption(const std::vector<std::string>& args,
                                    const std::string& programName, std::ostream& out) {
  // Help is checked first, so "--version --help" prints the usage and not the version.
  if (Given(args, {"--help", "-h"})) {
    out << ZelkorUsage(programName);
    return kExitAnswered;
  }
  if (Given(args, {"--version"})) {
    out << VersionText(programName);
    return kExitAnswered;
  }
  return std::nullopt;
}

std::string ProgramName(int argc, char* argv[], const char* fallback) {
  // Falls back when argv is empty or argv[0] is null or empty; otherwise the directory is dropped,
  // so "/usr/bin/zelkor" gives "zelkor".
  if (argc < 1 || argv[0] == nullptr || argv[0][0] == '\0') return fallback;
  return std::filesystem::path(argv[0]).filename().string();
}

}  // namespace zelkor

// What the programs say about themselves on --help and --version: answered before anything
// else runs, so that neither needs a display nor touches a port.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zelkor {

// "zelkor 1.0.0" and the licence, one line each.
std::string VersionText(const std::string& programName);

std::string ZelkorUsage(const std::string& programName);

// The exit code once --help or --version has been answered on out; none for any other command
// line, which starts the program. args excludes the program name.
std::optional<int> AnswerInfoOption(const std::vector<std::string>& args,
                                    const std::string& programName, std::ostream& out);

// The program file's name without its directory, as it appears in messages.
std::string ProgramName(int argc, char* argv[], const char* fallback);

}  // namespace zelkor

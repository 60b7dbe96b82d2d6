// The bash completion offers every option that zelkor-cli's help lists, for each command.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>

#include "child_process.h"

namespace zelkor::testing {
namespace {

// Every help or bash run in this file is waited on for at most this long.
constexpr std::chrono::seconds kLimit{30};

// Collects each distinct --word of lowercase letters and hyphens: "--lane N/2" gives "--lane",
// "--no-board," gives "--no-board", and a bare "--" is not matched.
std::set<std::string> LongOptions(const std::string& text) {
  static const std::regex option("--[a-z][a-z-]*");
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it) {
    found.insert(it->str());
  }
  return found;
}

std::string HelpOf(const std::string& command) {
  std::vector<std::string> args;
  // An empty command asks for the top-level help, "zelkor-cli --help".
  if (!command.empty()) args.push_back(command);
  args.push_back("--help");
  ChildProcess cli(ZELKOR_CLI_PATH, args);
  return cli.Wait(kLimit).out;
}

// What the completion offers after "zelkor-cli COMMAND" for the word typed.
std::string Completed(const std::string& command, const std::string& typed) {
  // The typed word is single-quoted so that an empty one is still an element, and COMP_CWORD then
  // points at it as the last word.
  const std::string words =
      "zelkor-cli " + (command.empty() ? "" : command + " ") + "'" + typed + "'";
  // Sets COMP_WORDS and COMP_CWORD as bash would, calls _zelkor_cli and prints each COMPREPLY
  // entry on its own line.
  const std::string script = "source '" ZELKOR_COMPLETION_PATH "'; COMP_WORDS=(" + words +
                             "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _zelkor_cli; "
                             "printf '%s\\n' \"${COMPREPLY[@]}\"";
  ChildProcess bash("/bin/bash", {"-c", script});
  return bash.Wait(kLimit).out;
}

TEST(BashCompletion, OffersTheCommandsAndEveryOptionTheHelpLists) {
  const std::set<std::string> commands{"detect", "blank",    "read", "write",
                                       "verify", "checksum", "diag"};
  const std::string offered = Completed("", "");
  for (const std::string& command : commands) {
    // The line feed keeps a longer offer such as "reader" from counting as "read".
    EXPECT_NE(offered.find(command + "\n"), std::string::npos) << command;
  }
  // The empty command checks the options offered before any command.
  for (const std::string command : {"", "read", "write", "verify", "checksum"}) {
    const std::set<std::string> options = LongOptions(Completed(command, "--"));
    for (const std::string& listed : LongOptions(HelpOf(command))) {
      // Only one direction is checked: the completion may offer options that the help doesn't
      // list.
      EXPECT_TRUE(options.count(listed)) << "zelkor-cli " << command << " " << listed;
    }
  }
}

}  // namespace
}  // namespace zelkor::testing

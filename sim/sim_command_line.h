// The simulated board's options, declared on a program's own CLI11 command line: zelkor-sim
// takes them all, zelkor-cli takes the board's own behind --sim. What the command line gives
// lands in a SimOptions; a bad value is refused by the parse, with one line of reason.
#pragma once

#include <CLI/CLI.hpp>
#include <vector>

#include "sim/sim_options.h"

namespace zelkor::sim {

// The board's options: its files, faults, weak and dead bytes, presence and base address.
// Answers the options declared, for a program that puts them in a group or ties them to one
// of its own.
std::vector<CLI::Option*> AddBoardOptions(CLI::App& app, SimOptions& options);

// zelkor-sim's command line: what sits in the socket (--chip), the board's options, and the
// faults' names after the options in --help.
void AddSimOptions(CLI::App& app, SimOptions& options);

}  // namespace zelkor::sim

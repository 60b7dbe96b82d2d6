// The names the command line gives the board's faults, and the list of them for --help.
#pragma once

#include <string>

#include "sim/programmer_board.h"

namespace zelkor::sim {

// Faults add up: the named one applies on top of those already in faults. An error text for a
// name that is no fault, or for one that contradicts an earlier fault; empty when applied.
std::string AddNamedFault(const std::string& name, BoardFaults& faults);

// One line per fault: its name, then what it does to the board.
std::string FaultNameList();

}  // namespace zelkor::sim

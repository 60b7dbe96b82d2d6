/*
 * Turns a fault name from the command line into bits and flags in BoardFaults, refusing unknown
 * names and contradictions, and formats the help list. AddNamedFault sets the sag flag itself and
 * sends the two counter names to AddCounterFault. Every other name goes to the stuck-pin pattern.
 */
#include "sim/board_fault_names.h"

#include <cstdio>
#include <regex>

namespace zelkor::sim {

namespace {

struct FaultHelp {
  const char* name;
  const char* meaning;
};

// Only the help text reads this table; names are matched in the functions below, so a new fault
// needs both.
constexpr FaultHelp kFaultHelp[] = {
    {"counter-stuck", "the address counter's feedback line never changes"},
    {"counter-short-cycle", "the address counter skips a position, so its cycle ends early"},
    {"latch-ff-sag", "the data latch fails only when loaded with FF (Q7 drops)"},
    {"latch-q<N>-stuck0", "data latch output Q<N> (N 0..7) stuck low"},
    {"latch-q<N>-stuck1", "data latch output Q<N> (N 0..7) stuck high"},
    {"readback-y<N>-stuck0", "read-back selector output Y<N> (N 0..3) stuck low"},
    {"readback-y<N>-stuck1", "read-back selector output Y<N> (N 0..3) stuck high"},
};

std::string AddCounterFault(const std::string& name, BoardFaults& faults) {
  const CounterFault fault =
      name == "counter-stuck" ? CounterFault::FeedbackStuck : CounterFault::ShortCycle;
  // Giving the same counter fault twice is accepted; only the other counter fault conflicts.
  if (faults.counter != CounterFault::None && faults.counter != fault) {
    return "counter-stuck and counter-short-cycle cannot both be given";
  }
  faults.counter = fault;
  return {};
}

std::string AddStuckPin(const std::string& name, BoardFaults& faults) {
  // Group 2 holds a latch pin digit, group 3 a read-back pin digit and group 4 the level:
  // latch-q3-stuck1 sets bit 0x08 in latchStuckHigh, and readback-y2-stuck0 sets bit 0x04 in
  // readbackStuckLow.
  static const std::regex stuckPin("(latch-q([0-7])|readback-y([0-3]))-stuck([01])");
  std::smatch match;
  if (!std::regex_match(name, match, stuckPin))
    return "unknown fault \"" + name + "\" (see --help)";
  const bool high = match[4] == "1";
  const bool latch = match[2].matched;
  const auto bit = static_cast<std::uint8_t>(1u << std::stoi(latch ? match[2] : match[3]));
  std::uint8_t& stuck = latch ? (high ? faults.latchStuckHigh : faults.latchStuckLow)
                              : (high ? faults.readbackStuckHigh : faults.readbackStuckLow);
  const std::uint8_t opposite = latch ? (high ? faults.latchStuckLow : faults.latchStuckHigh)
                                      : (high ? faults.readbackStuckLow : faults.readbackStuckHigh);
  // The same pin stuck at the same level twice only sets its bit again.
  if (opposite & bit) {
    return "\"" + name + "\" contradicts the same pin stuck at the other level";
  }
  stuck |= bit;
  return {};
}

}  // namespace

std::string AddNamedFault(const std::string& name, BoardFaults& faults) {
  if (name == "latch-ff-sag") {
    faults.latchSagsAtFF = true;
    return {};
  }
  if (name == "counter-stuck" || name == "counter-short-cycle")
    return AddCounterFault(name, faults);
  return AddStuckPin(name, faults);
}

std::string FaultNameList() {
  std::string text;
  for (const FaultHelp& fault : kFaultHelp) {
    char line[128];
    // Six spaces, then the name padded to 22 columns, so that the meanings line up.
    std::snprintf(line, sizeof line, "      %-22s %s\n", fault.name, fault.meaning);
    text += line;
  }
  return text;
}

}  // namespace zelkor::sim

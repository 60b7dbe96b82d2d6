// A production run: chip after chip with the same image, each with its own serial number,
// one line of result and one JSON log line per chip, and a summary at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "app/cli/command_report.h"
#include "app/cli/operator_lines.h"
#include "app/cli/run_summary.h"
#include "app/cli/words.h"
#include "image/serial_number.h"

namespace zelkor::cli {

// Programs one chip with the image (blank check, write, verify, checksum) and tells what
// happened; chipNumber counts from 1.
using ChipProgrammer =
    std::function<CommandReport(std::span<const std::uint8_t> image, int chipNumber)>;

// A chip as it is done: its number, the serial number it was given (or left for the next
// chip, where it failed) and its report.
struct ChipDone {
  int number;
  std::optional<std::uint32_t> serial;
  const CommandReport& report;
};

// Shows a chip as it is done, its line last; false when the results could not take it.
using ChipShow = std::function<bool(const ChipDone& chip)>;

struct ProductionSetup {
  OperatorLines& operatorLines;
  // Where to say "insert the next chip" before each wait (a terminal); nothing, no prompt.
  std::ostream* prompts;
  std::optional<SerialField> serial;
  ChipShow showChip = nullptr;
  // Appends a chip's JSON line to the --log file, when there is one: nothing once the line is
  // there whole, else why it is not.
  std::function<std::optional<CliMessage>(const std::string& line)> log = nullptr;
  std::function<std::chrono::system_clock::time_point()> now = [] {
    return std::chrono::system_clock::now();
  };
  // Where each chip's heading goes before its passes, so that the chips of a run in a pipe or a
  // log stand apart; nothing, no heading.
  std::function<void(const std::string& line)> heading = nullptr;
  Words words = Words::English();  // what the prompt and the headings are said in
};

// Runs until the operator stops it (q or the end of input), the board fails, a termination
// is requested, the serial numbers run out or a chip's line cannot be written. A serial
// number is used up only by a chip that verified. Each chip's line is in the log, checked,
// before the next chip is asked for.
ProductionSummary RunProduction(const ProductionSetup& setup, std::vector<std::uint8_t> image,
                                const ChipProgrammer& programChip);

}  // namespace zelkor::cli

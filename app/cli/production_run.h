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
#include "image/serial_number.h"

namespace zelkor::cli {

// Programs one chip with the image (blank check, write, verify, checksum) and tells what
// happened; chipNumber counts from 1.
using ChipProgrammer =
    std::function<CommandReport(std::span<const std::uint8_t> image, int chipNumber)>;

struct ProductionSetup {
  OperatorLines& operatorLines;
  bool prompt;             // say "insert the next chip" before each wait (a terminal)
  std::ostream& results;   // a line per chip and the summary
  std::ostream& messages;  // the prompts
  std::optional<SerialField> serial;
  // Appends a chip's JSON line to the --log file, when there is one: an empty text once the
  // line is there whole, else why it is not.
  std::function<std::string(const std::string& line)> log = nullptr;
  std::function<std::chrono::system_clock::time_point()> now = [] {
    return std::chrono::system_clock::now();
  };
};

// Runs until the operator stops it (q or the end of input), the board fails, a termination
// is requested, the serial numbers run out or a chip's line cannot be written. A serial
// number is used up only by a chip that verified. Each chip's line is in the log, checked,
// before the next chip is asked for.
ProductionSummary RunProduction(const ProductionSetup& setup, std::vector<std::uint8_t> image,
                                const ChipProgrammer& programChip);

void PrintSummary(std::ostream& out, const ProductionSummary& summary);

}  // namespace zelkor::cli

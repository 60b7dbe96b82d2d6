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

#include "app/cli/command_outcome.h"
#include "app/cli/json_report.h"
#include "app/cli/operator_lines.h"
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

// What ended a production run.
enum class RunEnd {
  Quit,           // the operator's q
  EndOfInput,     // the operator's input ended, or there was none
  SerialsUsedUp,  // the serial numbers the field holds are given
  NoBoard,        // the board fault a chip met: the next chip would meet it too
  LatchFault,
  CountError,
  Interrupted,   // a termination signal, during a chip or while the run waited for one
  LogFailed,     // a chip's line could not be written to the log
  OutputFailed,  // the results could not be written
};

// "quit", "end_of_input", ...: the run's stopped_by in the JSON object.
const char* RunEndName(RunEnd end);

struct ProductionSummary {
  int chips = 0;
  int verified = 0;
  std::vector<std::uint32_t> serialsGiven;
  RunEnd stoppedBy = RunEnd::EndOfInput;
  // Why the run itself failed (the log, the results, an interrupt between chips), for the
  // operator; a chip's own failure is in its line.
  std::optional<std::string> failure;
};

// Runs until the operator stops it (q or the end of input), the board fails, a termination
// is requested, the serial numbers run out or a chip's line cannot be written. A serial
// number is used up only by a chip that verified. Each chip's line is in the log, checked,
// before the next chip is asked for.
ProductionSummary RunProduction(const ProductionSetup& setup, std::vector<std::uint8_t> image,
                                const ChipProgrammer& programChip);

// done when every chip verified, chips_failed or no_chips otherwise, or what stopped the run
// when that was a fault or an interrupt.
CommandOutcome RunOutcome(const ProductionSummary& summary);

void PrintSummary(std::ostream& out, const ProductionSummary& summary);
nlohmann::ordered_json SummaryJson(const ProductionSummary& summary);

}  // namespace zelkor::cli

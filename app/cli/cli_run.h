// What a zelkor-cli command runs with: the command line's request, the operator feedback, the
// board's link, the timing, the file calls and a production run's operator input.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "app/cli/cli_feedback.h"
#include "app/cli/cli_options.h"
#include "app/cli/operator_lines.h"
#include "app/cli/production_run.h"
#include "app/cli/words.h"
#include "image_files/file_calls.h"
#include "line_protocol/board_link.h"
#include "timing/timing_services.h"

namespace zelkor::cli {

struct CliRun {
  const CliRequest& request;
  CliFeedback& feedback;
  BoardLink& board;
  TimingServices& timing;
  // What the command's image files are loaded and saved through.
  FileCalls& files;
  // A board on the parallel port: measure the delay unit and raise the priority while it is
  // driven, as the window does. The simulated board counts its time in delay units itself,
  // so it needs neither and runs as fast as the machine allows.
  bool realBoard;
  // A production run: the operator's lines, where to ask for them when they come from a
  // terminal, and each chip shown as it is done.
  OperatorLines* operatorLines = nullptr;
  std::ostream* prompts = nullptr;
  ChipShow showChip = {};
  // The simulated board puts a new chip into the socket for each chip of a production run;
  // empty on the parallel port, where the operator does.
  std::function<void(int chipNumber)> insertChip = {};
  // The kernel's device the port at a base is driven through (/dev/parport0); empty, or
  // nothing, where no device stands between the program and the port.
  std::function<std::optional<std::string>(std::uint16_t base)> portDevice = {};
  // What the operator is asked in, such as the production run's prompt.
  Words words = Words::English();
  // The name the program's own lines on standard error begin with.
  std::string program = "zelkor-cli";
};

}  // namespace zelkor::cli

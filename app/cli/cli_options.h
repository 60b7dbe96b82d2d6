// zelkor-cli's command line: one command on one chip, the write's choices, the image format,
// and the simulated board's options for a session without a board.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli/words.h"
#include "image/serial_number.h"
#include "image_files/image_formats.h"
#include "image_files/image_placement.h"
#include "line_protocol/chip_geometry.h"
#include "operations/write_verify.h"
#include "port_access/port_choice.h"
#include "sim/sim_options.h"

namespace zelkor::cli {

enum class Command { Detect, Blank, Read, Write, Verify, Checksum, Diag };

struct CliRequest {
  Command command = Command::Detect;
  std::string file;  // read, write, verify; checksum of a file
  std::optional<Chip> chip;
  WriteAlgorithm algorithm = WriteAlgorithm::Rapid;
  bool force = false;
  // write: over a chip holding a complete earlier write, program only the bytes that differ
  bool patch = false;
  std::optional<ImageFormat> format;  // by the file's extension when not given
  ImagePlacement placement;           // write, verify and the checksum of a file
  bool json = false;                  // one JSON object on standard output at the end
  int passes = 1;                     // read: how often, to find unstable bits
  bool repeat = false;                // write: a production run, chip after chip
  std::string logPath;                // write --repeat: a JSON line per chip appended here
  std::optional<SerialField> serial;  // write: a serial number in each chip
  // The one port to search, as --port named it, and the user's text for it; none: every port.
  std::optional<PortChoice> port;
  std::string portGiven;
  bool sim = false;
  sim::SimOptions simBoard;  // with --sim; the socket holds a chip of the --chip type
};

struct ParsedCommandLine {
  std::optional<CliRequest> request;
  int exitCode = 0;  // when there is no request: 0 after --help or --version, else bad usage
  // What a refused command line names all the same, where it names them: its command, and a
  // chip that --chip names as one of the chips.
  std::optional<Command> namedCommand = {};
  std::optional<Chip> namedChip = {};
  // Why the command line was refused, without the program's name in front; empty otherwise.
  std::string refusal = {};
};

// args excludes the program name; help goes to out, usage errors to err, both in the words
// given.
ParsedCommandLine ParseCommandLine(const std::string& program, const std::vector<std::string>& args,
                                   std::ostream& out, std::ostream& err, const Words& words);

// Whether the command line asks for the JSON object, also one that ParseCommandLine refuses.
bool AsksForJson(const std::vector<std::string>& args);

}  // namespace zelkor::cli

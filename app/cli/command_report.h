// What a zelkor-cli command did, as values: what the text on the terminal and the JSON object
// are both written from, each by its own renderer, once the command has ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/cli/cli_message.h"
#include "app/cli/cli_options.h"
#include "app/cli/command_outcome.h"
#include "app/cli/diagnostics_findings.h"
#include "app/cli/run_summary.h"
#include "image/mismatch_bits.h"
#include "image/unstable_bits.h"
#include "line_protocol/board_link.h"
#include "operations/write_verify.h"
#include "timing/pulse_audit.h"

namespace zelkor::cli {

struct ChipChecksums {
  std::uint32_t crc32 = 0;
  std::uint16_t sum = 0;
};

struct PulsesGiven {
  int normal = 0;
  int rapidPhase1 = 0;
  int rapidPhase2 = 0;
};

// The byte a RAPID write gave up on, by chip address.
struct GivenUp {
  std::uint32_t address;
  std::uint8_t expected;
  std::uint8_t read;
  int pulses;
};

// A byte that --force found holding a 0 where the image has a 1, by chip address.
struct ErasureNeeded {
  std::uint32_t address;
  std::uint8_t read;
  std::uint8_t image;
};

// A byte RAPID's phase 2 wrote only after more added pulses than a sound cell needs, by chip
// address.
struct Marginal {
  std::uint32_t address;
  int pulses;
};

// Where the board answered: the port's base and the kernel's device for it, if any.
struct BoardPort {
  std::uint16_t base = 0;
  std::optional<std::string> device;  // "/dev/parport0"
};

struct CommandReport {
  std::optional<Command> command;           // nothing: the run before or after any command
  std::optional<std::string> chip;          // "27C512"
  std::optional<Chip> chipType;             // the same chip, for its size
  std::optional<WriteAlgorithm> algorithm;  // write
  std::optional<std::string> file;
  // Its name and the exit code are made from it only where the report is written.
  CommandOutcome outcome = CommandOutcome::Done;
  std::chrono::duration<double> duration{0};
  // Why the command ended, where a message says it: a refusal, the fault or interrupt that
  // stopped it, an output that was lost. The renderers decide from it and told what to say.
  std::optional<CliMessage> reason;
  // What the operations told the operator on the terminal during the command, in order; a
  // production run's chips have theirs in the run's report.
  std::vector<CliMessage> told;
  std::optional<int> bytesNotErased;           // read, verify, checksum of the chip: bytes not FF
  std::optional<std::uint32_t> firstNonBlank;  // chip address
  std::optional<std::uint8_t> firstNonBlankValue;
  std::optional<PulsesGiven> pulses;                    // write
  std::optional<PulseFigures> pulseWidths;              // write, where a clock measured the pulses
  std::optional<std::vector<ChipMismatch>> mismatches;  // verify, write: every one
  std::optional<std::vector<ErasureNeeded>> needErasure;  // write --force that was refused
  std::optional<std::vector<UnstableByte>> unstable;      // read --passes
  std::optional<ChipChecksums> checksums;
  std::optional<GivenUp> givenUp;  // write, when RAPID gave up on a byte
  // write with RAPID: the bytes phase 2 wrote only after more than kMarginalAbovePulses added
  // pulses, in address order
  std::optional<std::vector<Marginal>> marginal;
  std::optional<int> patched;            // write --patch: the bytes that differed from the image
  std::optional<ProductionSummary> run;  // write --repeat
  std::optional<BoardPort> board;        // detect: where the board answered
  std::optional<DiagnosticsFindings> diagnostics;  // diag: what each check came to
  // The ports the command's last board search tried, in its order; none where it made none.
  std::vector<SearchedPort> searched;
  // What the run found of the runs before it and could not keep of its own, each said on the
  // terminal as it happened.
  std::vector<CliMessage> runRecords;
};

ChipChecksums ChecksumsOf(std::span<const std::uint8_t> bytes);

}  // namespace zelkor::cli

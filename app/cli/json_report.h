// What a zelkor-cli command did, as the one JSON object --json prints on standard output when
// the command ends, also when it fails. Every field a script may want is there under the same
// name for every command; what a command did not reach is null.
#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/cli/command_outcome.h"
#include "image/mismatch_bits.h"
#include "image/unstable_bits.h"
#include "link/pulse_audit.h"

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

// Where the board answered: the port's base and the kernel's device for it, if any.
struct BoardPort {
  std::uint16_t base = 0;
  std::optional<std::string> device;  // "/dev/parport0"
};

struct CommandReport {
  std::string command;                   // "write"
  std::optional<std::string> chip;       // "27C512"
  std::optional<std::string> algorithm;  // "rapid", for write
  std::optional<std::string> file;
  // Its name and the exit code are made from it only where the object is written.
  CommandOutcome outcome = CommandOutcome::Done;
  std::chrono::duration<double> duration{0};
  std::optional<std::string> message;          // why it failed, in one line, where it did
  std::optional<int> bytesNotErased;           // read, verify, checksum of the chip: bytes not FF
  std::optional<std::uint32_t> firstNonBlank;  // chip address
  std::optional<std::uint8_t> firstNonBlankValue;
  std::optional<PulsesGiven> pulses;                    // write
  std::optional<PulseFigures> pulseWidths;              // write, where a clock measured the pulses
  std::optional<std::vector<ChipMismatch>> mismatches;  // verify, write: every one
  std::optional<std::vector<std::uint32_t>> needErasure;  // write --force that was refused
  std::optional<std::vector<UnstableByte>> unstable;      // read --passes
  std::optional<ChipChecksums> checksums;
  std::optional<GivenUp> givenUp;             // write, when RAPID gave up on a byte
  std::optional<nlohmann::ordered_json> run;  // write --repeat: the run's summary
  std::optional<BoardPort> board;             // detect: where the board answered
};

ChipChecksums ChecksumsOf(std::span<const std::uint8_t> bytes);

// The object, with at most kMismatchesListed mismatches, addresses and unstable bytes each.
nlohmann::ordered_json ToJson(const CommandReport& report);

}  // namespace zelkor::cli

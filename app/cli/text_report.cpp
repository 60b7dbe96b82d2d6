#include "app/cli/text_report.h"

#include <algorithm>

#include "app/cli/chip_report.h"
#include "app/cli/outcome_names.h"
#include "app/shared/pulse_report.h"

namespace zelkor::cli {

namespace {

void BoardLine(std::ostream& out, const BoardPort& board) {
  out << "board found at " << Hex(board.base, 3);
  if (board.device) out << " through " << *board.device;
  out << '\n';
}

void BlankVerdict(std::ostream& out, const CommandReport& r) {
  const std::string chip = r.chip.value_or("chip");
  if (r.outcome == CommandOutcome::Done) {
    out << "the " << chip << " is blank\n";
  } else if (r.outcome == CommandOutcome::NotBlank && r.firstNonBlank) {
    out << "the " << chip << " is not blank: the byte at " << Hex(*r.firstNonBlank, 4) << " reads "
        << Hex(r.firstNonBlankValue.value_or(0), 2) << '\n';
  }
}

// Where the clock measured a write's pulses: one line with the results when all were inside
// their window, a warning otherwise.
void PulseLine(const PulseFigures& pulses, const TextStreams& s) {
  if (pulses.AllInside()) {
    s.results << PulseSummary(pulses) << '\n';
  } else {
    s.faults << s.program << ": " << StretchedPulseWarning(pulses) << '\n';
  }
}

void GivenUpLine(const GivenUp& g, const TextStreams& s) {
  s.faults << s.program << ": RAPID gave up on the byte at " << Hex(g.address, 4) << ": expected "
           << Hex(g.expected, 2) << ", " << GivenUpLastCheck(g) << " (then not programmed "
           << Hex(UnprogrammedBits(g.expected, g.read), 2) << ", not erased "
           << Hex(NotErasedBits(g.expected, g.read), 2) << "); " << s.program
           << " verify with the same image tells whether the chip took it\n";
}

void ErasureLines(std::ostream& out, const std::vector<ErasureNeeded>& need) {
  const std::size_t listed = std::min(need.size(), kMismatchesListed);
  for (std::size_t i = 0; i < listed; ++i) {
    const ErasureNeeded& n = need[i];
    out << "  " << Hex(n.address, 4) << ": reads " << Hex(n.read, 2) << ", image "
        << Hex(n.image, 2) << ", not erased " << Hex(NotErasedBits(n.image, n.read), 2) << '\n';
  }
}

// Why the command failed, where it says so.
void FaultLines(const CommandReport& r, const TextStreams& s) {
  if (r.givenUp) {
    GivenUpLine(*r.givenUp, s);
  } else if (r.message && !r.messageTold) {
    s.faults << s.program << ": " << MessageLine(*r.message, s.words) << '\n';
  }
  if (r.needErasure) ErasureLines(s.faults, *r.needErasure);
}

void UnstableLines(std::ostream& out, const std::vector<UnstableByte>& unstable) {
  out << unstable.size()
      << (unstable.size() == 1 ? " byte read differently" : " bytes read differently")
      << " between the passes:\n";
  for (const UnstableByte& u : unstable) {
    out << "  " << Hex(u.address, 4) << ": unstable bits " << Hex(u.bits, 2) << ", read";
    for (const std::uint8_t value : u.values) out << ' ' << Hex(value, 2);
    out << '\n';
  }
}

// A failed chip used no serial number: the next chip gets the same, so its line names it
// only as not used.
std::string ChipLine(const ChipDone& chip, const Words& words) {
  const CommandReport& report = chip.report;
  std::string line = "chip " + std::to_string(chip.number);
  if (report.outcome == CommandOutcome::Done) {
    if (chip.serial) line += ", serial " + std::to_string(*chip.serial);
    line += ": verified";
    if (report.checksums) line += ", CRC-32 " + Hex(report.checksums->crc32, 8);
  } else {
    line += ": failed, " + std::string(OutcomeName(report.outcome));
    if (report.mismatches)
      line += ", " + std::to_string(report.mismatches->size()) + " bytes differ";
    if (report.message) line += " (" + MessageLine(*report.message, words) + ")";
    if (chip.serial) {
      line += "; no serial used (" + std::to_string(*chip.serial) + " goes to the next chip)";
    }
  }
  return line;
}

}  // namespace

// Each part in the order the command met it: standard error carries both streams with --json.
void WriteText(const CommandReport& r, const TextStreams& s) {
  if (r.board) BoardLine(s.results, *r.board);
  if (r.command == Command::Blank) BlankVerdict(s.results, r);
  if (r.pulseWidths) PulseLine(*r.pulseWidths, s);
  if (r.checksums) PrintChecksums(s.results, *r.checksums);
  FaultLines(r, s);
  if (r.mismatches && !r.mismatches->empty()) {
    PrintMismatches(s.results, *r.mismatches, {r.algorithm});
  }
  if (r.unstable && !r.unstable->empty()) UnstableLines(s.results, *r.unstable);
  if (r.command == Command::Diag && r.outcome == CommandOutcome::Done) {
    s.results << "diagnostics done\n";
  }
  if (r.run) PrintSummary(s.results, *r.run);
}

bool WriteChipText(const ChipDone& chip, const TextStreams& streams) {
  WriteText(chip.report, streams);
  streams.results << ChipLine(chip, streams.words) << std::endl;
  return static_cast<bool>(streams.results);
}

void PrintSummary(std::ostream& out, const ProductionSummary& summary) {
  out << "chips: " << summary.chips << ", verified: " << summary.verified
      << ", failed: " << summary.chips - summary.verified;
  if (!summary.serialsGiven.empty()) {
    out << ", serials given: " << summary.serialsGiven.front();
    if (summary.serialsGiven.size() > 1) out << ".." << summary.serialsGiven.back();
  }
  switch (summary.stoppedBy) {
    case RunEnd::Quit:
    case RunEnd::EndOfInput:
      break;
    case RunEnd::SerialsUsedUp:
      out << "; stopped: serial numbers used up";
      break;
    default:
      out << "; stopped: " << RunEndName(summary.stoppedBy);
  }
  if (summary.chips == 0) out << "; no chip was programmed";
  out << '\n';
}

}  // namespace zelkor::cli

#include "app/cli/text_report.h"

#include <algorithm>

#include "app/cli/chip_report.h"
#include "app/cli/outcome_names.h"
#include "app/cli/verdict_line.h"
#include "app/shared/pulse_report.h"

namespace zelkor::cli {

namespace {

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
           << Hex(g.expected, 2) << ", " << GivenUpLastCheck(g, Words::English())
           << " (then not programmed " << Hex(UnprogrammedBits(g.expected, g.read), 2)
           << ", not erased " << Hex(NotErasedBits(g.expected, g.read), 2) << "); " << s.program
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

// The details of why the command failed; the verdict line says why in one line.
void FaultLines(const CommandReport& r, const TextStreams& s) {
  if (r.givenUp) GivenUpLine(*r.givenUp, s);
  if (r.message && !r.messageTold && !VerdictSaysTheMessage(r)) {
    s.faults << s.program << ": " << *r.message << '\n';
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
std::string ChipLine(const ChipDone& chip) {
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
    if (report.message) line += " (" + *report.message + ")";
    if (chip.serial) {
      line += "; no serial used (" + std::to_string(*chip.serial) + " goes to the next chip)";
    }
  }
  return line;
}

}  // namespace

// Each part in the order the command met it: standard error carries both streams with --json.
void WriteText(const CommandReport& r, const TextStreams& s) {
  if (r.pulseWidths) PulseLine(*r.pulseWidths, s);
  if (r.checksums) PrintChecksums(s.results, *r.checksums, Words::English());
  FaultLines(r, s);
  if (r.mismatches && !r.mismatches->empty()) {
    PrintMismatches(s.results, *r.mismatches, Words::English(), {r.algorithm});
  }
  if (r.unstable && !r.unstable->empty()) UnstableLines(s.results, *r.unstable);
}

void WriteVerdict(const CommandReport& report, const TextStreams& streams) {
  streams.faults << VerdictLine(report, streams.program, Words::English()) << std::endl;
}

bool WriteChipText(const ChipDone& chip, const TextStreams& streams) {
  WriteText(chip.report, streams);
  streams.results << ChipLine(chip) << std::endl;
  return static_cast<bool>(streams.results);
}

}  // namespace zelkor::cli

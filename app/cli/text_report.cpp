#include "app/cli/text_report.h"

#include <algorithm>

#include "app/cli/chip_report.h"
#include "app/cli/command_outcome.h"
#include "app/cli/ports_searched.h"
#include "app/cli/verdict_line.h"
#include "app/cli/write_details.h"
#include "app/shared/pulse_report.h"

namespace zelkor::cli {

namespace {

// Where the clock measured a write's pulses: one line with the results when all were inside
// their window, a warning otherwise.
void PulseLine(const PulseFigures& pulses, const TextStreams& s) {
  if (pulses.AllInside()) {
    s.results << PulseSummary(pulses, s.words) << '\n';
  } else {
    s.faults << s.program << ": " << StretchedPulseWarning(pulses, s.words) << '\n';
  }
}

// The byte RAPID gave up on, then what the stop left unchecked and how to see it.
void GivenUpLines(const CommandReport& r, const TextStreams& s) {
  if (r.reason) s.faults << s.program << ": " << CliText(*r.reason, s.words) << '\n';
  s.faults << s.program << ": "
           << s.words.Format(
                  "the write stopped there: the bytes after it in the counter's order had one "
                  "pulse and no check; {program} verify with the same image names every byte "
                  "that differs",
                  fmt::arg("program", s.program))
           << '\n';
}

void ErasureLines(std::ostream& out, const std::vector<ErasureNeeded>& need, const Words& words) {
  const std::size_t listed = std::min(need.size(), kMismatchesListed);
  for (std::size_t i = 0; i < listed; ++i) {
    const ErasureNeeded& n = need[i];
    out << "  "
        << words.Format("{address}: reads {read}, image {image}, not erased {not_erased}",
                        fmt::arg("address", Hex(n.address, 4)), fmt::arg("read", Hex(n.read, 2)),
                        fmt::arg("image", Hex(n.image, 2)),
                        fmt::arg("not_erased", Hex(NotErasedBits(n.image, n.read), 2)))
        << '\n';
  }
}

// The details of why the command failed; the verdict line says why in one line. A production
// run's verdict is its summary: its own failure is said here, a chip's reason in the chip's
// line. A refusal for erasure says why above its list of bytes.
void FaultLines(const CommandReport& r, const TextStreams& s) {
  if (r.givenUp) GivenUpLines(r, s);
  const auto reasonLine = [&s](const CliMessage& why) {
    s.faults << s.program << ": " << CliText(why, s.words) << '\n';
  };
  if (r.run && r.run->failure) reasonLine(*r.run->failure);
  if (!r.run && r.needErasure && r.reason && !ReasonTold(r)) reasonLine(*r.reason);
  if (r.needErasure) ErasureLines(s.faults, *r.needErasure, s.words);
}

void UnstableLines(std::ostream& out, const std::vector<UnstableByte>& unstable,
                   const Words& words) {
  out << words.FormatPlural("{count} byte read differently between the passes:",
                            "{count} bytes read differently between the passes:", unstable.size(),
                            fmt::arg("count", unstable.size()))
      << '\n';
  for (const UnstableByte& u : unstable) {
    std::string values;
    for (const std::uint8_t value : u.values) values += ' ' + Hex(value, 2);
    out << "  "
        << words.Format("{address}: unstable bits {bits}, read{values}",
                        fmt::arg("address", Hex(u.address, 4)), fmt::arg("bits", Hex(u.bits, 2)),
                        fmt::arg("values", values))
        << '\n';
  }
}

// A failed chip used no serial number: the next chip gets the same, so its line names it
// only as not used.
std::string ChipLine(const ChipDone& chip, const Words& words) {
  const CommandReport& report = chip.report;
  const auto number = fmt::arg("number", chip.number);
  if (report.outcome == CommandOutcome::Done) {
    const std::string crc = report.checksums ? Hex(report.checksums->crc32, 8) : "?";
    if (chip.serial) {
      return words.Format("chip {number}, serial {serial}: verified, CRC-32 {crc}", number,
                          fmt::arg("serial", *chip.serial), fmt::arg("crc", crc)) +
             OverlongPulseNote(report, words) + MarginalNote(report, words);
    }
    return words.Format("chip {number}: verified, CRC-32 {crc}", number, fmt::arg("crc", crc)) +
           OverlongPulseNote(report, words) + MarginalNote(report, words);
  }
  std::string line = words.Format("chip {number}: failed, {outcome}", number,
                                  fmt::arg("outcome", words.Text(OutcomeSaid(report.outcome))));
  if (report.mismatches) {
    line +=
        words.FormatPlural(", {count} byte differs", ", {count} bytes differ",
                           report.mismatches->size(), fmt::arg("count", report.mismatches->size()));
  }
  if (report.reason) line += " (" + CliText(*report.reason, words) + ")";
  // Phase 1 reached every byte: the chip goes with the rejects, never back with the blank ones.
  if (report.givenUp) line += words.Text("; no longer blank");
  if (chip.serial) {
    line += words.Format("; no serial used ({serial} goes to the next chip)",
                         fmt::arg("serial", *chip.serial));
  }
  return line;
}

}  // namespace

// Each part in the order the command met it: standard error carries both streams with --json.
void WriteText(const CommandReport& r, const TextStreams& s) {
  if (r.command == Command::Detect) PortLines(s.results, r.searched, s.words);
  if (r.pulseWidths) PulseLine(*r.pulseWidths, s);
  if (r.checksums) PrintChecksums(s.results, *r.checksums, s.words);
  WriteDetailLines(s.results, r, s.words);
  FaultLines(r, s);
  if (r.mismatches && !r.mismatches->empty()) {
    PrintMismatches(s.results, *r.mismatches, s.words, {r.algorithm});
  }
  if (r.unstable && !r.unstable->empty()) UnstableLines(s.results, *r.unstable, s.words);
}

void WriteVerdict(const CommandReport& report, const TextStreams& streams) {
  streams.faults << VerdictLine(report, streams.program, streams.words) << std::endl;
}

bool WriteChipText(const ChipDone& chip, const TextStreams& streams) {
  WriteText(chip.report, streams);
  streams.results << ChipLine(chip, streams.words) << std::endl;
  return static_cast<bool>(streams.results);
}

}  // namespace zelkor::cli

/*
 * Builds the single verdict line that closes a command's text report. VerdictLine picks the case
 * in a fixed order: a production run's summary, then any diagnostics verdict, then by outcome a
 * per-command done line, not blank, needs erasure, differs or unstable, and otherwise Failed.
 * Failed in turn prefers a given-up byte, then a partly written chip, then a reason not yet told,
 * then the outcome's own verdict text. The helpers share ChipFields for their named fields and
 * Words for translation and plural choice. OverlongPulseNote and ReasonTold are also used by the
 * chip and fault lines of the text report.
 */
#include "app/cli/verdict_line.h"

#include <algorithm>

#include "app/cli/chip_report.h"
#include "app/cli/cli_message.h"
#include "app/cli/command_outcome.h"
#include "app/cli/diagnostics_verdict.h"
#include "app/cli/ports_searched.h"
#include "app/cli/write_details.h"
#include "app/shared/pulse_report.h"

namespace zelkor::cli {

namespace {

// Without a chip name in the report the line says "the chip" in the user's language.
std::string ChipName(const CommandReport& r, const Words& words) {
  return r.chip ? *r.chip : words.Text("the chip");
}

// An unknown chip type counts as 0 bytes, which is then the count the plural form is chosen by.
std::uint32_t ChipBytes(const CommandReport& r) {
  return r.chipType ? ChipSize(*r.chipType) : 0;
}

// "?" stands in the line when no checksums were taken, as in a production chip's line.
std::string Crc(const CommandReport& r) {
  return r.checksums ? Hex(r.checksums->crc32, 8) : std::string("?");
}

// Seconds with one decimal, the same in every locale.
std::string Seconds(const CommandReport& r) {
  // No L specifier, so fmt ignores the locale: a count of 12.34 becomes "12.3" with a point
  // everywhere.
  return fmt::format("{:.1f}", r.duration.count());
}

// The lists need not be sorted, so the whole list is scanned: addresses 0120 and 0010 give 0010;
// an empty list gives 0.
template <typename T>
std::uint32_t LowestAddress(const std::vector<T>& found) {
  const auto lowest = std::min_element(
      found.begin(), found.end(), [](const T& a, const T& b) { return a.address < b.address; });
  return lowest == found.end() ? 0 : lowest->address;
}

// The port is the board's base in three hex digits; the device is named only when the report has
// one.
std::string BoardFound(const BoardPort& board, const Words& words) {
  if (board.device) {
    return words.Format("board found at {port} through {device}",
                        fmt::arg("port", Hex(board.base, 3)), fmt::arg("device", *board.device));
  }
  return words.Format("board found at {port}", fmt::arg("port", Hex(board.base, 3)));
}

std::string ChecksumDone(const CommandReport& r, const Words& words) {
  // A checksum of a file names the file; otherwise the chip is named.
  const std::string what = r.file ? words.Name(*r.file) : ChipName(r, words);
  return words.Format("{what}: CRC-32 {crc}, sum {sum}", fmt::arg("what", what),
                      fmt::arg("crc", Crc(r)),
                      fmt::arg("sum", Hex(r.checksums ? r.checksums->sum : 0, 4)));
}

// The fields of a chip's line: fmt's named fields hold references, so the values live here.
struct ChipFields {
  std::string chip, file, crc, seconds;
  std::uint32_t bytes;
};

ChipFields FieldsOf(const CommandReport& r, const Words& words) {
  return {ChipName(r, words), words.Name(r.file.value_or("")), Crc(r), Seconds(r), ChipBytes(r)};
}

std::string Done(const CommandReport& r, const Words& words) {
  const ChipFields f = FieldsOf(r, words);
  // A report with no command is treated as detect.
  switch (r.command.value_or(Command::Detect)) {
    case Command::Detect:
      return r.board ? BoardFound(*r.board, words) : words.Text("board found");
    case Command::Blank:
      // FormatPlural picks the form by the byte count, so a chip of 32768 bytes takes the plural
      // line.
      return words.FormatPlural("blank: {chip}, {bytes} byte FF", "blank: {chip}, {bytes} bytes FF",
                                f.bytes, fmt::arg("chip", f.chip), fmt::arg("bytes", f.bytes));
    case Command::Read:
      return words.FormatPlural("{chip} read into {file}: {bytes} byte, CRC-32 {crc}",
                                "{chip} read into {file}: {bytes} bytes, CRC-32 {crc}", f.bytes,
                                fmt::arg("chip", f.chip), fmt::arg("file", f.file),
                                fmt::arg("bytes", f.bytes), fmt::arg("crc", f.crc));
    // A write's line may gain an overlong pulse note and a marginal note; either is empty when it
    // does not apply.
    case Command::Write:
      return words.FormatPlural(
                 "{chip} written and verified: {bytes} byte, CRC-32 {crc}, {seconds} s",
                 "{chip} written and verified: {bytes} bytes, CRC-32 {crc}, {seconds} s", f.bytes,
                 fmt::arg("chip", f.chip), fmt::arg("bytes", f.bytes), fmt::arg("crc", f.crc),
                 fmt::arg("seconds", f.seconds)) +
             OverlongPulseNote(r, words) + MarginalNote(r, words);
    case Command::Verify:
      return words.FormatPlural("{chip} matches {file}: {bytes} byte, CRC-32 {crc}",
                                "{chip} matches {file}: {bytes} bytes, CRC-32 {crc}", f.bytes,
                                fmt::arg("chip", f.chip), fmt::arg("file", f.file),
                                fmt::arg("bytes", f.bytes), fmt::arg("crc", f.crc));
    case Command::Checksum:
      return ChecksumDone(r, words);
    case Command::Diag:
      return words.Text("diagnostics done");
  }
  // Reached only for a command value outside the listed enumerators, giving an empty line.
  return {};
}

// The lowest address not FF where the whole chip's read found one; a byte that read other
// than FF once and FF the next time has unstable bits, and the chip is no blank one to write.
std::string NotBlank(const CommandReport& r, const Words& words) {
  const bool unstable = r.unstable && !r.unstable->empty();
  // The blank check found a byte other than FF, yet the whole chip's read found none, so only
  // unstable bits can explain it.
  if (!r.firstNonBlank) {
    return words.Text(
        "not blank, though the whole chip read FF after the blank check: unstable bits, which "
        "read --passes 5 shows");
  }
  std::string line = words.Format("not blank: first byte not FF at {address} ({value})",
                                  fmt::arg("address", Hex(*r.firstNonBlank, 4)),
                                  fmt::arg("value", Hex(r.firstNonBlankValue.value_or(0), 2)));
  if (unstable) line += words.Text("; and unstable bits, which read --passes 5 shows");
  return line;
}

std::string Differs(const CommandReport& r, const Words& words) {
  const ChipFields f = FieldsOf(r, words);
  // VerdictLine calls this only with a non-empty mismatch list, so the dereference and the lowest
  // address are both real.
  const std::size_t count = r.mismatches->size();
  const std::string first = Hex(LowestAddress(*r.mismatches), 4);
  // A write reports its own verify step; any other command compares the chip with the named file.
  if (r.command == Command::Write) {
    return words.FormatPlural(
        "{chip} written, but {count} byte did not verify, first at {address}",
        "{chip} written, but {count} bytes did not verify, first at {address}", count,
        fmt::arg("chip", f.chip), fmt::arg("count", count), fmt::arg("address", first));
  }
  return words.FormatPlural("{chip} differs from {file} in {count} byte, first at {address}",
                            "{chip} differs from {file} in {count} bytes, first at {address}",
                            count, fmt::arg("chip", f.chip), fmt::arg("file", f.file),
                            fmt::arg("count", count), fmt::arg("address", first));
}

std::string Unstable(const CommandReport& r, const Words& words) {
  // Reached only with a non-empty unstable list, as checked in VerdictLine.
  const std::vector<UnstableByte>& unstable = *r.unstable;
  return words.FormatPlural("{count} byte read differently between the passes, first at {address}",
                            "{count} bytes read differently between the passes, first at {address}",
                            unstable.size(), fmt::arg("count", unstable.size()),
                            fmt::arg("address", Hex(LowestAddress(unstable), 4)));
}

// A write refused for bits that only ultraviolet light sets back to 1: its message heads the
// list of bytes, and this sums it up.
std::string NeedsErasure(const CommandReport& r, const std::string& program, const Words& words) {
  // Unlike a done line, this line starts with the program's name, as a refusal does.
  return program + ": " +
         words.FormatPlural("not written: {count} address needs erasure, first at {address}",
                            "not written: {count} addresses need erasure, first at {address}",
                            r.needErasure->size(), fmt::arg("count", r.needErasure->size()),
                            fmt::arg("address", Hex(LowestAddress(*r.needErasure), 4)));
}

// What to do next, where the terminal has told what happened already.
std::string OutcomeWords(const CommandReport& r, const Words& words) {
  // A row's verdict is a format string that may use {ports}; rows without one fall back to the
  // generic failed line.
  if (const char* verdict = RowOf(r.outcome).verdict) {
    return words.Format(verdict, fmt::arg("ports", PortsSearchedWords(r.searched, words)));
  }
  return words.Format("failed ({outcome})",
                      fmt::arg("outcome", words.Text(OutcomeSaid(r.outcome))));
}

// A single write a signal stopped after its first pulse.
bool PartlyWritten(const CommandReport& r) {
  if (r.outcome != CommandOutcome::Interrupted || !r.pulses) return false;
  // Any pulse of any kind means the chip was touched; a stop before the first pulse leaves it
  // unwritten and takes the later cases.
  return r.pulses->normal + r.pulses->rapidPhase1 + r.pulses->rapidPhase2 > 0;
}

// A run that did not do its work: its reason, as the program's line, said once.
std::string Failed(const CommandReport& r, const std::string& program, const Words& words) {
  std::string why;
  // A given-up byte comes first: that chip is no longer blank, whatever else the report holds.
  if (r.givenUp) {
    const std::string chip = ChipName(r, words);
    why = words.Format(
        "{chip} failed: programmed except the byte at {address}, so no longer blank; write it "
        "again with --force --algorithm normal, and replace it if that byte stays wrong",
        fmt::arg("chip", chip), fmt::arg("address", Hex(r.givenUp->address, 4)));
  } else if (PartlyWritten(r)) {
    why = words.Format(
        "interrupted while programming; the board is left in its safe state, and the {chip} "
        "is partly written: write --force with the same image writes it whole",
        fmt::arg("chip", ChipName(r, words)));
  } else if (r.reason && !ReasonTold(r)) {
    why = CliText(*r.reason, words);
  } else {
    why = OutcomeWords(r, words);
  }
  return program + ": " + why;
}

}  // namespace

std::string OverlongPulseNote(const CommandReport& r, const Words& words) {
  // Empty when no pulse widths were measured or none was overlong, so callers can always append
  // it.
  if (!r.pulseWidths || r.pulseWidths->overlong == 0) return {};
  return words.Format("; but {overlong}: the chip may not keep its data",
                      fmt::arg("overlong", OverlongPulses(*r.pulseWidths, words)));
}

bool ReasonTold(const CommandReport& r) {
  // Only the last message told is compared, so the same reason told earlier still counts as
  // untold.
  return r.reason && !r.told.empty() && r.told.back() == *r.reason;
}

std::string VerdictLine(const CommandReport& r, const std::string& program, const Words& words) {
  // A production run's summary takes precedence over every other case.
  if (r.run) return SummaryLine(*r.run, words);
  if (auto diagnostics = DiagnosticsVerdict(r, program, words)) return *diagnostics;
  const CommandOutcome outcome = r.outcome;
  if (outcome == CommandOutcome::Done) return Done(r, words);
  // Only the blank command gets the not-blank line; another command with that outcome falls
  // through to Failed.
  if (outcome == CommandOutcome::NotBlank && r.command == Command::Blank) return NotBlank(r, words);
  if (outcome == CommandOutcome::Refused && r.needErasure && !r.needErasure->empty()) {
    return NeedsErasure(r, program, words);
  }
  if (outcome == CommandOutcome::Mismatches && r.mismatches && !r.mismatches->empty()) {
    return Differs(r, words);
  }
  if (outcome == CommandOutcome::Unstable && r.unstable && !r.unstable->empty()) {
    return Unstable(r, words);
  }
  return Failed(r, program, words);
}

std::string SummaryLine(const ProductionSummary& summary, const Words& words) {
  std::string line = words.Format(
      "chips: {chips}, verified: {verified}, failed: {failed}", fmt::arg("chips", summary.chips),
      fmt::arg("verified", summary.verified), fmt::arg("failed", summary.chips - summary.verified));
  if (!summary.serialsGiven.empty()) {
    // Only the first and last serial numbers are shown: 100, 101 and 102 read "100..102", and a
    // single serial reads "100".
    std::string serials = std::to_string(summary.serialsGiven.front());
    if (summary.serialsGiven.size() > 1) {
      serials += ".." + std::to_string(summary.serialsGiven.back());
    }
    line += words.Format(", serials given: {serials}", fmt::arg("serials", serials));
  }
  // A stopping outcome is named; of the plain ends, only used-up serials adds words, while quit
  // and end of input add nothing.
  if (const auto* outcome = std::get_if<CommandOutcome>(&summary.stoppedBy)) {
    line += words.Format("; stopped: {why}", fmt::arg("why", words.Text(OutcomeSaid(*outcome))));
  } else if (std::get<RunEnd>(summary.stoppedBy) == RunEnd::SerialsUsedUp) {
    line += words.Text("; stopped: serial numbers used up");
  }
  // A run that programmed no chip says so, even when it stopped for an outcome.
  if (summary.chips == 0) line += words.Text("; no chip was programmed");
  return line;
}

}  // namespace zelkor::cli

#include "app/cli/write_command.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "app/cli/chip_report.h"
#include "app/cli/chip_session.h"
#include "app/cli/command_support.h"
#include "app/cli/production_run.h"
#include "app/cli/run_log.h"
#include "image/mismatch_bits.h"
#include "operations/write_verify.h"

namespace zelkor::cli {

namespace {

// --force or --patch on a chip that holds data: programming only clears bits, so an image that
// needs a 0 back at 1 anywhere cannot be written over it. False, with the refusal made, then.
bool ImageOnlyClearsBits(const CliRun& run, ChipSession& session,
                         std::span<const std::uint8_t> image, CommandReport& report) {
  const OperationResult read = session.ReadWholeChip();
  if (read.outcome != Outcome::Done) {
    Failed(run, report, read.outcome);
    return false;
  }
  const std::vector<std::uint32_t> need = AddressesNeedingErasure(image, session.ChipBytes());
  if (need.empty()) return true;
  std::vector<ErasureNeeded>& bytes = report.needErasure.emplace();
  for (const std::uint32_t a : need) bytes.push_back({a, session.ChipBytes()[a], image[a]});
  CliMessage message{CliMessageKind::NeedsErasure};
  message.chip = ChipName(session.ChipType());
  message.count = static_cast<long long>(need.size());
  Refuse(run, report, CommandOutcome::Refused, std::move(message));
  return false;
}

void ReportWritten(ChipSession& session, std::span<const std::uint8_t> image,
                   const OperationResult& result, CommandReport& report) {
  // The chip holds the image except where the verify pass read something else.
  std::vector<std::uint8_t> content(image.begin(), image.end());
  std::vector<ChipMismatch> mismatches;
  for (const ByteMismatch& m : result.mismatches) {
    mismatches.push_back({session.ChipAddress(m.bufferOffset), m.expected, m.read});
    content[mismatches.back().address] = m.read;
  }
  report.checksums = ChecksumsOf(content);
  report.mismatches = mismatches;
}

// The bytes RAPID's phase 2 wrote only after more pulses than a sound cell needs.
void ReportMarginal(ChipSession& session, const OperationResult& result, CommandReport& report) {
  std::vector<Marginal>& marginal = report.marginal.emplace();
  for (const MarginalByte& m : result.marginal) {
    marginal.push_back({session.ChipAddress(m.bufferOffset), m.pulses});
  }
  std::sort(marginal.begin(), marginal.end(),
            [](const Marginal& a, const Marginal& b) { return a.address < b.address; });
}

// The byte RAPID gave up on, and its short account for the report's message.
void ReportGivenUp(ChipSession& session, const GivenUpByte& byte, CommandReport& report) {
  const GivenUp& g = report.givenUp.emplace(
      GivenUp{session.ChipAddress(byte.bufferOffset), byte.expected, byte.read, byte.pulses});
  CliMessage message{CliMessageKind::RapidGaveUp};
  message.address = g.address;
  message.expected = g.expected;
  message.value = g.read;
  message.pulses = g.pulses;
  report.reason = std::move(message);
}

// A write its blank check refused: the chip holds data and --force was not given.
void ReportNotBlank(CommandReport& report) {
  CliMessage message{CliMessageKind::NotBlankWithoutForce};
  message.chip = report.chip;
  message.address = report.firstNonBlank;
  message.value = report.firstNonBlankValue;
  report.reason = std::move(message);
}

// The check of --force or --patch, the blank check, the programming and the verify pass on
// the chip in the socket. The board is searched for by the write's own blank check, as in the
// window; a board it does not find ends the write there. --force and --patch read the whole
// chip first, after a search of their own, and that read, complete and counted right, is the
// write's blank check: the chip is scanned once before the first pulse.
void WriteChipOnce(const CliRun& run, ChipSession& session, std::span<const std::uint8_t> image,
                   CommandReport& report) {
  const bool overwrite = run.request.force || run.request.patch;
  std::unique_ptr<ImageBytes> asRead;
  if (overwrite) {
    if (!ImageOnlyClearsBits(run, session, image, report)) return;
    asRead = std::make_unique<ImageBytes>(session.Buffer());
  }
  // A patch programs the bytes where the chip as read differs from the image.
  const int toPatch =
      run.request.patch ? static_cast<int>(CompareWithImage(image, session.ChipBytes()).size()) : 0;
  std::copy(image.begin(), image.end(), session.ChipBytes().begin());
  // --force and --patch overwrite a chip that answered with data, never a board that did not.
  WriteRequest request{session.Buffer(), run.request.algorithm,
                       overwrite ? OverwriteChoice::Always : OverwriteChoice::Never};
  request.chipAsRead = asRead.get();
  request.onlyChangedBytes = run.request.patch;
  const OperationResult result = WriteChip(session.Op(), request);
  run.feedback.Finish();
  report.pulses =
      PulsesGiven{result.pulses.normal, result.pulses.rapidPhase1, result.pulses.rapidPhase2};
  // Where a clock measured the pulses.
  if (result.pulseWidths && result.pulseWidths->count > 0) report.pulseWidths = result.pulseWidths;
  if (const auto& first = result.firstNonBlank) {
    report.firstNonBlank = session.ChipAddress(first->bufferOffset);
    report.firstNonBlankValue = first->value;
  }
  const bool rapid = run.request.algorithm == WriteAlgorithm::Rapid;
  switch (result.outcome) {
    case Outcome::Done:
    case Outcome::Mismatches:
      ReportWritten(session, image, result, report);
      if (rapid) ReportMarginal(session, result, report);
      if (run.request.patch) report.patched = toPatch;
      break;
    case Outcome::NotProgrammable:
      if (result.givenUp) ReportGivenUp(session, *result.givenUp, report);
      if (rapid) ReportMarginal(session, result, report);
      break;
    case Outcome::Refused:  // not blank, and --force not given
      ReportNotBlank(report);
      break;
    default:
      Failed(run, report, result.outcome);
      return;
  }
  SetOutcome(report, result.outcome);
}

void ProductionRunOf(const CliRun& run, ChipSession& session, std::vector<std::uint8_t> image,
                     CommandReport& report) {
  std::unique_ptr<RunLog> log;
  if (!run.request.logPath.empty()) {
    std::optional<CliMessage> error;
    log = RunLog::Open(run.request.logPath, error);
    if (!log) {
      Refuse(run, report, CommandOutcome::BadFile, std::move(*error));
      return;
    }
  }
  if (!run.operatorLines) {
    Refuse(run, report, CommandOutcome::BadUsage, CliMessage{CliMessageKind::RepeatNeedsInput});
    return;
  }
  ProductionSetup setup{*run.operatorLines, run.prompts, run.request.serial, run.showChip};
  setup.words = run.words;
  setup.heading = [&run](const std::string& line) { run.feedback.Heading(line); };
  if (log) setup.log = [&](const std::string& line) { return log->Append(line); };
  std::optional<CliMessage> lastChipSaid;
  // A stop waits for the chip being written, never for the operator's next one.
  session.LetStopsThrough();
  const ProductionSummary summary =
      RunProduction(setup, std::move(image), [&](std::span<const std::uint8_t> chipImage, int n) {
        if (run.insertChip) run.insertChip(n);
        const auto start = std::chrono::steady_clock::now();
        CommandReport chip = StartReport(run);
        session.HoldStops();
        WriteChipOnce(run, session, chipImage, chip);
        chip.duration = std::chrono::steady_clock::now() - start;
        session.LetStopsThrough();
        lastChipSaid = chip.reason;
        return chip;
      });
  report.run = summary;
  report.outcome = RunOutcome(summary);
  report.reason = summary.failure;
  // A fault of the board or an interrupt during a chip ends the run for the reason that chip's
  // line gave.
  if (!report.reason && EndsEveryChip(report.outcome)) report.reason = lastChipSaid;
}

// The serial number goes only where the image leaves the chip erased; false, with the refusal
// made, where it would overwrite data.
bool SerialHasRoom(const CliRun& run, std::span<const std::uint8_t> image,
                   const SerialField& serial, CommandReport& report) {
  const std::vector<std::uint32_t> data = SerialFieldOverData(image, serial);
  if (data.empty()) return true;
  CliMessage message{CliMessageKind::SerialOverData};
  for (const std::uint32_t a : data) message.bytes.push_back({a, image[a]});
  Refuse(run, report, CommandOutcome::BadUsage, std::move(message));
  return false;
}

}  // namespace

void Write(const CliRun& run, CommandReport& report) {
  const Chip chip = *run.request.chip;
  auto image = LoadFile(run, chip, report);
  if (!image) return;
  if (run.request.serial && !SerialFitsChip(*run.request.serial, ChipSize(chip))) {
    CliMessage message{CliMessageKind::SerialBeyondChip};
    message.chip = ChipName(chip);
    Refuse(run, report, CommandOutcome::BadUsage, std::move(message));
    return;
  }
  if (run.request.serial && !SerialHasRoom(run, *image, *run.request.serial, report)) return;
  ChipSession session(run, chip);
  if (run.request.repeat) {
    ProductionRunOf(run, session, std::move(*image), report);
  } else {
    if (run.request.serial) WriteSerial(*image, *run.request.serial, run.request.serial->start);
    WriteChipOnce(run, session, *image, report);
  }
}

}  // namespace zelkor::cli

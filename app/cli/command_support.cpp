#include "app/cli/command_support.h"

#include "app/cli/chip_report.h"
#include "image/image_formats.h"

namespace zelkor::cli {

namespace {

constexpr const char* kInterruptedText = "interrupted; the board is left in its safe state";

const char* CommandName(Command command) {
  switch (command) {
    case Command::Detect:
      return "detect";
    case Command::Blank:
      return "blank";
    case Command::Read:
      return "read";
    case Command::Write:
      return "write";
    case Command::Verify:
      return "verify";
    case Command::Checksum:
      return "checksum";
    case Command::Diag:
      return "diag";
  }
  return "unknown";
}

}  // namespace

ImageFormat FormatFor(const CliRequest& request) {
  return request.format.value_or(ImageFormatOfPath(request.file));
}

std::string UpperChipName(Chip chip) {
  return ChipName(chip);
}

CommandReport StartReport(const CliRun& run) {
  const CliRequest& request = run.request;
  CommandReport report;
  report.command = CommandName(request.command);
  if (request.chip) report.chip = UpperChipName(*request.chip);
  if (request.command == Command::Write) {
    report.algorithm = request.algorithm == WriteAlgorithm::Rapid ? "rapid" : "normal";
  }
  if (!request.file.empty()) report.file = request.file;
  SetOutcome(report, Outcome::Done);
  return report;
}

void SetOutcome(CommandReport& report, Outcome outcome) {
  report.outcome = CommandOutcomeOf(outcome);
}

void Refuse(const CliRun& run, CommandReport& report, CommandOutcome outcome,
            const std::string& message) {
  run.feedback.Finish();
  run.err << run.program << ": " << message << '\n';
  report.outcome = outcome;
  report.message = message;
}

std::optional<std::vector<std::uint8_t>> LoadFile(const CliRun& run, Chip chip,
                                                  CommandReport& report) {
  try {
    return LoadImage(run.files, run.request.file, FormatFor(run.request), ChipSize(chip),
                     run.request.placement);
  } catch (const BadImageFile& error) {
    Refuse(run, report, CommandOutcome::BadFile, error.what());
    return std::nullopt;
  }
}

void ReportChecksums(const CliRun& run, CommandReport& report,
                     std::span<const std::uint8_t> content) {
  report.checksums = ChecksumsOf(content);
  PrintChecksums(run.out, content);
}

CommandReport& Failed(const CliRun& run, CommandReport& report, Outcome outcome) {
  run.feedback.Finish();
  SetOutcome(report, outcome);
  if (outcome == Outcome::Interrupted) {
    run.err << run.program << ": " << kInterruptedText << '\n';
    report.message = kInterruptedText;
  }
  return report;
}

}  // namespace zelkor::cli

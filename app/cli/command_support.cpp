#include "app/cli/command_support.h"

#include "app/cli/operator_words.h"
#include "image_files/image_formats.h"

namespace zelkor::cli {

namespace {

constexpr const char* kInterruptedText = "interrupted; the board is left in its safe state";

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
  report.command = request.command;
  if (request.chip) {
    report.chip = UpperChipName(*request.chip);
    report.chipType = request.chip;
  }
  if (request.command == Command::Write) {
    report.algorithm = request.algorithm;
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

CommandReport& Failed(const CliRun& run, CommandReport& report, Outcome outcome) {
  run.feedback.Finish();
  SetOutcome(report, outcome);
  // What the operator was told last says why, such as a board that did not answer; the
  // terminal has shown it already.
  if (!report.message) {
    if (const auto told = run.feedback.LastMessage()) {
      report.message = MessageWords(*told, Words::English());
      report.messageTold = true;
    }
  }
  if (outcome == Outcome::Interrupted) {
    report.message = kInterruptedText;
    report.messageTold = false;
  }
  return report;
}

}  // namespace zelkor::cli

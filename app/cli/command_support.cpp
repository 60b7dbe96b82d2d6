#include "app/cli/command_support.h"

#include "image_files/image_formats.h"

namespace zelkor::cli {

namespace {

// The operator message an outcome is itself about.
std::optional<MessageId> OutcomeMessageKind(Outcome outcome) {
  switch (outcome) {
    case Outcome::NoBoard:
      return MessageKind::NoBoard;
    case Outcome::LatchFault:
      return MessageKind::LatchFault;
    case Outcome::CountError:
      return MessageKind::CountError;
    case Outcome::NotProgrammable:
      return MessageKind::NotProgrammable;
    case Outcome::Interrupted:
      return CliMessageKind::Interrupted;
    default:
      return std::nullopt;
  }
}

}  // namespace

ImageFormat FormatFor(const CliRequest& request) {
  return request.format.value_or(ImageFormatOfPath(request.file));
}

std::string UpperChipName(Chip chip) {
  return ChipName(chip);
}

CommandReport StartReport(const CliRun& run) {
  return ReportOfRequest(run.request);
}

CommandReport ReportOfRequest(const CliRequest& request) {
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

void Refuse(const CliRun& run, CommandReport& report, CommandOutcome outcome, CliMessage message) {
  run.feedback.Finish();
  report.outcome = outcome;
  report.message = std::move(message);
  report.messageTold = false;
}

std::optional<std::vector<std::uint8_t>> LoadFile(const CliRun& run, Chip chip,
                                                  CommandReport& report) {
  try {
    return LoadImage(run.files, run.request.file, FormatFor(run.request), ChipSize(chip),
                     run.request.placement);
  } catch (const BadImageFile& error) {
    Refuse(run, report, CommandOutcome::BadFile, MessageOf(error.Problem()));
    return std::nullopt;
  }
}

CommandReport& Failed(const CliRun& run, CommandReport& report, Outcome outcome) {
  run.feedback.Finish();
  SetOutcome(report, outcome);
  const std::optional<MessageId> own = OutcomeMessageKind(outcome);
  // An interrupt says so whatever was told before it.
  if (report.message && outcome != Outcome::Interrupted) return report;
  const auto told = run.feedback.LastMessage();
  if (!own) {
    // What the operator was told last says why; the terminal has shown it already.
    if (told) {
      report.message = MessageOf(*told);
      report.messageTold = true;
    }
    return report;
  }
  // The outcome is about a message of its own: one told earlier, of another chip or pass,
  // does not say why, and one not told at all is said now.
  const bool toldThis = told && MessageOf(*told).kind == *own;
  report.message = toldThis ? MessageOf(*told) : CliMessage{*own};
  report.messageTold = toldThis;
  return report;
}

void KeepLastTold(const CliRun& run, CommandReport& report) {
  if (report.message) return;
  if (const auto told = run.feedback.LastMessage()) {
    report.message = MessageOf(*told);
    report.messageTold = true;
  }
}

}  // namespace zelkor::cli

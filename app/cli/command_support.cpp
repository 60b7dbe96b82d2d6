/*
 * Builds and ends the CommandReport that every command shares. ReportOfRequest fills in what the
 * command line named and starts the outcome at Done. A command loads its image through LoadFile,
 * which turns a BadImageFile into a BadFile refusal. It ends through Refuse or Failed, and both
 * finish the operator feedback before they set the outcome. KeepWhatWasTold copies the feedback's
 * messages into the report in their order.
 */
#include "app/cli/command_support.h"

#include "image_files/image_formats.h"

namespace zelkor::cli {

namespace {

// The message an outcome is itself about; the others are said by what the operations told.
std::optional<MessageId> OutcomeMessageKind(Outcome outcome) {
  // Done, NotBlank, Mismatches and Refused map to no message, so Failed leaves the reason empty
  // for them.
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
    case Outcome::Done:
    case Outcome::NotBlank:
    case Outcome::Mismatches:
    case Outcome::Refused:
      break;
  }
  return std::nullopt;
}

}  // namespace

// A format given with --format wins over the one ImageFormatOfPath takes from the file's path.
ImageFormat FormatFor(const CliRequest& request) {
  return request.format.value_or(ImageFormatOfPath(request.file));
}

CommandReport StartReport(const CliRun& run) {
  return ReportOfRequest(run.request);
}

CommandReport ReportOfRequest(const CliRequest& request) {
  CommandReport report;
  report.command = request.command;
  if (request.chip) {
    report.chip = ChipName(*request.chip);
    report.chipType = request.chip;
  }
  // The request always holds an algorithm (Rapid by default), but only a write's report carries
  // it.
  if (request.command == Command::Write) {
    report.algorithm = request.algorithm;
  }
  // An empty file string means no file was named, so the report gets no file field.
  if (!request.file.empty()) report.file = request.file;
  // Done until Refuse or Failed overwrites it.
  SetOutcome(report, Outcome::Done);
  return report;
}

void SetOutcome(CommandReport& report, Outcome outcome) {
  report.outcome = CommandOutcomeOf(outcome);
}

void Refuse(const CliRun& run, CommandReport& report, CommandOutcome outcome, CliMessage message) {
  run.feedback.Finish();
  report.outcome = outcome;
  report.reason = std::move(message);
}

std::optional<std::vector<std::uint8_t>> LoadFile(const CliRun& run, Chip chip,
                                                  CommandReport& report) {
  // A bad file returns nothing after the refusal, so the caller stops without touching the chip.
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
  // An interrupt says so whatever ended the command before it.
  if (report.reason && outcome != Outcome::Interrupted) return report;
  if (const auto own = OutcomeMessageKind(outcome)) report.reason = CliMessage{*own};
  return report;
}

void KeepWhatWasTold(const CliRun& run, CommandReport& report) {
  for (const OperatorMessage& told : run.feedback.Told()) report.told.push_back(MessageOf(told));
}

}  // namespace zelkor::cli

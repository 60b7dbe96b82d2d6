#include "app/cli/cli_message.h"

#include <algorithm>
#include <array>
#include <utility>

#include "image_files/image_file_door.h"

namespace zelkor::cli {

namespace {

// In the order of the kinds: a kind added without its name fails to compile.
constexpr std::array<const char*, kCliMessageKinds> kKindNames{
    "board_not_found",
    "latch_fault",
    "count_error",
    "not_blank",
    "blank",
    "bytes_read",
    "not_programmable",
    "written_without_errors",
    "mismatches",
    "empty_socket_warning",
    "voltage_level",
    "delay_test",
    "delay_test_done",
    "interrupted",
    "not_blank_without_force",
    "needs_erasure",
    "rapid_gave_up",
    "no_parallel_port",
    "bad_command_line",
    "repeat_needs_input",
    "serial_beyond_chip",
    "serial_over_data",
    "simulation_refused",
    "state_not_saved",
    "trace_not_written",
    "file_exists",
    "file_not_savable",
    "records_tell_no_chip",
    "placed_file_tells_no_chip",
    "raw_size_tells_no_chip",
    "looks_like_records",
    "file_unreadable",
    "not_plain_file",
    "file_too_large",
    "raw_size",
    "data_beyond_chip",
    "data_before_chip",
    "byte_given_again",
    "data_after_end",
    "bad_records",
    "records_warning",
    "file_not_saved",
    "interrupted_waiting",
    "log_not_opened",
    "log_without_reader",
    "log_not_written",
    "log_reader_stalled",
    "results_not_written",
    "output_failed",
    "killed_run",
    "run_record_unreadable",
    "run_record_not_a_record",
    "run_record_not_kept",
};

constexpr std::array<std::pair<MessageKind, CliMessageKind>, 13> kOperatorKinds{{
    {MessageKind::NotFound, CliMessageKind::BoardNotFound},
    {MessageKind::LatchFault, CliMessageKind::LatchFault},
    {MessageKind::CountError, CliMessageKind::CountError},
    {MessageKind::NotBlank, CliMessageKind::NotBlank},
    {MessageKind::Blank, CliMessageKind::Blank},
    {MessageKind::BytesRead, CliMessageKind::BytesRead},
    {MessageKind::NotProgrammable, CliMessageKind::NotProgrammable},
    {MessageKind::WrittenWithoutErrors, CliMessageKind::WrittenWithoutErrors},
    {MessageKind::Mismatches, CliMessageKind::Mismatches},
    {MessageKind::EmptySocketWarning, CliMessageKind::EmptySocketWarning},
    {MessageKind::VoltageLevel, CliMessageKind::VoltageLevel},
    {MessageKind::DelayTest, CliMessageKind::DelayTest},
    {MessageKind::DelayTestDone, CliMessageKind::DelayTestDone},
}};

static_assert(std::none_of(kKindNames.begin(), kKindNames.end(),
                           [](const char* name) { return name == nullptr; }),
              "every kind has its name");

CliMessageKind KindOfProblem(const ImageFileProblem& problem) {
  switch (problem.kind) {
    case ImageFileProblemKind::CannotOpen:
      return CliMessageKind::FileUnreadable;
    case ImageFileProblemKind::NotPlainFile:
      return CliMessageKind::NotPlainFile;
    case ImageFileProblemKind::TooLarge:
      return CliMessageKind::FileTooLarge;
    case ImageFileProblemKind::RawSize:
      return problem.looksLike ? CliMessageKind::LooksLikeRecords : CliMessageKind::RawSize;
    case ImageFileProblemKind::DataBeyondChip:
      return CliMessageKind::DataBeyondChip;
    case ImageFileProblemKind::DataBeforeChip:
      return CliMessageKind::DataBeforeChip;
    case ImageFileProblemKind::ByteGivenAgain:
      return CliMessageKind::ByteGivenAgain;
    case ImageFileProblemKind::DataAfterEnd:
      return CliMessageKind::DataAfterEnd;
    case ImageFileProblemKind::Records:
      return CliMessageKind::BadRecords;
    case ImageFileProblemKind::RecordsWarning:
      return CliMessageKind::RecordsWarning;
    case ImageFileProblemKind::CannotSave:
      break;
  }
  return CliMessageKind::FileNotSaved;
}

// The fields each kind of problem has, as the kind's comment names them.
void ProblemFields(const ImageFileProblem& problem, CliMessage& message) {
  if (problem.line != 0) message.line = problem.line;
  switch (problem.kind) {
    case ImageFileProblemKind::CannotOpen:
      if (problem.systemError != 0) message.systemError = problem.systemError;
      message.ioError = problem.ioError;
      break;
    case ImageFileProblemKind::CannotSave:
      // The system's reason where a call failed (a cross-device rename, a failing disk at
      // the sync), as for a file that cannot be read; the file error's words otherwise.
      if (problem.systemError != 0) message.systemError = problem.systemError;
      message.ioError = problem.ioError;
      if (problem.fileKind != FileKind::Plain) message.fileKind = problem.fileKind;
      break;
    case ImageFileProblemKind::NotPlainFile:
      message.fileKind = problem.fileKind;
      break;
    case ImageFileProblemKind::TooLarge:
      message.size = kImageFileLimit;
      break;
    case ImageFileProblemKind::RawSize:
      message.size = problem.size;
      if (problem.looksLike) {
        message.format = problem.looksLike;
      } else {
        message.chipSize = problem.chipSize;
      }
      break;
    case ImageFileProblemKind::DataBeyondChip:
      message.chipSize = problem.chipSize;
      [[fallthrough]];
    case ImageFileProblemKind::DataBeforeChip:
      message.first = problem.first;
      message.last = problem.last;
      break;
    case ImageFileProblemKind::ByteGivenAgain:
      message.address = static_cast<std::uint32_t>(problem.first);
      message.value = problem.value;
      message.earlier = problem.earlier;
      break;
    case ImageFileProblemKind::DataAfterEnd:
      break;
    case ImageFileProblemKind::Records:
    case ImageFileProblemKind::RecordsWarning:
      message.detail = problem.detail;
      break;
  }
}

}  // namespace

const char* MessageKindName(CliMessageKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < kKindNames.size() ? kKindNames[index] : "unknown";
}

CliMessage MessageOf(const OperatorMessage& told) {
  CliMessage message{CliMessageKind::BoardNotFound};
  for (const auto& [operatorKind, kind] : kOperatorKinds) {
    if (operatorKind == told.kind) message.kind = kind;
  }
  switch (told.kind) {
    case MessageKind::BytesRead:
    case MessageKind::Mismatches:
      message.count = told.count;
      break;
    case MessageKind::VoltageLevel:
      message.rail = told.rail;
      message.volts = told.volts;
      break;
    default:
      break;
  }
  return message;
}

std::optional<OperatorMessage> OperatorMessageOf(const CliMessage& message) {
  for (const auto& [operatorKind, kind] : kOperatorKinds) {
    if (kind != message.kind) continue;
    OperatorMessage told{operatorKind};
    told.count = static_cast<int>(message.count.value_or(0));
    told.rail = message.rail.value_or(SupplyRail::Vcc);
    told.volts = message.volts.value_or(0);
    return told;
  }
  return std::nullopt;
}

CliMessage MessageOf(const ImageFileProblem& problem) {
  CliMessage message = FileMessage(KindOfProblem(problem), problem.file);
  ProblemFields(problem, message);
  return message;
}

CliMessage FileErrorMessage(CliMessageKind kind, const std::string& file, const InOutError& error) {
  CliMessage message = FileMessage(kind, file);
  if (error.SystemError() != 0) message.systemError = error.SystemError();
  message.ioError = error.Code();
  if (error.Refused() != FileKind::Plain) message.fileKind = error.Refused();
  return message;
}

const char* FormatOptionName(ImageFormat format) {
  switch (format) {
    case ImageFormat::IntelHex:
      return "ihex";
    case ImageFormat::SRecord:
      return "srec";
    case ImageFormat::Raw:
      break;
  }
  return "raw";
}

CliMessage MessageOf(const RecordTrouble& trouble) {
  CliMessage message{CliMessageKind::RunRecordNotKept};
  switch (trouble.kind) {
    case RecordTroubleKind::Unreadable:
      message.kind = CliMessageKind::RunRecordUnreadable;
      break;
    case RecordTroubleKind::NotARecord:
      message.kind = CliMessageKind::RunRecordNotARecord;
      break;
    case RecordTroubleKind::NotWritable:
      break;
  }
  message.file = trouble.file;
  if (trouble.systemError != 0) message.systemError = trouble.systemError;
  return message;
}

CliMessage KilledRunMessage(const RunRecord& record) {
  CliMessage message{CliMessageKind::KilledRun};
  message.earlierRun = record;
  return message;
}

}  // namespace zelkor::cli

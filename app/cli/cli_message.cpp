/*
 * Builds CliMessage values from the program's other reports: what the operations told the
 * operator, image file problems, failed file calls and troubles with run records. Each is mapped
 * to a CliMessageKind and given only the fields that kind uses. OperatorMessageOf converts in the
 * other direction, and only for kinds the operations can tell. FormatOptionName gives the spelling
 * that --format accepts.
 */
#include "app/cli/cli_message.h"

#include <utility>

#include "image_files/image_file_door.h"

namespace zelkor::cli {

namespace {

CliMessageKind KindOfProblem(const ImageFileProblem& problem) {
  switch (problem.kind) {
    case ImageFileProblemKind::CannotOpen:
      return CliMessageKind::FileUnreadable;
    case ImageFileProblemKind::NotPlainFile:
      return CliMessageKind::NotPlainFile;
    case ImageFileProblemKind::TooLarge:
      return CliMessageKind::FileTooLarge;
    case ImageFileProblemKind::RawSize:
      // A raw file whose size matches no chip is reported as records when the reader recognised a
      // record format in its text.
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
    // CannotSave leaves the switch and reaches the return below, as would any value with no case.
    case ImageFileProblemKind::CannotSave:
      break;
  }
  return CliMessageKind::FileNotSaved;
}

// The fields each kind of problem has, as the kind's comment names them.
void ProblemFields(const ImageFileProblem& problem, CliMessage& message) {
  // A line of 0 means there is none, so the field stays empty.
  if (problem.line != 0) message.line = problem.line;
  switch (problem.kind) {
    case ImageFileProblemKind::CannotOpen:
      // A systemError of 0 means no system call failed; ioError is copied either way.
      if (problem.systemError != 0) message.systemError = problem.systemError;
      message.ioError = problem.ioError;
      break;
    case ImageFileProblemKind::CannotSave:
      // The system's reason where a call failed (a cross-device rename, a failing disk at
      // the sync), as for a file that cannot be read; the file error's words otherwise.
      if (problem.systemError != 0) message.systemError = problem.systemError;
      message.ioError = problem.ioError;
      // fileKind is kept only when the file was not a plain one.
      if (problem.fileKind != FileKind::Plain) message.fileKind = problem.fileKind;
      break;
    case ImageFileProblemKind::NotPlainFile:
      message.fileKind = problem.fileKind;
      break;
    case ImageFileProblemKind::TooLarge:
      // The size carries the limit, not the file's own size.
      message.size = kImageFileLimit;
      break;
    case ImageFileProblemKind::RawSize:
      message.size = problem.size;
      // When the file looks like records, the message names the format and not the chip size.
      if (problem.looksLike) {
        message.format = problem.looksLike;
      } else {
        message.chipSize = problem.chipSize;
      }
      break;
    case ImageFileProblemKind::DataBeyondChip:
      message.chipSize = problem.chipSize;
      if (problem.fittingOffset) message.offset = *problem.fittingOffset;
      // DataBeyondChip also needs first and last, so it falls through and picks them up.
      [[fallthrough]];
    case ImageFileProblemKind::DataBeforeChip:
      message.first = problem.first;
      message.last = problem.last;
      break;
    case ImageFileProblemKind::ByteGivenAgain:
      // The address of a byte given again comes from first, narrowed to 32 bits.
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

CliMessage MessageOf(const OperatorMessage& told) {
  CliMessage message{told.kind};
  // Only BytesRead and Mismatches carry a count, and only VoltageLevel carries a rail and volts;
  // every other kind keeps just its kind.
  if (told.kind == MessageKind::BytesRead || told.kind == MessageKind::Mismatches) {
    message.count = told.count;
  } else if (told.kind == MessageKind::VoltageLevel) {
    message.rail = told.rail;
    message.volts = told.volts;
  }
  return message;
}

std::optional<OperatorMessage> OperatorMessageOf(const CliMessage& message) {
  const std::optional<MessageKind> kind = message.kind.Told();
  if (!kind) return std::nullopt;
  // Fields the message does not carry become a count of 0, Vcc and 0 volts; the count is narrowed
  // from long long to int.
  return OperatorMessage{*kind, static_cast<int>(message.count.value_or(0)),
                         message.rail.value_or(SupplyRail::Vcc), message.volts.value_or(0)};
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
      // Raw breaks out to the same "raw" that any unlisted value returns.
      break;
  }
  return "raw";
}

CliMessage MessageOf(const RecordTrouble& trouble) {
  // RunRecordNotKept is the default and stays the kind for NotWritable.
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
  // As with file errors, 0 means no system reason to report.
  if (trouble.systemError != 0) message.systemError = trouble.systemError;
  return message;
}

CliMessage KilledRunMessage(const RunRecord& record) {
  CliMessage message{CliMessageKind::KilledRun};
  message.earlierRun = record;
  return message;
}

}  // namespace zelkor::cli

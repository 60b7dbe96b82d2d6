// Each kind of message as its one line, in the words given. Numbers and addresses are written
// the same in every language; the words around them come from the catalogue.
#include <fmt/format.h>

#include "app/cli/chip_report.h"
#include "app/cli/cli_message.h"
#include "app/cli/file_kind_words.h"
#include "app/cli/operator_words.h"
#include "app/shared/run_record_words.h"

namespace zelkor::cli {

namespace {

constexpr std::uint64_t kBytesPerMebibyte = std::uint64_t{1} << 20;

// "0x8000", "-0x10": a file address as the records and the offset placed it.
std::string SignedHex(long long value) {
  const unsigned long long magnitude =
      value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
  return fmt::format("{}0x{:X}", value < 0 ? "-" : "", magnitude);
}

std::string ByteDigits(std::uint8_t value) {
  return fmt::format("{:02X}", value);
}

// "fw.hex: 12", or the file alone where no line is at fault: not words, the place.
std::string Where(const CliMessage& m, const Words& words) {
  const std::string file = words.Name(m.file.value_or(""));
  return m.line ? file + ": " + std::to_string(*m.line) : file;
}

// The file error's words where no system call failed and the system has none.
std::string InOutWords(int code, const Words& words) {
  switch (code) {
    case kFileNotFound:
      return words.Text("File not found");
    case kInvalidFilename:
      return words.Text("Invalid filename");
    case kTooManyOpenFiles:
      return words.Text("Too many open files");
    case kFileAccessDenied:
      return words.Text("File access denied");
    case kReadBeyondEndOfFile:
      return words.Text("Read beyond end of file");
    case kDiskFull:
      return words.Text("Disk full");
    default:
      return words.Format("I/O error {code}", fmt::arg("code", code));
  }
}

// Why a call failed: the system's words for its errno, else the file error's, else a write
// that failed without either.
std::string Reason(const CliMessage& m, const Words& words) {
  if (m.systemError) return words.SystemText(*m.systemError);
  if (m.ioError) return InOutWords(*m.ioError, words);
  return words.Text("write error");
}

std::string FileReasonLine(const CliMessage& m, const Words& words) {
  const std::string fileName = words.Name(m.file.value_or(""));
  const auto file = fmt::arg("file", fileName);
  if (m.fileKind) {
    return words.Format("{file}: {kind}, and an image is saved only into a plain file", file,
                        fmt::arg("kind", words.Text(WordingOf(*m.fileKind).refusal)));
  }
  return words.Format("{file}: {reason}", file, fmt::arg("reason", Reason(m, words)));
}

std::string FormatName(ImageFormat format) {
  return format == ImageFormat::SRecord ? "Motorola S-record" : "Intel HEX";
}

std::string NotBlankWithoutForce(const CliMessage& m, const Words& words) {
  const std::string chipName = m.chip.value_or("EPROM");
  const auto chip = fmt::arg("chip", chipName);
  if (!m.address) {
    return words.Format("the {chip} is not blank; --force writes it anyway", chip);
  }
  return words.Format(
      "the {chip} is not blank: the byte at {address} reads {value}; --force writes it anyway",
      chip, fmt::arg("address", Hex(*m.address, 4)),
      fmt::arg("value", Hex(m.value.value_or(0), 2)));
}

std::string RapidGaveUp(const CliMessage& m, const Words& words) {
  const GivenUp byte{m.address.value_or(0), m.expected.value_or(0), m.value.value_or(0),
                     m.pulses.value_or(0)};
  return words.Format("RAPID gave up on the byte at {address}, {last_check}",
                      fmt::arg("address", Hex(byte.address, 4)),
                      fmt::arg("last_check", GivenUpLastCheck(byte, words)));
}

std::string SerialOverData(const CliMessage& m, const Words& words) {
  std::string where;
  for (const AddressValue& byte : m.bytes) {
    where += (where.empty() ? "" : ", ") + Hex(byte.address, 4) + " (" + Hex(byte.value, 2) + ")";
  }
  return words.Format(
      "--serial: the image holds data where the number would go, at {where}; its bytes must be "
      "FF in the image: leave them out of a HEX or S-record file, make them FF in a raw one, or "
      "give another ADDR",
      fmt::arg("where", where));
}

// The chip and its board, where the operations said nothing of how the command ended.
std::string ChipLine(const CliMessage& m, const Words& words) {
  switch (m.kind) {
    case CliMessageKind::Interrupted:
      return words.Text("interrupted; the board is left in its safe state");
    case CliMessageKind::NotBlankWithoutForce:
      return NotBlankWithoutForce(m, words);
    case CliMessageKind::NeedsErasure: {
      const auto count = static_cast<unsigned long>(m.count.value_or(0));
      return words.FormatPlural(
          "the {chip} needs erasure for this image: {count} address needs a bit at 0 set back "
          "to 1, which only ultraviolet light does; nothing was written",
          "the {chip} needs erasure for this image: {count} addresses need a bit at 0 set back "
          "to 1, which only ultraviolet light does; nothing was written",
          count, fmt::arg("chip", m.chip.value_or("EPROM")), fmt::arg("count", count));
    }
    case CliMessageKind::RapidGaveUp:
      return RapidGaveUp(m, words);
    case CliMessageKind::NoParallelPort:
      return words.Text("no parallel port can be reached");
    default:
      return {};
  }
}

// The command line and the run around the command.
std::string RunLine(const CliMessage& m, const Words& words) {
  switch (m.kind) {
    case CliMessageKind::BadCommandLine:
    case CliMessageKind::SimulationRefused:
    case CliMessageKind::StateNotSaved:
    case CliMessageKind::TraceNotWritten:
      return m.detail.value_or("");
    case CliMessageKind::RepeatNeedsInput:
      return words.Text("--repeat needs the operator's input");
    case CliMessageKind::SerialBeyondChip:
      return words.Format("--serial: the number's bytes lie beyond the {chip}",
                          fmt::arg("chip", m.chip.value_or("EPROM")));
    case CliMessageKind::SerialOverData:
      return SerialOverData(m, words);
    default:
      return {};
  }
}

// A file the command line names, before anything is done with it, and the chip it would tell.
std::string FileLine(const CliMessage& m, const Words& words) {
  const std::string fileName = words.Name(m.file.value_or(""));
  const auto file = fmt::arg("file", fileName);
  const auto size = static_cast<unsigned long>(m.size.value_or(0));
  switch (m.kind) {
    case CliMessageKind::FileExists:
      return words.Format("{file}: the file exists; --force overwrites it", file);
    case CliMessageKind::FileNotSavable:
    case CliMessageKind::FileUnreadable:
    case CliMessageKind::FileNotSaved:
      return FileReasonLine(m, words);
    case CliMessageKind::RecordsTellNoChip:
      return words.Format(
          "{file}: a HEX or S-record file does not tell the chip; give --chip 27c256|27c512", file);
    case CliMessageKind::PlacedFileTellsNoChip:
      return words.Format("{file}: a placed file does not tell the chip; give --chip 27c256|27c512",
                          file);
    case CliMessageKind::RawSizeTellsNoChip:
      return words.FormatPlural(
          "{file}: {size} byte; a raw image holds 32768 (27C256) or 65536 (27C512)",
          "{file}: {size} bytes; a raw image holds 32768 (27C256) or 65536 (27C512)", size, file,
          fmt::arg("size", size));
    case CliMessageKind::LooksLikeRecords: {
      const ImageFormat format = m.format.value_or(ImageFormat::IntelHex);
      return words.FormatPlural(
          "{file}: {size} byte is no raw image of the chip, and the text looks like {format_name}: "
          "name its format with --format {format}",
          "{file}: {size} bytes are no raw image of the chip, and the text looks like "
          "{format_name}: name its format with --format {format}",
          size, file, fmt::arg("size", size), fmt::arg("format_name", FormatName(format)),
          fmt::arg("format", FormatOptionName(format)));
    }
    case CliMessageKind::NotPlainFile:
      return words.Format(
          "{file}: {kind}", file,
          fmt::arg("kind", words.Text(WordingOf(m.fileKind.value_or(FileKind::Other)).refusal)));
    case CliMessageKind::FileTooLarge:
      return words.Format("{file}: larger than {mebibytes} MiB", file,
                          fmt::arg("mebibytes", size / kBytesPerMebibyte));
    case CliMessageKind::RawSize: {
      return words.FormatPlural(
          "{file}: {size} byte; a raw image of this chip has exactly {chip_size}",
          "{file}: {size} bytes; a raw image of this chip has exactly {chip_size}", size, file,
          fmt::arg("size", size), fmt::arg("chip_size", m.chipSize.value_or(0)));
    }
    default:
      return {};
  }
}

// What is wrong in a HEX or S-record file, at its line.
std::string RecordsLine(const CliMessage& m, const Words& words) {
  const std::string place = Where(m, words);
  const auto where = fmt::arg("where", place);
  switch (m.kind) {
    case CliMessageKind::DataBeyondChip: {
      const auto chipSize = static_cast<unsigned long>(m.chipSize.value_or(0));
      return words.FormatPlural(
          "{where}: data at {first}..{last} lies beyond the chip's {chip_size} byte",
          "{where}: data at {first}..{last} lies beyond the chip's {chip_size} bytes", chipSize,
          where, fmt::arg("first", SignedHex(m.first.value_or(0))),
          fmt::arg("last", SignedHex(m.last.value_or(0))), fmt::arg("chip_size", chipSize));
    }
    case CliMessageKind::DataBeforeChip:
      return words.Format("{where}: data at {first}..{last} lies before the chip's first byte",
                          where, fmt::arg("first", SignedHex(m.first.value_or(0))),
                          fmt::arg("last", SignedHex(m.last.value_or(0))));
    case CliMessageKind::ByteGivenAgain:
      return words.Format(
          "{where}: the byte at {address} is given again, as {value} instead of {earlier}", where,
          fmt::arg("address", Hex(m.address.value_or(0), 4)),
          fmt::arg("value", ByteDigits(m.value.value_or(0))),
          fmt::arg("earlier", ByteDigits(m.earlier.value_or(0))));
    case CliMessageKind::DataAfterEnd:
      return words.Format("{where}: data after the end-of-file record", where);
    case CliMessageKind::BadRecords:
      return words.Format("{where}: {detail}", where, fmt::arg("detail", m.detail.value_or("")));
    case CliMessageKind::RecordsWarning:
      return words.Format("{where}: {detail}; the file is refused", where,
                          fmt::arg("detail", m.detail.value_or("")));
    default:
      return {};
  }
}

// A production run's log and results, and standard output.
std::string OutputLine(const CliMessage& m, const Words& words) {
  const std::string fileName = words.Name(m.file.value_or(""));
  const std::string why = Reason(m, words);
  const auto file = fmt::arg("file", fileName);
  const auto reason = fmt::arg("reason", why);
  switch (m.kind) {
    case CliMessageKind::InterruptedWaiting:
      return words.Text("interrupted while waiting for the next chip");
    case CliMessageKind::LogNotOpened:
      return words.Format("{file}: cannot open the log: {reason}", file, reason);
    case CliMessageKind::LogWithoutReader:
      return words.Format("{file}: cannot open the log: a named pipe that no program reads", file);
    case CliMessageKind::LogNotWritten:
      return words.Format("{file}: cannot write the log: {reason}", file, reason);
    case CliMessageKind::LogReaderStalled:
      return words.Format(
          "{file}: cannot write the log: interrupted while the log's reader took nothing", file);
    case CliMessageKind::ResultsNotWritten:
      return words.Format("cannot write the results: {reason}", reason);
    case CliMessageKind::OutputFailed:
      return words.Format("standard output: {reason}", reason);
    default:
      return {};
  }
}

// The records of earlier runs, in the words the window's programs share.
std::string RecordLine(const CliMessage& m, const Words& words) {
  const std::string file = m.file.value_or("");
  const int error = m.systemError.value_or(0);
  switch (m.kind) {
    case CliMessageKind::KilledRun:
      return m.earlierRun ? KilledRunLine(*m.earlierRun, words) : std::string();
    case CliMessageKind::RunRecordUnreadable:
      return RecordTroubleLine({RecordTroubleKind::Unreadable, file, error}, words);
    case CliMessageKind::RunRecordNotARecord:
      return RecordTroubleLine({RecordTroubleKind::NotARecord, file, error}, words);
    case CliMessageKind::RunRecordNotKept:
      return RecordTroubleLine({RecordTroubleKind::NotWritable, file, error}, words);
    default:
      return {};
  }
}

}  // namespace

std::string MessageLine(const CliMessage& message, const Words& words) {
  if (const auto told = OperatorMessageOf(message)) return MessageWords(*told, words);
  for (const auto line : {ChipLine, RunLine, FileLine, RecordsLine, OutputLine, RecordLine}) {
    if (std::string text = line(message, words); !text.empty()) return text;
  }
  return MessageKindName(message.kind);
}

}  // namespace zelkor::cli

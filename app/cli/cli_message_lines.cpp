// Each kind of message as its one line, in the words given. Numbers and addresses are written
// the same in every language; the words around them come from the catalogue.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "app/cli/chip_report.h"
#include "app/cli/cli_message.h"
#include "app/cli/command_outcome.h"
#include "app/cli/file_kind_words.h"
#include "app/cli/operator_words.h"
#include "app/shared/operator_texts.h"
#include "app/shared/run_record_words.h"

namespace zelkor::cli {

namespace {

// Turns each message the CLI can give into its one line of text in the user's words. CliText first
// hands a message that OperatorMessageOf maps to a shared operator message to that message's own
// wording. Any other message's kind picks its row in kOwnKinds, and the row's function builds the
// line from the message's optional fields, with a default wherever a field is absent.
// MessageKindName gives the same row's stable name for the JSON output. The table must hold one
// row per kind, at the index of the kind's value, which a static_assert checks when compiling.
// kBytesPerMebibyte is 2^20 = 1048576, the divisor for the size shown in MiB.
constexpr std::uint64_t kBytesPerMebibyte = std::uint64_t{1} << 20;

// "0x8000", "-0x10": a file address as the records and the offset placed it.
std::string SignedHex(long long value) {
  // The negation is done in unsigned arithmetic, so the lowest long long still has a magnitude:
  // -16 gives 2^64 - 16 as unsigned, and 0 minus that wraps to 16, which prints as "-0x10".
  const unsigned long long magnitude =
      value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
  return fmt::format("{}0x{:X}", value < 0 ? "-" : "", magnitude);
}

// Two upper-case hex digits without a prefix: 10 gives "0A" and 255 gives "FF".
std::string ByteDigits(std::uint8_t value) {
  return fmt::format("{:02X}", value);
}

// "fw.hex, line 12", or the file alone where no line is at fault.
std::string Where(const CliMessage& m, const Words& words) {
  // With no file in the message, words.Name gets an empty string.
  const std::string file = words.Name(m.file.value_or(""));
  // Without a line number the place is the file name alone, with no ", line" part.
  if (!m.line) return file;
  return words.Format("{file}, line {line}", fmt::arg("file", file), fmt::arg("line", *m.line));
}

// The file error's words where no system call failed and the system has none.
std::string InOutWords(int code, const Words& words) {
  // The codes that have no case here still get a line that carries the number itself.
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
  // The errno's text comes first, so a message that holds both codes is worded by the system
  // error.
  if (m.systemError) return words.SystemText(*m.systemError);
  if (m.ioError) return InOutWords(*m.ioError, words);
  return words.Text("write error");
}

// Shared by the unreadable, not savable and not saved rows. A file kind in the message outranks
// any error code, and the line then gives the kind's refusal words instead of a reason.
std::string FileReasonLine(const CliMessage& m, const Words& words) {
  const std::string fileName = words.Name(m.file.value_or(""));
  const auto file = fmt::arg("file", fileName);
  if (m.fileKind) {
    return words.Format("{file}: {kind}, and an image is saved only into a plain file", file,
                        fmt::arg("kind", words.Text(WordingOf(*m.fileKind).refusal)));
  }
  return words.Format("{file}: {reason}", file, fmt::arg("reason", Reason(m, words)));
}

// Used by every row that names only the file; with no file in the message, words.Name gets an
// empty string.
std::string FileName(const CliMessage& m, const Words& words) {
  return words.Name(m.file.value_or(""));
}

// Any format other than SRecord reads as Intel HEX, which is also the default LooksLikeRecords
// takes when the message names no format.
std::string FormatName(ImageFormat format) {
  return format == ImageFormat::SRecord ? "Motorola S-record" : "Intel HEX";
}

// The blank check stops at the first byte other than FF in the order of the board's counter,
// which need not be the chip's lowest such address: the line names the byte as met there.
std::string NotBlankWithoutForce(const CliMessage& m, const Words& words) {
  // Without a chip name the line says "EPROM".
  const std::string chipName = m.chip.value_or("EPROM");
  const auto chip = fmt::arg("chip", chipName);
  // With no address the line drops the place and value of the byte and keeps only the advice.
  if (!m.address) {
    return words.Format(
        "the {chip} is not blank. Erase it with ultraviolet light, or give --force if the image "
        "needs no bit at 0 set back to 1",
        chip);
  }
  // The value read defaults to 0 when the message carries an address but no value.
  return words.Format(
      "the {chip} is not blank: its blank check stopped at {address}, which reads {value}. Erase "
      "it with ultraviolet light, or give --force if the image needs no bit at 0 set back to 1; "
      "on a chip just erased, read --passes 5 shows whether that byte is unstable",
      chip, fmt::arg("address", Hex(*m.address, 4)),
      fmt::arg("value", Hex(m.value.value_or(0), 2)));
}

// RAPID checks a byte before each added pulse and gives up after the last one without another
// check: what it read came before that pulse.
std::string RapidGaveUp(const CliMessage& m, const Words& words) {
  // One pulse is subtracted because the last one went unchecked; the result is clamped at 0. For
  // 25 pulses the line says 24, and for 0 or 1 pulse it says 0. The same count chooses singular or
  // plural.
  const auto checked = static_cast<unsigned long>(std::max(m.pulses.value_or(0) - 1, 0));
  return words.FormatPlural(
      "the byte at {address} should hold {expected}, and still read {read} after {checked} "
      "pulse; one more went unchecked",
      "the byte at {address} should hold {expected}, and still read {read} after {checked} "
      "pulses; one more went unchecked",
      checked, fmt::arg("address", Hex(m.address.value_or(0), 4)),
      fmt::arg("expected", Hex(m.expected.value_or(0), 2)),
      fmt::arg("read", Hex(m.value.value_or(0), 2)), fmt::arg("checked", checked));
}

// Lists every byte the serial number would cover that the image holds, as "address (value)" pairs
// joined by ", ". With no bytes in the message, the place in the line is empty.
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

std::string NeedsErasure(const CliMessage& m, const Words& words) {
  // The count chooses the singular or plural sentence; with none given it is 0, which takes
  // whatever form FormatPlural picks for 0.
  const auto count = static_cast<unsigned long>(m.count.value_or(0));
  return words.FormatPlural(
      "the {chip} needs erasure for this image: {count} address needs a bit at 0 set back "
      "to 1, which only ultraviolet light does; nothing was written. On a chip just erased, "
      "such bits are unstable instead: read --passes 5 shows them",
      "the {chip} needs erasure for this image: {count} addresses need a bit at 0 set back "
      "to 1, which only ultraviolet light does; nothing was written. On a chip just erased, "
      "such bits are unstable instead: read --passes 5 shows them",
      count, fmt::arg("chip", m.chip.value_or("EPROM")), fmt::arg("count", count));
}

std::string RawSizeTellsNoChip(const CliMessage& m, const Words& words) {
  // The two sizes named in the line are the raw sizes for 27C256 and 27C512, 32 KiB and 64 KiB.
  const auto size = static_cast<unsigned long>(m.size.value_or(0));
  return words.FormatPlural(
      "{file}: {size} byte; a raw image holds 32768 (27C256) or 65536 (27C512)",
      "{file}: {size} bytes; a raw image holds 32768 (27C256) or 65536 (27C512)", size,
      fmt::arg("file", FileName(m, words)), fmt::arg("size", size));
}

std::string LooksLikeRecords(const CliMessage& m, const Words& words) {
  // The format named here is the one the text looks like, and --format takes its option spelling
  // from FormatOptionName.
  const auto size = static_cast<unsigned long>(m.size.value_or(0));
  const ImageFormat format = m.format.value_or(ImageFormat::IntelHex);
  return words.FormatPlural(
      "{file}: {size} byte is no raw image of the chip, and the text looks like {format_name}: "
      "name its format with --format {format}",
      "{file}: {size} bytes are no raw image of the chip, and the text looks like "
      "{format_name}: name its format with --format {format}",
      size, fmt::arg("file", FileName(m, words)), fmt::arg("size", size),
      fmt::arg("format_name", FormatName(format)), fmt::arg("format", FormatOptionName(format)));
}

std::string RawSize(const CliMessage& m, const Words& words) {
  // The chip's size is printed as it stands; only the file's size chooses the plural.
  const auto size = static_cast<unsigned long>(m.size.value_or(0));
  return words.FormatPlural(
      "{file}: {size} byte; a raw image of this chip has exactly {chip_size}",
      "{file}: {size} bytes; a raw image of this chip has exactly {chip_size}", size,
      fmt::arg("file", FileName(m, words)), fmt::arg("size", size),
      fmt::arg("chip_size", m.chipSize.value_or(0)));
}

// first..last: all the file's data beyond the chip; line: where its first record beyond is.
std::string DataBeyondChip(const CliMessage& m, const Words& words) {
  // Unlike RawSize, here the chip's size chooses the singular or plural, since "byte" follows it
  // in the sentence.
  const auto chipSize = static_cast<unsigned long>(m.chipSize.value_or(0));
  // Kept here: a named field holds only a reference to its value.
  const std::string place = Where(m, words), firstText = SignedHex(m.first.value_or(0)),
                    lastText = SignedHex(m.last.value_or(0));
  const auto where = fmt::arg("where", place);
  const auto first = fmt::arg("first", firstText);
  const auto last = fmt::arg("last", lastText);
  const auto size = fmt::arg("chip_size", chipSize);
  // The offset hint is added only when the message carries one; it is written signed, so it may
  // read "-0x8000".
  if (!m.offset) {
    return words.FormatPlural(
        "{where}: data at {first}..{last} lies beyond the chip's {chip_size} byte",
        "{where}: data at {first}..{last} lies beyond the chip's {chip_size} bytes", chipSize,
        where, first, last, size);
  }
  return words.FormatPlural(
      "{where}: data at {first}..{last} lies beyond the chip's {chip_size} byte; --offset "
      "{offset} would place the file's data in the chip",
      "{where}: data at {first}..{last} lies beyond the chip's {chip_size} bytes; --offset "
      "{offset} would place the file's data in the chip",
      chipSize, where, first, last, size, fmt::arg("offset", SignedHex(*m.offset)));
}

// Both values are two bare hex digits, and the address goes through Hex with a width of 4.
std::string ByteGivenAgain(const CliMessage& m, const Words& words) {
  return words.Format(
      "{where}: the byte at {address} is given again, as {value} instead of {earlier}",
      fmt::arg("where", Where(m, words)), fmt::arg("address", Hex(m.address.value_or(0), 4)),
      fmt::arg("value", ByteDigits(m.value.value_or(0))),
      fmt::arg("earlier", ByteDigits(m.earlier.value_or(0))));
}

// The line for these kinds is made in full elsewhere and carried in the message's detail; it is
// empty when there is none.
std::string Detail(const CliMessage& m, const Words&) {
  return m.detail.value_or("");
}

// Hands the run-record troubles to the shared wording, with an empty file name and error 0 when
// the message has neither.
std::string TroubleLine(RecordTroubleKind kind, const CliMessage& m, const Words& words) {
  return RecordTroubleLine({kind, m.file.value_or(""), m.systemError.value_or(0)}, words);
}

using Wording = std::string (*)(const CliMessage&, const Words&);

// One row of kOwnKinds, which pairs a kind with its JSON name and the function that writes its
// line.
struct OwnKindRow {
  CliMessageKind kind;
  const char* name;  // the stable name scripts read in the JSON
  Wording line;
};

using M = const CliMessage&;
using W = const Words&;

// Rows must follow the enumerators' order, because RowOf indexes by the kind's value. A new kind
// needs its row at the matching place, and the static_assert below rejects a table out of step.
constexpr std::array<OwnKindRow, kCliMessageKinds> kOwnKinds{{
    {CliMessageKind::Interrupted, "interrupted", [](M, W w) { return w.Text(kInterruptedWords); }},
    {CliMessageKind::NotBlankWithoutForce, "not_blank_without_force", NotBlankWithoutForce},
    {CliMessageKind::NeedsErasure, "needs_erasure", NeedsErasure},
    {CliMessageKind::RapidGaveUp, "rapid_gave_up", RapidGaveUp},
    {CliMessageKind::NoParallelPort, "no_parallel_port",
     [](M, W w) { return w.Text("no parallel port can be reached"); }},
    {CliMessageKind::BadCommandLine, "bad_command_line", Detail},
    {CliMessageKind::RepeatNeedsInput, "repeat_needs_input",
     [](M, W w) { return w.Text("--repeat needs the operator's input"); }},
    {CliMessageKind::SerialBeyondChip, "serial_beyond_chip",
     [](M m, W w) {
       // Without a chip name the line says "EPROM", as in the other chip lines.
       return w.Format("--serial: the number's bytes lie beyond the {chip}",
                       fmt::arg("chip", m.chip.value_or("EPROM")));
     }},
    {CliMessageKind::SerialOverData, "serial_over_data", SerialOverData},
    {CliMessageKind::SimulationRefused, "simulation_refused", Detail},
    {CliMessageKind::StateNotSaved, "state_not_saved", Detail},
    {CliMessageKind::TraceNotWritten, "trace_not_written", Detail},
    {CliMessageKind::FileExists, "file_exists",
     [](M m, W w) {
       // The hint names --force because, for read, that flag overwrites FILE.
       return w.Format("{file}: the file exists; --force overwrites it",
                       fmt::arg("file", FileName(m, w)));
     }},
    {CliMessageKind::FileNotSavable, "file_not_savable", FileReasonLine},
    {CliMessageKind::RecordsTellNoChip, "records_tell_no_chip",
     [](M m, W w) {
       // The hint lists both chip names, the only values --chip accepts.
       return w.Format(
           "{file}: a HEX or S-record file does not tell the chip; give --chip 27c256|27c512",
           fmt::arg("file", FileName(m, w)));
     }},
    {CliMessageKind::PlacedFileTellsNoChip, "placed_file_tells_no_chip",
     [](M m, W w) {
       // The same hint as for record files.
       return w.Format("{file}: a placed file does not tell the chip; give --chip 27c256|27c512",
                       fmt::arg("file", FileName(m, w)));
     }},
    {CliMessageKind::RawSizeTellsNoChip, "raw_size_tells_no_chip", RawSizeTellsNoChip},
    {CliMessageKind::LooksLikeRecords, "looks_like_records", LooksLikeRecords},
    {CliMessageKind::FileUnreadable, "file_unreadable", FileReasonLine},
    {CliMessageKind::NotPlainFile, "not_plain_file",
     [](M m, W w) {
       // A message without a file kind is worded as FileKind::Other.
       return w.Format(
           "{file}: {kind}", fmt::arg("file", FileName(m, w)),
           fmt::arg("kind", w.Text(WordingOf(m.fileKind.value_or(FileKind::Other)).refusal)));
     }},
    {CliMessageKind::FileTooLarge, "file_too_large",
     [](M m, W w) {
       // The integer division truncates: 16777216 gives 16, and 3 MiB plus one byte gives 3.
       return w.Format("{file}: larger than {mebibytes} MiB", fmt::arg("file", FileName(m, w)),
                       fmt::arg("mebibytes", m.size.value_or(0) / kBytesPerMebibyte));
     }},
    {CliMessageKind::RawSize, "raw_size", RawSize},
    {CliMessageKind::DataBeyondChip, "data_beyond_chip", DataBeyondChip},
    {CliMessageKind::DataBeforeChip, "data_before_chip",
     [](M m, W w) {
       // Both ends are signed, since a negative --offset can place data below address 0.
       return w.Format("{where}: data at {first}..{last} lies before the chip's first byte",
                       fmt::arg("where", Where(m, w)),
                       fmt::arg("first", SignedHex(m.first.value_or(0))),
                       fmt::arg("last", SignedHex(m.last.value_or(0))));
     }},
    {CliMessageKind::ByteGivenAgain, "byte_given_again", ByteGivenAgain},
    {CliMessageKind::DataAfterEnd, "data_after_end",
     [](M m, W w) {
       // Only the place is filled in; the record's contents are not part of the line.
       return w.Format("{where}: data after the end-of-file record",
                       fmt::arg("where", Where(m, w)));
     }},
    {CliMessageKind::BadRecords, "bad_records",
     [](M m, W w) {
       // The place comes first, then the detail about the records as given.
       return w.Format("{where}: {detail}", fmt::arg("where", Where(m, w)),
                       fmt::arg("detail", m.detail.value_or("")));
     }},
    {CliMessageKind::RecordsWarning, "records_warning",
     [](M m, W w) {
       // The same as the bad-records line, with the refusal added to the end.
       return w.Format("{where}: {detail}; the file is refused", fmt::arg("where", Where(m, w)),
                       fmt::arg("detail", m.detail.value_or("")));
     }},
    {CliMessageKind::FileNotSaved, "file_not_saved", FileReasonLine},
    {CliMessageKind::InterruptedWaiting, "interrupted_waiting",
     [](M, W w) { return w.Text("interrupted while waiting for the next chip"); }},
    {CliMessageKind::LogNotOpened, "log_not_opened",
     [](M m, W w) {
       // The reason follows the same order as the file errors: errno text, then file error, then
       // "write error".
       return w.Format("{file}: cannot open the log: {reason}", fmt::arg("file", FileName(m, w)),
                       fmt::arg("reason", Reason(m, w)));
     }},
    {CliMessageKind::LogWithoutReader, "log_without_reader",
     [](M m, W w) {
       // A fixed line, with only the file name filled in.
       return w.Format("{file}: cannot open the log: a named pipe that no program reads",
                       fmt::arg("file", FileName(m, w)));
     }},
    {CliMessageKind::LogNotWritten, "log_not_written",
     [](M m, W w) {
       // The reason is chosen as for a log that could not be opened.
       return w.Format("{file}: cannot write the log: {reason}", fmt::arg("file", FileName(m, w)),
                       fmt::arg("reason", Reason(m, w)));
     }},
    {CliMessageKind::LogReaderStalled, "log_reader_stalled",
     [](M m, W w) {
       // A fixed line, with only the file name filled in.
       return w.Format(
           "{file}: cannot write the log: interrupted while the log's reader took nothing",
           fmt::arg("file", FileName(m, w)));
     }},
    {CliMessageKind::ResultsNotWritten, "results_not_written",
     [](M m, W w) {
       // Names no file; only the reason varies.
       return w.Format("cannot write the results: {reason}", fmt::arg("reason", Reason(m, w)));
     }},
    {CliMessageKind::OutputFailed, "output_failed",
     [](M m, W w) {
       // Names standard output instead of a file.
       return w.Format("standard output: {reason}", fmt::arg("reason", Reason(m, w)));
     }},
    {CliMessageKind::KilledRun, "killed_run",
     [](M m, W w) { return m.earlierRun ? KilledRunLine(*m.earlierRun, w) : std::string(); }},
    {CliMessageKind::RunRecordUnreadable, "run_record_unreadable",
     [](M m, W w) { return TroubleLine(RecordTroubleKind::Unreadable, m, w); }},
    {CliMessageKind::RunRecordNotARecord, "run_record_not_a_record",
     [](M m, W w) { return TroubleLine(RecordTroubleKind::NotARecord, m, w); }},
    {CliMessageKind::RunRecordNotKept, "run_record_not_kept",
     [](M m, W w) { return TroubleLine(RecordTroubleKind::NotWritable, m, w); }},
    {CliMessageKind::PortRefused, "port_refused",
     [](M, W w) { return w.Text("the port --port names cannot be used"); }},
}};

// Checked at compile time: each row sits at the index of its own kind's value and has both a name
// and a line function.
constexpr bool EveryKindItsRowInOrder() {
  for (int i = 0; i < kCliMessageKinds; ++i) {
    const OwnKindRow& row = kOwnKinds[static_cast<std::size_t>(i)];
    if (static_cast<int>(row.kind) != i || row.name == nullptr || row.line == nullptr) {
      return false;
    }
  }
  return true;
}
static_assert(EveryKindItsRowInOrder(), "one row per kind of zelkor-cli's own, in order");

// Indexes the table directly, so it relies on the row order that the static_assert checks.
const OwnKindRow& RowOf(CliMessageKind kind) {
  return kOwnKinds[static_cast<std::size_t>(kind)];
}

}  // namespace

// A kind that Told() returns is looked up in zelkor's own table, not in the rows here. Otherwise
// Own() is dereferenced as it is, so every kind is expected to be one or the other.
const char* MessageKindName(MessageId kind) {
  if (const auto told = kind.Told()) return zelkor::RowOf(*told).name;
  return RowOf(*kind.Own()).name;
}

// An operator message is formatted by the overload for that type. Every other message must carry
// an own kind, whose row writes the line.
std::string CliText(const CliMessage& message, const Words& words) {
  if (const auto told = OperatorMessageOf(message)) return CliText(*told, words);
  return RowOf(*message.kind.Own()).line(message, words);
}

}  // namespace zelkor::cli

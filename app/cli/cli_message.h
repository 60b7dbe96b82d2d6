// What a zelkor-cli report says, as a value: its kind and its numbers and names as fields. The
// JSON object carries the kind's stable name, the fields and the English line; the terminal
// gets the line in the user's words. Nothing decides by the line, only by the kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/cli/words.h"
#include "app/shared/run_record_files.h"
#include "image_files/file_kind.h"
#include "image_files/image_file_problem.h"
#include "image_files/image_format.h"
#include "line_protocol/operator_message.h"

namespace zelkor::cli {

// zelkor-cli's own kinds of message, beside what the operations tell (MessageKind).
enum class CliMessageKind {
  // How a command on the chip ended where the operations said nothing of it.
  Interrupted,
  NotBlankWithoutForce,  // chip, address, value: a write refused by its blank check
  NeedsErasure,          // chip, count: the addresses --force found needing a bit back at 1
  RapidGaveUp,           // address, expected, value (read), pulses
  NoParallelPort,
  // The command line and the run around the command.
  BadCommandLine,     // detail: the parser's own line
  RepeatNeedsInput,   // --repeat without the operator's input
  SerialBeyondChip,   // chip
  SerialOverData,     // bytes: where the image holds data in the serial number's field
  SimulationRefused,  // detail: the simulated board's own English words
  StateNotSaved,      // detail: the simulated board's own English words
  TraceNotWritten,    // detail: the simulated board's own English words
  // The image file, before the board is touched.
  FileExists,             // file: read without --force
  FileNotSavable,         // file, and why: systemError, ioError or fileKind
  RecordsTellNoChip,      // file: a HEX or S-record file for the checksum, without --chip
  PlacedFileTellsNoChip,  // file: a placed file for the checksum, without --chip
  RawSizeTellsNoChip,     // file, size: no chip has that many bytes
  LooksLikeRecords,       // file, size, format: a raw file whose text is records
  FileUnreadable,         // file, and why: systemError or ioError
  NotPlainFile,           // file, fileKind
  FileTooLarge,           // file, size (the limit)
  RawSize,                // file, size, chipSize
  DataBeyondChip,         // file, line, first, last, chipSize, offset where one fits the file
  DataBeforeChip,         // file, line, first, last
  ByteGivenAgain,         // file, line, address, value, earlier
  DataAfterEnd,           // file, line
  BadRecords,             // file, line, detail: the record library's English words
  RecordsWarning,         // file, line, detail: a warning of the library, which refuses the file
  FileNotSaved,           // file, and why: systemError, ioError or fileKind
  // A production run and the outputs.
  InterruptedWaiting,  // a signal while the run waited for the next chip
  LogNotOpened,        // file, systemError
  LogWithoutReader,    // file: a named pipe that no program reads
  LogNotWritten,       // file, systemError
  LogReaderStalled,    // file: a signal while the log's reader took nothing
  ResultsNotWritten,   // systemError, where one was left
  OutputFailed,        // systemError, where one was left: standard output lost the results
  // The records of runs that had programming voltage on the board, before it is touched.
  KilledRun,            // earlierRun: the run that was killed there
  RunRecordUnreadable,  // file, systemError
  RunRecordNotARecord,  // file: removed
  RunRecordNotKept,     // file, systemError: this run keeps none
  // The port --port names cannot be used; why is said on standard error before the board.
  PortRefused,
};
// Kinds are numbered from 0 without gaps: a new kind goes last and moves the count with it.
inline constexpr int kCliMessageKinds = static_cast<int>(CliMessageKind::PortRefused) + 1;

// A message's kind: what the operations told (count, rail and volts as they told them), or one
// of zelkor-cli's own.
class MessageId {
 public:
  constexpr MessageId(MessageKind told) : told_(true), value_(static_cast<int>(told)) {}
  constexpr MessageId(CliMessageKind own) : told_(false), value_(static_cast<int>(own)) {}

  constexpr std::optional<MessageKind> Told() const {
    if (!told_) return std::nullopt;
    return static_cast<MessageKind>(value_);
  }
  constexpr std::optional<CliMessageKind> Own() const {
    if (told_) return std::nullopt;
    return static_cast<CliMessageKind>(value_);
  }
  constexpr bool operator==(const MessageId&) const = default;

 private:
  bool told_;
  int value_;
};

// An address of the chip and the byte there.
struct AddressValue {
  std::uint32_t address;
  std::uint8_t value;
  bool operator==(const AddressValue&) const = default;
};

struct CliMessage {
  MessageId kind;
  std::optional<std::string> file = {};
  std::optional<std::string> chip = {};  // "27C256"
  std::optional<long long> count = {};
  std::optional<std::uint32_t> address = {};
  std::optional<std::uint8_t> value = {};
  std::optional<std::uint8_t> expected = {};
  std::optional<std::uint8_t> earlier = {};  // a byte given again: the value given first
  std::optional<int> pulses = {};
  std::optional<std::uint64_t> size = {};
  std::optional<std::uint32_t> chipSize = {};
  std::optional<long> line = {};
  std::optional<long long> first = {};  // a range of addresses, as the file placed them
  std::optional<long long> last = {};
  std::optional<long long> offset = {};  // an --offset that would place the file in the chip
  std::optional<ImageFormat> format = {};
  std::optional<FileKind> fileKind = {};
  std::optional<SupplyRail> rail = {};
  std::optional<std::uint8_t> volts = {};  // as the line protocol takes them: 12 is 12.75 V
  std::optional<int> systemError = {};     // errno: said as the system's reason
  std::optional<int> ioError = {};         // the file error's code where no system call failed
  std::vector<AddressValue> bytes = {};
  // Words that come English from elsewhere: the record library, the simulated board, the
  // command line's parser.
  std::optional<std::string> detail = {};
  std::optional<RunRecord> earlierRun = {};

  bool operator==(const CliMessage&) const = default;
};

// A message about a file, with no other field.
inline CliMessage FileMessage(CliMessageKind kind, std::string file) {
  CliMessage message{kind};
  message.file = std::move(file);
  return message;
}

// "board_not_found", "latch_fault", ...: the kind's stable name for scripts.
const char* MessageKindName(MessageId kind);

// The one line, in the words given, without the program's name in front.
std::string CliText(const CliMessage& message, const Words& words);

// What the operations told the operator, as zelkor-cli's message, and back: nothing for the
// kinds that are zelkor-cli's own.
CliMessage MessageOf(const OperatorMessage& message);
std::optional<OperatorMessage> OperatorMessageOf(const CliMessage& message);

// An image file's problem, as the message that refuses it.
CliMessage MessageOf(const ImageFileProblem& problem);

// A failed file call on file, as a message of this kind: the system's reason, the file
// error's code, or the kind of file where it is no plain file.
CliMessage FileErrorMessage(CliMessageKind kind, const std::string& file, const InOutError& error);

// What a run found of the records of runs before it, or could not keep of its own.
CliMessage MessageOf(const RecordTrouble& trouble);
CliMessage KilledRunMessage(const RunRecord& record);

// "ihex", "srec", "raw": the name --format takes.
const char* FormatOptionName(ImageFormat format);

}  // namespace zelkor::cli

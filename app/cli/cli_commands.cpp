#include "app/cli/cli_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "app/cli/chip_session.h"
#include "app/cli/command_support.h"
#include "app/cli/diagnostics_watch.h"
#include "app/cli/write_command.h"
#include "image_files/image_file.h"
#include "image_files/image_formats.h"
#include "image_files/in_out_error.h"
#include "operations/blank_check_read.h"
#include "operations/board_detection.h"
#include "operations/diagnostics.h"

namespace zelkor::cli {

namespace {

void Detect(const CliRun& run, CommandReport& report) {
  ChipSession session(run, run.request.chip.value_or(Chip::C27C512));
  const Outcome outcome = DetectBoard(session.Op()).outcome;
  if (outcome != Outcome::Done) {
    Failed(run, report, outcome);
    return;
  }
  BoardPort& board = report.board.emplace();
  board.base = run.board.Registers().data;
  if (run.portDevice) board.device = run.portDevice(board.base);
}

// The blank check stops at the first byte its scan meets, in the order of the board's
// counter, not of the chip's addresses: the whole chip is read to name its lowest address
// that is not FF. Where the read does not finish, the byte the check met stands. Where the
// read finds that byte changed, its bits are unstable, and the two reads say so.
void FindLowestNotBlank(ChipSession& session, CommandReport& report) {
  const std::uint32_t met = *report.firstNonBlank;
  const std::uint8_t metValue = *report.firstNonBlankValue;
  const OperationResult read = session.ReadWholeChip();
  if (read.outcome != Outcome::Done) return;
  const std::span<const std::uint8_t> bytes = session.ChipBytes();
  if (bytes[met] != metValue) {
    report.unstable = {
        {met, static_cast<std::uint8_t>(bytes[met] ^ metValue), {metValue, bytes[met]}}};
  }
  report.bytesNotErased = read.bytesNotErased;
  const auto lowest = std::find_if(bytes.begin(), bytes.end(),
                                   [](std::uint8_t byte) { return byte != kErasedByte; });
  if (lowest == bytes.end()) {
    report.firstNonBlank.reset();
    report.firstNonBlankValue.reset();
    return;
  }
  report.firstNonBlank = static_cast<std::uint32_t>(lowest - bytes.begin());
  report.firstNonBlankValue = *lowest;
}

void Blank(const CliRun& run, CommandReport& report) {
  ChipSession session(run, *run.request.chip);
  const OperationResult result = BlankCheck(session.Op(), BlankCheckMode::Interactive);
  run.feedback.Finish();
  switch (result.outcome) {
    case Outcome::Done:
      break;
    case Outcome::NotBlank:
      report.firstNonBlank = session.ChipAddress(result.firstNonBlank->bufferOffset);
      report.firstNonBlankValue = result.firstNonBlank->value;
      FindLowestNotBlank(session, report);
      break;
    default:
      Failed(run, report, result.outcome);
      return;
  }
  SetOutcome(report, result.outcome);
}

// Reads the chip as often as --passes says; the first pass's content stays in the buffer.
std::optional<std::vector<UnstableByte>> ReadPasses(const CliRun& run, ChipSession& session,
                                                    CommandReport& report) {
  std::vector<std::vector<std::uint8_t>> passes;
  for (int pass = 0; pass < run.request.passes; ++pass) {
    const OperationResult result = session.ReadWholeChip();
    if (result.outcome != Outcome::Done) {
      Failed(run, report, result.outcome);
      return std::nullopt;
    }
    if (pass == 0) report.bytesNotErased = result.bytesNotErased;
    passes.emplace_back(session.ChipBytes().begin(), session.ChipBytes().end());
  }
  std::copy(passes.front().begin(), passes.front().end(), session.ChipBytes().begin());
  return FindUnstableBytes(passes);
}

// A file the read would replace: the window asks before it overwrites one.
bool FileExists(const CliRun& run) {
  struct stat info {};
  return run.files.Stat(run.request.file, info) == 0;
}

void Read(const CliRun& run, CommandReport& report) {
  const std::string& file = run.request.file;
  // A whole chip's read is lost when its file cannot be written afterwards: ask first.
  try {
    CheckImageFileSavable(run.files, file);
  } catch (const InOutError& error) {
    Refuse(run, report, CommandOutcome::BadFile,
           FileErrorMessage(CliMessageKind::FileNotSavable, file, error));
    return;
  }
  if (!run.request.force && FileExists(run)) {
    Refuse(run, report, CommandOutcome::BadFile, FileMessage(CliMessageKind::FileExists, file));
    return;
  }
  ChipSession session(run, *run.request.chip);
  const auto unstable = ReadPasses(run, session, report);
  if (!unstable) return;
  report.checksums = ChecksumsOf(session.ChipBytes());
  try {
    SaveImage(run.files, file, FormatFor(run.request), session.ChipBytes());
  } catch (const BadImageFile& error) {
    Refuse(run, report, CommandOutcome::BadFile, MessageOf(error.Problem()));
    return;
  }
  if (run.request.passes > 1) {
    report.unstable = *unstable;
    if (!unstable->empty()) report.outcome = CommandOutcome::Unstable;
  }
}

// Reads the whole chip and reports its bytes other than FF and its checksums; false, with the
// failure reported, when the read did not finish.
bool ReadAndReportChip(const CliRun& run, ChipSession& session, CommandReport& report) {
  const OperationResult result = session.ReadWholeChip();
  if (result.outcome != Outcome::Done) {
    Failed(run, report, result.outcome);
    return false;
  }
  report.bytesNotErased = result.bytesNotErased;
  report.checksums = ChecksumsOf(session.ChipBytes());
  return true;
}

void Verify(const CliRun& run, CommandReport& report) {
  const Chip chip = *run.request.chip;
  const auto image = LoadFile(run, chip, report);
  if (!image) return;
  ChipSession session(run, chip);
  if (!ReadAndReportChip(run, session, report)) return;
  report.mismatches = CompareWithImage(*image, session.ChipBytes());
  if (report.mismatches->empty()) return;
  SetOutcome(report, Outcome::Mismatches);
  // The count the differences' own lines give.
  CliMessage differ{MessageKind::Mismatches};
  differ.count = static_cast<long long>(report.mismatches->size());
  report.reason = differ;
}

// Where a raw file's size is no chip's: its text may be records under a raw file's name.
CliMessage NoChipOfSize(ImageFileReader& reader, const std::string& file) {
  constexpr std::size_t kRecordStart = 2;  // ':' or "S0".."S9"
  std::optional<ImageFormat> looksLike;
  if (reader.IsPlainFile()) {
    looksLike =
        RecordFormatOfText(reader.Read(std::min<std::uint64_t>(reader.Size(), kRecordStart)));
  }
  CliMessage message = FileMessage(
      looksLike ? CliMessageKind::LooksLikeRecords : CliMessageKind::RawSizeTellsNoChip, file);
  message.size = reader.Size();
  message.format = looksLike;
  return message;
}

// The chip a raw file is for, by its size, when the command line names none.
std::optional<Chip> ChipForFile(const CliRun& run, CommandReport& report) {
  if (run.request.chip) return run.request.chip;
  const std::string& file = run.request.file;
  std::optional<CliMessage> why;
  if (FormatFor(run.request) != ImageFormat::Raw) {
    why = FileMessage(CliMessageKind::RecordsTellNoChip, file);
  } else if (run.request.placement.Given()) {
    why = FileMessage(CliMessageKind::PlacedFileTellsNoChip, file);
  } else {
    try {
      ImageFileReader reader(run.files, file);
      const std::uint64_t size = reader.Size();
      if (size == ChipSize(Chip::C27C256)) return Chip::C27C256;
      if (size == ChipSize(Chip::C27C512)) return Chip::C27C512;
      why = NoChipOfSize(reader, file);
    } catch (const InOutError& error) {
      why = FileErrorMessage(CliMessageKind::FileUnreadable, file, error);
    }
  }
  Refuse(run, report, CommandOutcome::BadFile, std::move(*why));
  return std::nullopt;
}

void Checksum(const CliRun& run, CommandReport& report) {
  if (!run.request.file.empty()) {
    const auto chip = ChipForFile(run, report);
    if (!chip) return;
    report.chip = ChipName(*chip);
    report.chipType = chip;
    const auto image = LoadFile(run, *chip, report);
    if (image) report.checksums = ChecksumsOf(*image);
    return;
  }
  ChipSession session(run, *run.request.chip);
  ReadAndReportChip(run, session, report);
}

// The self test runs as the window runs it; what each of its checks came to is noted on the
// way, for the verdict and the JSON object.
void Diag(const CliRun& run, CommandReport& report) {
  ChipSession session(run, run.request.chip.value_or(Chip::C27C512));
  OperationContext& op = session.Op();
  DiagnosticsWatch watch(run.feedback);
  OperationContext watched{op.line, watch, op.chipType, op.lastStepChanged};
  const Outcome outcome = RunDiagnostics(watched).outcome;
  report.diagnostics = watch.Findings();
  if (outcome != Outcome::Done) Failed(run, report, outcome);
}

}  // namespace

CommandReport RunCommand(const CliRun& run) {
  const auto start = std::chrono::steady_clock::now();
  CommandReport report = StartReport(run);
  switch (run.request.command) {
    case Command::Detect:
      Detect(run, report);
      break;
    case Command::Blank:
      Blank(run, report);
      break;
    case Command::Read:
      Read(run, report);
      break;
    case Command::Write:
      Write(run, report);
      break;
    case Command::Verify:
      Verify(run, report);
      break;
    case Command::Checksum:
      Checksum(run, report);
      break;
    case Command::Diag:
      Diag(run, report);
      break;
  }
  KeepWhatWasTold(run, report);
  report.searched = run.board.LastSearch();
  report.duration = std::chrono::steady_clock::now() - start;
  return report;
}

}  // namespace zelkor::cli

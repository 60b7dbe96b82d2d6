#include "app/cli/cli_commands.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/cli/chip_report.h"
#include "app/cli/exit_codes.h"
#include "image/image_buffer.h"
#include "image/image_file.h"
#include "image/image_formats.h"
#include "image/in_out_error.h"
#include "link/delay_unit.h"
#include "link/line_protocol.h"
#include "link/port_registers.h"
#include "link/termination.h"
#include "operations/blank_check_read.h"
#include "operations/write_verify.h"

namespace zelkor::cli {

namespace {

constexpr const char* kInterruptedText = "interrupted; the board is left in its safe state";

std::string Upper(Chip chip) {
  return Is27C512(chip) ? "27C512" : "27C256";
}

ImageFormat FormatFor(const CliRequest& request) {
  return request.format.value_or(ImageFormatOfPath(request.file));
}

// The board, the chip type and the window's fields the operations use, for one command; a
// real board's delay unit is measured first, as at the window's start.
class ChipSession {
 public:
  ChipSession(const CliRun& run, Chip chip)
      : run_(run),
        chipType_(chip),
        line_(run.feedback, chipType_),
        op_{line_, run.feedback, chipType_, lastStepChanged_},
        buffer_(std::make_unique<ImageBytes>()) {
    buffer_->fill(kErasedByte);
    if (run.realBoard) {
      CalibrateDelay(run.timing);
      run.timing.SetThreadPriority(THREAD_PRIORITY_TIME_CRITICAL);
      run.timing.SetPriorityClass(HIGH_PRIORITY_CLASS);
    }
  }
  ~ChipSession() {
    run_.feedback.Finish();
    // As the window closes on a termination signal: the board ends in its safe state.
    if (TerminationRequested() && !run_.feedback.BoardFaultShown()) line_.EnterSafeState();
    if (run_.realBoard) {
      run_.timing.SetPriorityClass(NORMAL_PRIORITY_CLASS);
      run_.timing.SetThreadPriority(THREAD_PRIORITY_NORMAL);
    }
  }
  ChipSession(const ChipSession&) = delete;
  ChipSession& operator=(const ChipSession&) = delete;

  OperationContext& Op() { return op_; }
  Chip ChipType() const { return chipType_; }
  ImageBytes& Buffer() { return *buffer_; }
  // The chip's bytes in the buffer, chip address 0 first.
  std::span<std::uint8_t> ChipBytes() {
    return std::span<std::uint8_t>(*buffer_).subspan(ChipBufferOffset(chipType_));
  }
  std::uint32_t ChipAddress(std::uint16_t bufferOffset) const {
    return bufferOffset - ChipBufferOffset(chipType_);
  }

 private:
  const CliRun& run_;
  Chip chipType_;
  bool lastStepChanged_ = false;
  LineProtocol line_;
  OperationContext op_;
  std::unique_ptr<ImageBytes> buffer_;
};

// What ended a chip operation that did not do its work.
int Failed(const CliRun& run) {
  run.feedback.Finish();
  if (TerminationRequested()) {
    run.err << run.program << ": " << kInterruptedText << '\n';
    return kExitInterrupted;
  }
  return kExitBoardFault;
}

std::optional<std::vector<std::uint8_t>> LoadFile(const CliRun& run, Chip chip) {
  try {
    return LoadImage(run.request.file, FormatFor(run.request), ChipSize(chip),
                     run.request.placement);
  } catch (const BadImageFile& error) {
    run.err << run.program << ": " << error.what() << '\n';
    return std::nullopt;
  }
}

// Reads the whole chip into the session's buffer; false when the read did not complete.
bool ReadWholeChip(const CliRun& run, ChipSession& session) {
  ReadChip(session.Op(), session.Buffer());
  run.feedback.Finish();
  return !TerminationRequested() && !run.feedback.BoardFaultShown();
}

int Detect(const CliRun& run) {
  ChipSession session(run, run.request.chip.value_or(Chip::C27C512));
  if (!session.Op().line.DetectProgrammer()) return Failed(run);
  run.out << "board found at " << Hex(DataPort, 3) << '\n';
  return kExitDone;
}

int Blank(const CliRun& run) {
  ChipSession session(run, *run.request.chip);
  bool isBlank = false;
  std::optional<NonBlankByte> first;
  BlankCheck(session.Op(), BlankCheckMode::Interactive, isBlank, &first);
  run.feedback.Finish();
  const std::string chip = Upper(session.ChipType());
  if (isBlank) {
    run.out << "the " << chip << " is blank\n";
    return kExitDone;
  }
  if (!first || TerminationRequested()) return Failed(run);
  run.out << "the " << chip << " is not blank: the byte at "
          << Hex(session.ChipAddress(first->bufferOffset), 4) << " reads " << Hex(first->value, 2)
          << '\n';
  return kExitDiffers;
}

int Read(const CliRun& run) {
  // A whole chip's read is lost when its file cannot be written afterwards: ask first.
  try {
    CheckImageFileSavable(run.request.file);
  } catch (const InOutError& error) {
    run.err << run.program << ": " << run.request.file << ": " << ReasonOf(error) << '\n';
    return kExitBadUsage;
  }
  ChipSession session(run, *run.request.chip);
  if (!ReadWholeChip(run, session)) return Failed(run);
  try {
    SaveImage(run.request.file, FormatFor(run.request), session.ChipBytes());
  } catch (const BadImageFile& error) {
    run.err << run.program << ": " << error.what() << '\n';
    PrintChecksums(run.out, session.ChipBytes());
    return kExitBadUsage;
  }
  PrintChecksums(run.out, session.ChipBytes());
  return kExitDone;
}

int Verify(const CliRun& run) {
  const Chip chip = *run.request.chip;
  const auto image = LoadFile(run, chip);
  if (!image) return kExitBadUsage;
  ChipSession session(run, chip);
  if (!ReadWholeChip(run, session)) return Failed(run);
  PrintChecksums(run.out, session.ChipBytes());
  const std::vector<ChipMismatch> mismatches = CompareWithImage(*image, session.ChipBytes());
  if (mismatches.empty()) return kExitDone;
  PrintMismatches(run.out, mismatches);
  return kExitDiffers;
}

int Write(const CliRun& run) {
  const Chip chip = *run.request.chip;
  const auto image = LoadFile(run, chip);
  if (!image) return kExitBadUsage;
  ChipSession session(run, chip);
  std::copy(image->begin(), image->end(), session.ChipBytes().begin());
  bool isBlank = false;
  std::optional<NonBlankByte> first;
  std::vector<ChipMismatch> mismatches;
  const WriteRequest request{session.Buffer(), [&] { return run.request.algorithm; },
                             [&] {
                               BlankCheck(session.Op(), BlankCheckMode::Silent, isBlank, &first);
                               // --force overwrites a chip that answered with data, never a board
                               // that did not.
                               run.feedback.AnswerQuestions(run.request.force && first
                                                                ? ConfirmAnswer::Yes
                                                                : ConfirmAnswer::No);
                             },
                             isBlank,
                             [&](std::uint16_t offset, std::uint8_t expected, std::uint8_t read) {
                               mismatches.push_back({session.ChipAddress(offset), expected, read});
                             }};
  const WriteOutcome outcome = WriteChip(session.Op(), request);
  run.feedback.Finish();
  switch (outcome) {
    case WriteOutcome::Verified:
    case WriteOutcome::Mismatches: {
      // The chip holds the image except where the verify pass read something else.
      std::vector<std::uint8_t> content(image->begin(), image->end());
      for (const ChipMismatch& m : mismatches) content[m.address] = m.read;
      PrintChecksums(run.out, content);
      if (mismatches.empty()) return kExitDone;
      PrintMismatches(run.out, mismatches);
      return kExitDiffers;
    }
    case WriteOutcome::NotProgrammable:
      run.err << run.program << ": a byte of the " << Upper(chip) << " could not be programmed\n";
      return kExitDiffers;
    case WriteOutcome::Refused:
      if (!first || TerminationRequested()) return Failed(run);
      run.err << run.program << ": the " << Upper(chip) << " is not blank: the byte at "
              << Hex(session.ChipAddress(first->bufferOffset), 4) << " reads "
              << Hex(first->value, 2) << "; --force writes it anyway\n";
      return kExitDiffers;
    case WriteOutcome::Stopped:
    case WriteOutcome::Interrupted:
      break;
  }
  return Failed(run);
}

// The chip a raw file is for, by its size, when the command line names none.
std::optional<Chip> ChipForFile(const CliRun& run) {
  if (run.request.chip) return run.request.chip;
  const std::string& file = run.request.file;
  if (FormatFor(run.request) != ImageFormat::Raw) {
    run.err << run.program << ": " << file
            << ": a HEX or S-record file does not tell the chip; give --chip 27c256|27c512\n";
    return std::nullopt;
  }
  if (run.request.placement.Given()) {
    run.err << run.program << ": " << file
            << ": a placed file does not tell the chip; give --chip 27c256|27c512\n";
    return std::nullopt;
  }
  try {
    const std::uint64_t size = ImageFileReader(file).Size();
    if (size == ChipSize(Chip::C27C256)) return Chip::C27C256;
    if (size == ChipSize(Chip::C27C512)) return Chip::C27C512;
    run.err << run.program << ": " << file << ": " << size
            << " bytes; a raw image holds 32768 (27C256) or 65536 (27C512)\n";
  } catch (const InOutError& error) {
    run.err << run.program << ": " << file << ": " << ReasonOf(error) << '\n';
  }
  return std::nullopt;
}

int Checksum(const CliRun& run) {
  if (!run.request.file.empty()) {
    const auto chip = ChipForFile(run);
    if (!chip) return kExitBadUsage;
    const auto image = LoadFile(run, *chip);
    if (!image) return kExitBadUsage;
    PrintChecksums(run.out, *image);
    return kExitDone;
  }
  ChipSession session(run, *run.request.chip);
  if (!ReadWholeChip(run, session)) return Failed(run);
  PrintChecksums(run.out, session.ChipBytes());
  return kExitDone;
}

}  // namespace

int RunCommand(const CliRun& run) {
  switch (run.request.command) {
    case Command::Detect:
      return Detect(run);
    case Command::Blank:
      return Blank(run);
    case Command::Read:
      return Read(run);
    case Command::Write:
      return Write(run);
    case Command::Verify:
      return Verify(run);
    case Command::Checksum:
      return Checksum(run);
  }
  return kExitBadUsage;
}

}  // namespace zelkor::cli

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
#include "operations/board_detection.h"
#include "operations/write_verify.h"

namespace zelkor::cli {

namespace {

constexpr const char* kInterruptedText = "interrupted; the board is left in its safe state";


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
    if (TerminationRequested() && !line_.FirstFault()) line_.EnterSafeState();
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
int Failed(const CliRun& run, Outcome outcome) {
  run.feedback.Finish();
  if (outcome == Outcome::Interrupted) run.err << run.program << ": " << kInterruptedText << '\n';
  return ExitCodeOf(outcome);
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

// Reads the whole chip into the session's buffer.
Outcome ReadWholeChip(const CliRun& run, ChipSession& session) {
  const Outcome outcome = ReadChip(session.Op(), session.Buffer()).outcome;
  run.feedback.Finish();
  return outcome;
}

int Detect(const CliRun& run) {
  ChipSession session(run, run.request.chip.value_or(Chip::C27C512));
  const Outcome outcome = DetectBoard(session.Op()).outcome;
  if (outcome != Outcome::Done) return Failed(run, outcome);
  run.out << "board found at " << Hex(DataPort, 3) << '\n';
  return kExitDone;
}

int Blank(const CliRun& run) {
  ChipSession session(run, *run.request.chip);
  bool isBlank = false;
  const OperationResult result = BlankCheck(session.Op(), BlankCheckMode::Interactive, isBlank);
  run.feedback.Finish();
  const std::string chip = ChipName(session.ChipType());
  switch (result.outcome) {
    case Outcome::Done:
      run.out << "the " << chip << " is blank\n";
      break;
    case Outcome::NotBlank:
      run.out << "the " << chip << " is not blank: the byte at "
              << Hex(session.ChipAddress(result.firstNonBlank->bufferOffset), 4) << " reads "
              << Hex(result.firstNonBlank->value, 2) << '\n';
      break;
    default:
      return Failed(run, result.outcome);
  }
  return ExitCodeOf(result.outcome);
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
  const Outcome outcome = ReadWholeChip(run, session);
  if (outcome != Outcome::Done) return Failed(run, outcome);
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
  const Outcome outcome = ReadWholeChip(run, session);
  if (outcome != Outcome::Done) return Failed(run, outcome);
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
  const WriteRequest request{
      session.Buffer(), [&] { return run.request.algorithm; },
      [&] {
        const OperationResult check = BlankCheck(session.Op(), BlankCheckMode::Silent, isBlank);
        // --force overwrites a chip that answered with data, never a board
        // that did not.
        run.feedback.AnswerQuestions(run.request.force && check.firstNonBlank ? ConfirmAnswer::Yes
                                                                              : ConfirmAnswer::No);
        return check;
      },
      isBlank};
  const OperationResult result = WriteChip(session.Op(), request);
  run.feedback.Finish();
  switch (result.outcome) {
    case Outcome::Done:
    case Outcome::Mismatches: {
      // The chip holds the image except where the verify pass read something else.
      std::vector<std::uint8_t> content(image->begin(), image->end());
      std::vector<ChipMismatch> mismatches;
      for (const ByteMismatch& m : result.mismatches) {
        mismatches.push_back({session.ChipAddress(m.bufferOffset), m.expected, m.read});
        content[mismatches.back().address] = m.read;
      }
      PrintChecksums(run.out, content);
      if (!mismatches.empty()) PrintMismatches(run.out, mismatches);
      break;
    }
    case Outcome::NotProgrammable:
      run.err << run.program << ": a byte of the " << ChipName(chip)
              << " could not be programmed\n";
      break;
    case Outcome::Refused:
      run.err << run.program << ": the " << ChipName(chip) << " is not blank";
      if (const auto& first = result.firstNonBlank) {
        run.err << ": the byte at " << Hex(session.ChipAddress(first->bufferOffset), 4) << " reads "
                << Hex(first->value, 2);
      }
      run.err << "; --force writes it anyway\n";
      break;
    default:
      return Failed(run, result.outcome);
  }
  return ExitCodeOf(result.outcome);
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
  const Outcome outcome = ReadWholeChip(run, session);
  if (outcome != Outcome::Done) return Failed(run, outcome);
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

/*
 * The blank check, the blank verdict on content already read, and the whole-chip read share one
 * frame: faults forgotten, the opening's board search, their own work, the closing, the read
 * power-down, and FinalOutcome weighing termination and board faults over their own outcome. The
 * check and the read give RunAddressScan one access per sub-address. The check stops at the first
 * byte that does not verify as 0xFF, while the read stores every byte into a scratch copy. The
 * verdict on content walks the same scan order over the buffer and leaves the chip alone.
 */
#include "operations/blank_check_read.h"

#include <memory>
#include <optional>

namespace zelkor {

namespace {

// Offsets are visited in the scan's own order, each step and then each sub-address, scrambled as
// the scan scrambles them. The byte returned is therefore the one a real check would stop at.
// Nullopt when every visited byte equals kErasedByte.
std::optional<NonBlankByte> FirstNonBlankInScanOrder(const Chip& chip, const ImageBytes& content) {
  for (int scanIndex = 0; scanIndex < kScanSteps; ++scanIndex) {
    for (const SubAddress& sub : SubAddresses(chip)) {
      const std::uint16_t offset = ScrambleAddress(ScanValue(scanIndex, sub));
      if (content[offset] != kErasedByte) return NonBlankByte{offset, content[offset]};
    }
  }
  return std::nullopt;
}

}  // namespace

OperationResult BlankCheck(OperationContext& op, BlankCheckMode mode) {
  const bool interactive = mode == BlankCheckMode::Interactive;
  op.line.ForgetFaults();
  OperationResult result;
  if (OpenOperation(op)) {
    PowerUpForReading(op);
    if (!interactive) op.feedback.ShowStatus({StatusKind::BlankChecking});
    // The silent check shows no status line every 256 steps; it still turns outputs on per step
    // and shows the closing line.
    ScanVariant scan{Pass::BlankCheck, interactive, true, true, [&](std::uint16_t scanValue) {
                       std::uint8_t read = kErasedByte;
                       if (op.line.VerifyByte(kErasedByte, read)) return true;
                       // A byte that fails verification is recorded and the scan stops with
                       // AccessStopped.
                       result.firstNonBlank = {ScrambleAddress(scanValue), read};
                       if (interactive) op.feedback.Tell({MessageKind::NotBlank});
                       return false;
                     }};
    const ScanOutcome scanned = RunAddressScan(op, scan);
    if (scanned == ScanOutcome::Completed) {
      if (interactive) op.feedback.Tell({MessageKind::Blank});
      result.blank = true;
    }
    // A recorded byte outweighs the scan's own ending; otherwise a completed scan gives Done and a
    // miscount or interruption its own outcome.
    result.outcome = result.firstNonBlank ? Outcome::NotBlank : OutcomeOf(scanned);
  }
  // Closing and power-down run even when the opening failed; the power-down itself leaves an
  // unfound board alone.
  CloseOperation(op);
  PowerDownAfterReading(op);
  result.outcome = FinalOutcome(op, result.outcome);
  return result;
}

OperationResult BlankCheckOfRead(OperationContext& op, const ImageBytes& content) {
  op.line.ForgetFaults();
  OperationResult result;
  if (OpenOperation(op)) {
    result.firstNonBlank = FirstNonBlankInScanOrder(op.chipType, content);
    // Blank exactly when no byte was found; no counting check is made here.
    result.blank = !result.firstNonBlank;
    result.outcome = result.blank ? Outcome::Done : Outcome::NotBlank;
    // The chip's outputs off, as the check's scan leaves them, so that the programming that
    // may follow starts from the levels it always starts from.
    op.line.SetChipOutputs(false);
  }
  CloseOperation(op);
  PowerDownAfterReading(op);
  result.outcome = FinalOutcome(op, result.outcome);
  return result;
}

OperationResult ReadChip(OperationContext& op, ImageBytes& buffer) {
  op.line.ForgetFaults();
  OperationResult result;
  if (OpenOperation(op)) {
    int count = 0;
    // A heap copy of the whole buffer, so bytes outside the chip's range keep their values when it
    // is copied back.
    const auto scratch = std::make_unique<ImageBytes>(buffer);
    PowerUpForReading(op);
    ScanVariant scan{Pass::Read, true, true, true, [&](std::uint16_t scanValue) {
                       const std::uint8_t byte = op.line.ReadDataByte();
                       (*scratch)[ScrambleAddress(scanValue)] = byte;
                       // Counts the bytes other than the erased value for the read's report.
                       if (byte != kErasedByte) ++count;
                       return true;
                     }};
    const ScanOutcome scanned = RunAddressScan(op, scan);
    // Only a completed scan replaces the buffer and reports the count; a stopped, interrupted or
    // miscounted scan leaves the buffer as it was.
    if (scanned == ScanOutcome::Completed) {
      buffer = *scratch;
      result.bytesNotErased = count;
      op.feedback.Tell({MessageKind::BytesRead, count});
      op.feedback.BufferChanged(BufferEvent::ReadFromChip);
    }
    result.outcome = OutcomeOf(scanned);
  }
  CloseOperation(op);
  PowerDownAfterReading(op);
  result.outcome = FinalOutcome(op, result.outcome);
  return result;
}

}  // namespace zelkor

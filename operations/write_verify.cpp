#include "operations/write_verify.h"

#include <string>

#include "link/termination.h"
#include "link/wait_clock.h"

namespace zelkor {

namespace {

std::uint8_t ImageByte(const ImageBytes& image, std::uint16_t scanValue) {
  return image[ScrambleAddress(scanValue)];
}

// After the silent blank check: false ends the write before anything is programmed.
bool OperatorAllowsWrite(OperationContext& op, bool isBlank) {
  if (TerminationRequested()) return false;
  return isBlank || op.feedback.Confirm(kOverwriteQuestion) == ConfirmAnswer::Yes;
}

WriteAlgorithm PowerUpForProgramming(OperationContext& op, const WriteRequest& request) {
  op.line.SetVcc(kVolts6);
  if (Is27C512(op.chipType)) {
    op.line.SetCeLine(false);
  } else {
    op.line.SetVpp(kVolts0);
  }
  op.line.SyncCounter();
  op.feedback.SetGaugeMax(kLastScanIndex);
  return request.algorithm();
}

// Gives the byte at the scan value one pulse and notes its width where the clock measured one.
void Pulse(OperationContext& op, PulseAudit& audit, std::uint16_t value, std::uint16_t width) {
  const std::optional<std::uint64_t> widthNs = op.line.ProgramPulse(width);
  if (widthNs) audit.Record(ScrambleAddress(value) - ChipBufferOffset(op.chipType), *widthNs);
}

// One pass that loads each byte other than 0xFF into the latch and gives it one pulse.
ScanOutcome PulsePass(OperationContext& op, const ImageBytes& image, const char* prefix,
                      std::uint16_t width, bool closingStatusLine, PulseAudit& audit) {
  return RunAddressScan(op, {prefix, true, false, closingStatusLine, [&](std::uint16_t value) {
                               const std::uint8_t byte = ImageByte(image, value);
                               if (byte == kErasedByte) return true;
                               if (!op.line.LoadDataLatch(byte)) return false;
                               Pulse(op, audit, value, width);
                               return true;
                             }});
}

// Verifies each byte at the programming supply and adds short pulses until it reads back.
ScanOutcome RapidRestorePass(OperationContext& op, const ImageBytes& image, bool& gaveUp,
                             PulseAudit& audit) {
  return RunAddressScan(op, {kRapidPhase2Prefix, true, false, true, [&](std::uint16_t value) {
                               const std::uint8_t byte = ImageByte(image, value);
                               if (byte == kErasedByte) return true;
                               if (!op.line.LoadDataLatch(byte)) return false;
                               for (int attempt = 1;; ++attempt) {
                                 if (attempt == kRapidGiveUpAttempt) {
                                   op.feedback.ShowMessage(kNotProgrammableText);
                                   gaveUp = true;
                                   return false;
                                 }
                                 if (op.line.VerifyByte(byte)) return true;
                                 Pulse(op, audit, value, kRapidPulseUnits);
                               }
                             }});
}

ScanOutcome VerifyPass(OperationContext& op, const WriteRequest& request, int& errors) {
  op.line.SetVcc(kVolts5);
  op.line.SetCeLine(false);
  op.line.SyncCounter();
  op.feedback.SetGaugePosition(0);
  op.feedback.SetGaugeMax(kLastScanIndex);
  return RunAddressScan(op, {kVerifyPrefix, true, true, true, [&](std::uint16_t value) {
                               const std::uint8_t expected = ImageByte(request.image, value);
                               std::uint8_t read = expected;
                               if (op.line.VerifyByte(expected, read)) return true;
                               ++errors;
                               if (request.mismatchSeen) {
                                 request.mismatchSeen(ScrambleAddress(value), expected, read);
                               }
                               return true;
                             }});
}

// Only where the clock measured the pulses: without a bound clock there are no figures.
void NoteAudit(const WriteRequest& request, const PulseAudit& audit) {
  if (!request.pulseFigures || !BoundWaitClock()) return;
  *request.pulseFigures = audit.Figures();
}

WriteOutcome Stopped(ScanOutcome outcome, bool gaveUp) {
  if (outcome == ScanOutcome::Interrupted) return WriteOutcome::Interrupted;
  return gaveUp ? WriteOutcome::NotProgrammable : WriteOutcome::Stopped;
}

// The passes of the chosen algorithm and the verify pass, each only after the one before
// it has completed.
WriteOutcome ProgramAndVerify(OperationContext& op, const WriteRequest& request) {
  const WriteAlgorithm algorithm = PowerUpForProgramming(op, request);
  bool gaveUp = false;
  ScanOutcome outcome;
  if (algorithm == WriteAlgorithm::Normal) {
    PulseAudit audit(kNormalPulseUnits);
    outcome = PulsePass(op, request.image, kNormalPrefix, kNormalPulseUnits, true, audit);
    NoteAudit(request, audit);
  } else {
    PulseAudit audit(kRapidPulseUnits);
    outcome = PulsePass(op, request.image, kRapidPhase1Prefix, kRapidPulseUnits, false, audit);
    // Phase 1's last step brought the counter round: phase 2 starts where it started.
    if (outcome == ScanOutcome::Completed) {
      outcome = RapidRestorePass(op, request.image, gaveUp, audit);
    }
    NoteAudit(request, audit);
  }
  if (outcome != ScanOutcome::Completed) return Stopped(outcome, gaveUp);
  int errors = 0;
  outcome = VerifyPass(op, request, errors);
  if (outcome != ScanOutcome::Completed) return Stopped(outcome, gaveUp);
  op.feedback.ShowMessage(errors == 0 ? std::string(kWrittenWithoutErrorsText)
                                      : kMismatchPrefix + std::to_string(errors) + kMismatchSuffix);
  op.feedback.SetBufferStatus(op.feedback.BufferStatus() + kBufferWrittenSuffix);
  return errors == 0 ? WriteOutcome::Verified : WriteOutcome::Mismatches;
}

}  // namespace

WriteOutcome WriteChip(OperationContext& op, const WriteRequest& request) {
  request.silentBlankCheck();
  op.feedback.SetWindowEnabled(false);
  op.feedback.SetHourglass(true);
  WriteOutcome outcome = WriteOutcome::Refused;
  if (OperatorAllowsWrite(op, request.isBlank)) {
    op.feedback.RepaintWindow();
    outcome = ProgramAndVerify(op, request);
  } else if (TerminationRequested()) {
    outcome = WriteOutcome::Interrupted;
  }
  CloseOperation(op);
  op.feedback.RepaintWindow();
  op.line.EnterSafeState();
  return outcome;
}

}  // namespace zelkor

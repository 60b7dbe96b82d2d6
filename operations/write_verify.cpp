#include "operations/write_verify.h"

#include "line_protocol/termination.h"
#include "operations/blank_check_read.h"
#include "timing/wait_clock.h"

namespace zelkor {

namespace {

std::uint8_t ImageByte(const ImageBytes& image, std::uint16_t scanValue) {
  return image[ScrambleAddress(scanValue)];
}

// Whether the byte at the scan value gets pulses: never one the image leaves erased, and in a
// patch never one the chip already holds.
bool ToProgram(const WriteRequest& request, std::uint16_t scanValue) {
  const std::uint8_t byte = ImageByte(request.image, scanValue);
  if (byte == kErasedByte) return false;
  return !request.onlyChangedBytes || !request.chipAsRead ||
         ImageByte(*request.chipAsRead, scanValue) != byte;
}

// The answer given in advance to the question before a chip that is not blank is written over.
ConfirmAnswer AnswerInAdvance(OverwriteChoice choice, const OperationResult& check) {
  const bool chipAnsweredWithData = check.firstNonBlank.has_value();
  return choice == OverwriteChoice::Always && chipAnsweredWithData ? ConfirmAnswer::Yes
                                                                   : ConfirmAnswer::No;
}

// After the silent blank check: false ends the write before anything is programmed. A board
// the check did not find, where it is left alone, or found faulty where that ends the
// operation, ends it without the question.
bool OperatorAllowsWrite(OperationContext& op, const OperationResult& check,
                         OverwriteChoice choice) {
  if (TerminationRequested() || !op.line.MayDrive() || EndedAtOpening(op)) return false;
  if (check.blank) return true;
  if (choice == OverwriteChoice::Ask) {
    return op.feedback.Ask(Question::OverwriteNotBlank) == ConfirmAnswer::Yes;
  }
  const ConfirmAnswer answer = AnswerInAdvance(choice, check);
  op.feedback.AnsweredInAdvance(Question::OverwriteNotBlank, answer);
  return answer == ConfirmAnswer::Yes;
}

void PowerUpForProgramming(OperationContext& op) {
  op.line.SetVcc(kVolts6);
  if (Is27C512(op.chipType)) {
    op.line.SetCeLine(false);
  } else {
    op.line.SetVpp(kVolts0);
  }
  op.line.SyncCounter();
  op.feedback.SetGaugeMax(kLastScanIndex);
}

// Gives the byte at the scan value one pulse and notes its width where the clock measured one.
void Pulse(OperationContext& op, PulseAudit& audit, std::uint16_t value, std::uint16_t width) {
  const std::optional<std::uint64_t> widthNs = op.line.ProgramPulse(width);
  if (widthNs) audit.Record(ScrambleAddress(value) - ChipBufferOffset(op.chipType), *widthNs);
}

// One pass that loads each byte to program into the latch and gives it one pulse.
struct PulsePassKind {
  Pass pass;
  std::uint16_t width;
  bool closingStatusLine;
};

ScanOutcome PulsePass(OperationContext& op, const WriteRequest& request, const PulsePassKind& kind,
                      int& pulses, PulseAudit& audit) {
  return RunAddressScan(op,
                        {kind.pass, true, false, kind.closingStatusLine, [&](std::uint16_t value) {
                           if (!ToProgram(request, value)) return true;
                           const std::uint8_t byte = ImageByte(request.image, value);
                           if (!op.line.LoadDataLatch(byte)) return false;
                           Pulse(op, audit, value, kind.width);
                           ++pulses;
                           return true;
                         }});
}

// Verifies each byte phase 1 pulsed, at the programming supply, and adds short pulses until it
// reads back; a byte that needed more than a sound cell does is noted as marginal.
ScanOutcome RapidRestorePass(OperationContext& op, const WriteRequest& request,
                             OperationResult& result, PulseAudit& audit) {
  return RunAddressScan(
      op, {Pass::RapidPhase2, true, false, true, [&](std::uint16_t value) {
             if (!ToProgram(request, value)) return true;
             const std::uint8_t byte = ImageByte(request.image, value);
             if (!op.line.LoadDataLatch(byte)) return false;
             std::uint8_t read = byte;
             for (int added = 0;; ++added) {
               if (added + 1 == kRapidGiveUpAttempt) {
                 op.feedback.Tell({MessageKind::NotProgrammable});
                 result.givenUp = GivenUpByte{ScrambleAddress(value), byte, read, added};
                 return false;
               }
               if (op.line.VerifyByte(byte, read)) {
                 if (added > kMarginalAbovePulses) {
                   result.marginal.push_back({ScrambleAddress(value), added});
                 }
                 return true;
               }
               Pulse(op, audit, value, kRapidPulseUnits);
               ++result.pulses.rapidPhase2;
             }
           }});
}

ScanOutcome VerifyPass(OperationContext& op, const WriteRequest& request, OperationResult& result) {
  op.line.SetVcc(kVolts5);
  op.line.SetCeLine(false);
  op.line.SyncCounter();
  op.feedback.SetGaugePosition(0);
  op.feedback.SetGaugeMax(kLastScanIndex);
  return RunAddressScan(op,
                        {Pass::Verify, true, true, true, [&](std::uint16_t value) {
                           const std::uint8_t expected = ImageByte(request.image, value);
                           std::uint8_t read = expected;
                           if (op.line.VerifyByte(expected, read)) return true;
                           ++result.mismatchCount;
                           result.mismatches.push_back({ScrambleAddress(value), expected, read});
                           return true;
                         }});
}

// Only where the clock measured the pulses: where the waits hold on no clock there are no
// figures.
void NoteAudit(OperationContext& op, const PulseAudit& audit, OperationResult& result) {
  if (op.line.Board().Clock()) result.pulseWidths = audit.Figures();
}

Outcome Stopped(ScanOutcome outcome, const std::optional<GivenUpByte>& givenUp) {
  return givenUp ? Outcome::NotProgrammable : OutcomeOf(outcome);
}

// The passes of the chosen algorithm and the verify pass, each only after the one before
// it has completed.
Outcome ProgramAndVerify(OperationContext& op, const WriteRequest& request,
                         OperationResult& result) {
  PowerUpForProgramming(op);
  ScanOutcome outcome;
  if (request.algorithm == WriteAlgorithm::Normal) {
    PulseAudit audit(kNormalPulseUnits);
    outcome = PulsePass(op, request, {Pass::Programming, kNormalPulseUnits, true},
                        result.pulses.normal, audit);
    NoteAudit(op, audit, result);
  } else {
    PulseAudit audit(kRapidPulseUnits);
    outcome = PulsePass(op, request, {Pass::RapidPhase1, kRapidPulseUnits, false},
                        result.pulses.rapidPhase1, audit);
    // Phase 1's last step brought the counter round: phase 2 starts where it started.
    if (outcome == ScanOutcome::Completed) outcome = RapidRestorePass(op, request, result, audit);
    NoteAudit(op, audit, result);
  }
  if (outcome != ScanOutcome::Completed) return Stopped(outcome, result.givenUp);
  outcome = VerifyPass(op, request, result);
  if (outcome != ScanOutcome::Completed) return Stopped(outcome, result.givenUp);
  const int errors = result.mismatchCount;
  op.feedback.Tell(errors == 0 ? OperatorMessage{MessageKind::WrittenWithoutErrors}
                               : OperatorMessage{MessageKind::Mismatches, errors});
  op.feedback.BufferChanged(BufferEvent::WrittenToChip);
  return errors == 0 ? Outcome::Done : Outcome::Mismatches;
}

}  // namespace

OperationResult WriteChip(OperationContext& op, const WriteRequest& request) {
  op.line.ForgetFaults();
  const OperationResult check = request.chipAsRead ? BlankCheckOfRead(op, *request.chipAsRead)
                                                   : BlankCheck(op, BlankCheckMode::Silent);
  OperationResult result;
  result.blank = check.blank;
  result.firstNonBlank = check.firstNonBlank;
  op.feedback.Stage(OperationStage::Opening);
  Outcome outcome = Outcome::Refused;
  const bool programming = OperatorAllowsWrite(op, check, request.overwrite);
  if (programming) {
    op.feedback.Stage(OperationStage::LongStretch);
    op.feedback.Stage(OperationStage::ProgrammingVoltageAhead);
    outcome = ProgramAndVerify(op, request, result);
  }
  CloseOperation(op);
  op.feedback.Stage(OperationStage::LongStretch);
  // A fault that ended the opening left the board powered down by the failed latch load.
  if (op.line.MayDrive() && !EndedAtOpening(op)) op.line.EnterSafeState();
  if (programming) op.feedback.Stage(OperationStage::SafeAgain);
  // A counter that failed the silent check is a faulty board, whatever came after it.
  if (check.outcome == Outcome::CountError) outcome = Outcome::CountError;
  result.outcome = FinalOutcome(op, outcome);
  return result;
}

}  // namespace zelkor

/*
 * Supplies the phases each chip operation strings together in order: OpenOperation,
 * PowerUpForReading, RunAddressScan, CloseOperation and PowerDownAfterReading, with FinalOutcome
 * last. RunAddressScan drives every step the same way: outputs on where asked, then per
 * sub-address its top address lines and the variant's access, then outputs off and one counter
 * step. Each step stores whether the counter's feedback changed in op.lastStepChanged, which the
 * check after the loop reads. The outcome helpers map a scan's ending and the line protocol's
 * noted faults onto one Outcome.
 */
#include "operations/operation_frame.h"

#include "line_protocol/termination.h"
#include "timing/safe_point_pauses.h"

namespace zelkor {

namespace {

void ShowProgress(OperationContext& op, const ScanVariant& variant, int scanIndex, int stepBytes) {
  op.feedback.ShowStatus(PassAddressReport(variant.pass, ScanAddress(scanIndex, stepBytes)));
}

void SelectSubAddress(LineProtocol& line, const SubAddress& sub) {
  // The lines are set in the order the sub-address lists them.
  for (const LineCall& call : sub.Calls()) {
    if (call.line == TopLine::A15) {
      line.SetA15(call.high);
    } else {
      line.SetA14(call.high);
    }
  }
}

}  // namespace

std::uint16_t ScanAddress(int scanIndex, int stepBytes) {
  // The product is kept to 16 bits: index 16383 at 4 bytes a step gives 65532, while 16384 at 4
  // would wrap to 0.
  return static_cast<std::uint16_t>(static_cast<unsigned>(scanIndex * stepBytes) & 0xFFFFu);
}

bool OpenOperation(OperationContext& op) {
  op.line.Board().SafePoint(AheadOfSafePoint::Setup);
  op.feedback.Stage(OperationStage::Opening);
  op.feedback.ShowStatus({StatusKind::Initialising});
  // An unanswered search fails at once; a faulty answer ends the operation only in EndsOperation
  // mode.
  return op.line.DetectProgrammer() && !EndedAtOpening(op);
}

bool EndedAtOpening(const OperationContext& op) {
  return op.openingFault == OpeningFault::EndsOperation && op.line.FirstFault().has_value();
}

void PowerUpForReading(OperationContext& op) {
  op.line.SetVcc(kVolts5);
  op.line.SetCeLine(false);
  op.line.SyncCounter();
  op.feedback.SetGaugeMax(kLastScanIndex);
}

ScanOutcome RunAddressScan(OperationContext& op, const ScanVariant& variant) {
  const Chip chip = op.chipType;
  const int stepBytes = StepBytes(chip);
  for (int scanIndex = 0; scanIndex < kScanSteps; ++scanIndex) {
    // Checked before any line changes at a step, so an interrupted scan stops between counter
    // steps.
    if (TerminationRequested()) return ScanOutcome::Interrupted;
    op.line.Board().SafePoint(AheadOfSafePoint::Step);
    // Step 0 and every 256th step update the gauge and progress; the status line only where the
    // variant asks.
    if (scanIndex % kStatusEverySteps == 0) {
      if (variant.statusEvery256) ShowProgress(op, variant, scanIndex, stepBytes);
      op.feedback.SetGaugePosition(scanIndex);
      op.feedback.Progress({variant.pass, scanIndex, kScanSteps});
    }
    if (variant.outputsOnAtStepStart) op.line.SetChipOutputs(true);
    for (const SubAddress& sub : SubAddresses(chip)) {
      SelectSubAddress(op.line, sub);
      // A false access returns at once, before this step's outputs go off or the counter steps.
      if (!variant.access(ScanValue(scanIndex, sub))) return ScanOutcome::AccessStopped;
    }
    op.line.SetChipOutputs(false);
    // Overwritten at every step, so only the last step's value reaches the check below.
    op.lastStepChanged = op.line.CounterStep();
  }
  op.line.Board().SafePoint(AheadOfSafePoint::Setup);
  // Only the last step must bring the counter's feedback round to where the scan began.
  if (!op.lastStepChanged) {
    op.feedback.Tell({MessageKind::CountError});
    return ScanOutcome::CountError;
  }
  if (variant.closingStatusLine) {
    ShowProgress(op, variant, kLastScanIndex, stepBytes);
    op.feedback.SetGaugePosition(kLastScanIndex);
  }
  op.feedback.Progress({variant.pass, kScanSteps, kScanSteps});
  return ScanOutcome::Completed;
}

Outcome OutcomeOf(ScanOutcome scan) {
  switch (scan) {
    case ScanOutcome::Completed:
    // A stopped access carries its own reason elsewhere, so both map to Done.
    case ScanOutcome::AccessStopped:
      break;
    case ScanOutcome::CountError:
      return Outcome::CountError;
    case ScanOutcome::Interrupted:
      return Outcome::Interrupted;
  }
  return Outcome::Done;
}

Outcome FinalOutcome(const OperationContext& op, Outcome own) {
  // Interruption outweighs everything, then the first noted fault: NoBoard stays NoBoard, any
  // other fault becomes LatchFault.
  if (own == Outcome::Interrupted || TerminationRequested()) return Outcome::Interrupted;
  if (const auto fault = op.line.FirstFault()) {
    return *fault == BoardFault::NoBoard ? Outcome::NoBoard : Outcome::LatchFault;
  }
  return own;
}

void CloseOperation(OperationContext& op) {
  op.feedback.Stage(OperationStage::Closing);
}

void PowerDownAfterReading(OperationContext& op) {
  if (!op.line.MayDrive()) return;
  // Programming voltage goes off before the supply.
  op.line.SetVpp(kVolts0);
  op.line.SetVcc(kVolts0);
}

}  // namespace zelkor

#include "operations/diagnostics.h"

#include <array>

#include "line_protocol/termination.h"
#include "timing/delay_unit.h"
#include "timing/safe_point_pauses.h"

namespace zelkor {

namespace {

struct VoltageLevel {
  SupplyRail rail;
  std::uint8_t volts;
};

constexpr std::array<VoltageLevel, 6> kVoltageLevels{{
    {SupplyRail::Vcc, kVolts0},
    {SupplyRail::Vcc, kVolts5},
    {SupplyRail::Vcc, kVolts6},
    {SupplyRail::Vpp, kVolts0},
    {SupplyRail::Vpp, kVolts5},
    {SupplyRail::Vpp, kVolts12},
}};

// Each pass is one full cycle of the counter, which must end with its feedback change.
bool CounterTest(OperationContext& op, Outcome& outcome) {
  op.feedback.ShowStatus({StatusKind::CounterTest});
  op.feedback.SetGaugeMax(kTestPassGaugeMax);
  op.feedback.Progress({Pass::CounterTest, 0, kCounterTestPasses});
  for (int pass = 0; pass < kCounterTestPasses; ++pass) {
    op.line.SetChipOutputs(false);
    for (int step = 0; step < kScanSteps; ++step) {
      if (TerminationRequested()) return false;
      op.lastStepChanged = op.line.CounterStep();
    }
    if (!op.lastStepChanged) {
      outcome = Outcome::CountError;
      op.feedback.Tell({MessageKind::CountError});
      op.line.PowerDown(true);
      return false;
    }
    op.feedback.SetGaugePosition(pass);
    op.feedback.Progress({Pass::CounterTest, pass + 1, kCounterTestPasses});
  }
  op.feedback.SetGaugePosition(0);
  return true;
}

bool LatchTest(OperationContext& op) {
  op.feedback.ShowStatus({StatusKind::LatchTest});
  op.feedback.Progress({Pass::LatchTest, 0, kLatchTestPasses});
  for (int pass = 0; pass < kLatchTestPasses; ++pass) {
    for (int value = 0; value < kLatchTestValues; ++value) {
      if (TerminationRequested()) return false;
      // A failed check has shown its message and powered the board down.
      if (!op.line.LoadDataLatch(static_cast<std::uint8_t>(value))) return false;
    }
    op.feedback.SetGaugePosition(pass);
    op.feedback.Progress({Pass::LatchTest, pass + 1, kLatchTestPasses});
  }
  return true;
}

// Each level holds while its message is open.
bool VoltageCheck(OperationContext& op) {
  op.feedback.ShowStatus({StatusKind::VoltageCheck});
  op.feedback.SetGaugePosition(0);
  op.feedback.SetGaugeMax(kVoltageGaugeMax);
  const int levels = static_cast<int>(kVoltageLevels.size());
  op.feedback.Progress({Pass::VoltageCheck, 0, levels});
  op.feedback.Stage(OperationStage::VoltageStepsAhead);
  int shown = 0;
  for (const VoltageLevel& level : kVoltageLevels) {
    if (TerminationRequested()) break;
    if (level.rail == SupplyRail::Vcc) {
      op.line.SetVcc(level.volts);
    } else {
      op.line.SetVpp(level.volts);
    }
    op.feedback.Tell(VoltageMessage(level.rail, level.volts));
    op.feedback.SetGaugePosition(++shown);
    op.feedback.Progress({Pass::VoltageCheck, shown, levels});
  }
  // Switched off even when asked to stop: the search that follows leaves the data
  // register alone until it has found the board.
  op.line.SetVcc(kVolts0);
  op.line.SetVpp(kVolts0);
  op.feedback.Stage(OperationStage::SafeAgain);
  return !TerminationRequested();
}

// The programming voltage output alternates 0 V and 5 V; each half period is SetVpp's own
// unit plus the wait, 1991 units, about 50.2 Hz in all. Its progress is told only at the
// start and the end: nothing may lengthen a half period. Between two periods is the one point
// where the real-time throttle may be stepped aside from, so that it never stops the output
// for 50 ms in the middle of one.
void DelayTest(OperationContext& op) {
  op.feedback.ShowStatus({StatusKind::DelayTest});
  op.feedback.Tell({MessageKind::DelayTest});
  op.feedback.SetGaugePosition(0);
  op.feedback.Stage(OperationStage::TimedTestStarts);
  op.feedback.Progress({Pass::DelayTest, 0, kDelayTestPeriods});
  bool interrupted = false;
  for (int period = 0; period < kDelayTestPeriods && !interrupted; ++period) {
    op.line.Board().SafePoint(AheadOfSafePoint::Step);
    op.line.SetVpp(kVolts0);
    op.line.Board().WaitUnits(kDelayHalfPeriodUnits);
    interrupted = TerminationRequested();
    if (interrupted) break;
    op.line.SetVpp(kVolts5);
    op.line.Board().WaitUnits(kDelayHalfPeriodUnits);
    interrupted = TerminationRequested();
  }
  op.feedback.Stage(OperationStage::TimedTestEnds);
  if (interrupted) return;
  op.feedback.Progress({Pass::DelayTest, kDelayTestPeriods, kDelayTestPeriods});
  op.feedback.Tell({MessageKind::DelayTestDone});
}

// The closing stage comes before the board is searched for again, which leaves it safe; a
// board the opening did not find and that is left alone is not searched for twice.
void CloseDiagnostics(OperationContext& op) {
  op.feedback.Stage(OperationStage::DiagnosticsClosing);
  if (op.line.MayDrive()) op.line.DetectProgrammer();
}

}  // namespace

OperationResult RunDiagnostics(OperationContext& op) {
  op.line.ForgetFaults();
  OperationResult result;
  op.feedback.Stage(OperationStage::DiagnosticsOpening);
  op.feedback.ShowStatus({StatusKind::Initialising});
  if (op.line.DetectProgrammer()) {
    op.feedback.Tell({MessageKind::EmptySocketWarning});
    if (CounterTest(op, result.outcome) && LatchTest(op) && VoltageCheck(op)) DelayTest(op);
  }
  CloseDiagnostics(op);
  result.outcome = FinalOutcome(op, result.outcome);
  return result;
}

}  // namespace zelkor

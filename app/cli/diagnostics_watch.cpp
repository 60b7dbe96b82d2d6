#include "app/cli/diagnostics_watch.h"

#include <vector>

namespace zelkor::cli {

namespace {

// The check a status line starts; none for the other statuses.
std::optional<BoardCheck> CheckStartedBy(StatusKind status) {
  switch (status) {
    case StatusKind::CounterTest:
      return BoardCheck::AddressCounter;
    case StatusKind::LatchTest:
      return BoardCheck::DataLatch;
    case StatusKind::VoltageCheck:
      return BoardCheck::VoltageLevels;
    case StatusKind::DelayTest:
      return BoardCheck::DelayTest;
    case StatusKind::Initialising:
    case StatusKind::BlankChecking:
    case StatusKind::PassAddress:
      break;
  }
  return std::nullopt;
}

// The program judges the counter and the latch; the rest it only shows.
CheckResult WithoutFault(BoardCheck check) {
  return check == BoardCheck::AddressCounter || check == BoardCheck::DataLatch ? CheckResult::Passed
                                                                               : CheckResult::Shown;
}

}  // namespace

// A fault stays the check's result, also one the latch showed outside its own test, such as
// the power-down after a counting error: it did not read back then.
DiagnosticsFindings DiagnosticsWatch::Findings() const {
  DiagnosticsFindings findings = findings_;
  const std::vector<OperatorMessage>& told = shown_.Told();
  for (std::size_t i = toldBeforeChecks_.value_or(told.size()); i < told.size(); ++i) {
    if (told[i].kind == MessageKind::CountError) {
      findings[BoardCheck::AddressCounter] = CheckResult::Failed;
    } else if (told[i].kind == MessageKind::LatchFault) {
      findings[BoardCheck::DataLatch] = CheckResult::Failed;
    }
  }
  if (underWay_ && findings[*underWay_] == CheckResult::NotRun) {
    findings[*underWay_] = CheckResult::Interrupted;
  }
  return findings;
}

void DiagnosticsWatch::ShowStatus(const StatusReport& status) {
  if (const auto check = CheckStartedBy(status.kind)) Begin(*check);
  shown_.ShowStatus(status);
}

void DiagnosticsWatch::Progress(const PassProgress& progress) {
  if (progress.pass == Pass::CounterTest) findings_.counterCycles = progress.step;
  if (progress.pass == Pass::LatchTest) findings_.latchPasses = progress.step;
  shown_.Progress(progress);
}

// The delay test's end is its own message; the faults are read from all that was told.
void DiagnosticsWatch::Tell(const OperatorMessage& message) {
  if (message.kind == MessageKind::DelayTestDone) EndUnderWay();
  shown_.Tell(message);
}

void DiagnosticsWatch::Begin(BoardCheck check) {
  if (!toldBeforeChecks_) toldBeforeChecks_ = shown_.Told().size();
  EndUnderWay();
  underWay_ = check;
}

void DiagnosticsWatch::EndUnderWay() {
  if (underWay_ && findings_[*underWay_] == CheckResult::NotRun) {
    findings_[*underWay_] = WithoutFault(*underWay_);
  }
  underWay_.reset();
}

}  // namespace zelkor::cli

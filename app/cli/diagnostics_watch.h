// The self test's operator feedback passed on as it comes, with each check's result noted on
// the way: which check the status line names, how far each automatic check came, and the
// faults told meanwhile (the line protocol tells a latch's straight to the terminal, so they
// are read from what the terminal was told). The operations stay as the window runs them.
#pragma once

#include <cstddef>
#include <optional>

#include "app/cli/cli_feedback.h"
#include "app/cli/diagnostics_findings.h"

namespace zelkor::cli {

class DiagnosticsWatch final : public OperationFeedback {
 public:
  explicit DiagnosticsWatch(CliFeedback& shown) : shown_(shown) {}

  // The findings once the self test has ended: a check it left under way was interrupted.
  DiagnosticsFindings Findings() const;

  void ShowStatus(const StatusReport& status) override;
  void BufferChanged(BufferEvent event) override { shown_.BufferChanged(event); }
  void SetGaugeMax(int maximum) override { shown_.SetGaugeMax(maximum); }
  void SetGaugePosition(int position) override { shown_.SetGaugePosition(position); }
  void Progress(const PassProgress& progress) override;
  void Tell(const OperatorMessage& message) override;
  ConfirmAnswer Ask(Question question) override { return shown_.Ask(question); }
  void AnsweredInAdvance(Question question, ConfirmAnswer answer) override {
    shown_.AnsweredInAdvance(question, answer);
  }
  void Stage(OperationStage stage) override { shown_.Stage(stage); }

 private:
  void Begin(BoardCheck check);
  // The check under way came to its end without a fault.
  void EndUnderWay();

  CliFeedback& shown_;
  DiagnosticsFindings findings_;
  std::optional<BoardCheck> underWay_;
  // The messages told before the first check: the opening's search, whose faults are its own.
  std::optional<std::size_t> toldBeforeChecks_;
};

}  // namespace zelkor::cli

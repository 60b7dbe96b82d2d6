// The operator feedback on a terminal. On a terminal each pass the operations report becomes
// one progress line on standard error, its latest status text with the pass's percentage and
// times, redrawn in place; anywhere else (a log, a pipe) only the start and the end of each
// pass are written, one line each. A message becomes a line in zelkor-cli's own words, and a
// question gets the answer the command line gave in advance.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/cli/cli_feedback.h"
#include "app/cli/operator_lines.h"
#include "app/cli/words.h"

namespace zelkor::cli {

class TerminalFeedback final : public CliFeedback {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // progressLine: redraw one line in place (standard error is a terminal).
  TerminalFeedback(
      std::ostream& err, bool progressLine, Words words = Words::English(),
      Clock clock = [] { return std::chrono::steady_clock::now(); });

  void AnswerQuestions(ConfirmAnswer answer) override { answer_ = answer; }
  // The option that says yes in advance is --patch, not --force: each yes names it.
  void YesFromPatch() { yesWords_ = Marked("yes (--patch)"); }
  // Each message then waits for the operator's line, as the window's box waits to be closed
  // (the diagnostics hold a level while their message is up); prompt asks for Enter.
  void AcknowledgeMessagesWith(OperatorLines& lines, bool prompt) {
    acknowledge_ = &lines;
    promptEnter_ = prompt;
  }
  // Told every stage of the operations as well, such as the run record's keeper.
  void WatchStages(std::function<void(OperationStage)> watch) { watchStages_ = std::move(watch); }
  void Finish() override;
  void ChipInSocket(Chip chip) override { chip_ = chip; }
  void Heading(const std::string& line) override;
  const std::vector<OperatorMessage>& Told() const override { return told_; }

  void ShowStatus(const StatusReport& status) override;
  // zelkor-cli has no buffer line: its commands say where an image came from and went.
  void BufferChanged(BufferEvent) override {}
  void SetGaugeMax(int) override {}
  void SetGaugePosition(int) override {}
  void Progress(const PassProgress& progress) override;
  void Tell(const OperatorMessage& message) override;
  ConfirmAnswer Ask(Question question) override;
  void AnsweredInAdvance(Question question, ConfirmAnswer answer) override;
  void Stage(OperationStage stage) override;

 private:
  void StartPass(Pass pass);
  void ShowLastAddress();
  void Redraw();
  void ClearProgressLine();
  // Without a progress line: the pass's latest status, unless it is written already.
  void EndPassLine();
  void WriteLine(const std::string& text);
  int Percent() const;
  std::string PassTimes() const;

  std::ostream& err_;
  bool progressLine_;
  Clock clock_;
  ConfirmAnswer answer_ = ConfirmAnswer::No;
  const char* yesWords_ = Marked("yes (--force)");
  OperatorLines* acknowledge_ = nullptr;
  bool promptEnter_ = false;
  std::vector<OperatorMessage> told_;
  Words words_;
  std::function<void(OperationStage)> watchStages_;

  // The pass under way, its latest status text, its start and how far it has come.
  std::optional<Pass> pass_;
  std::string status_;
  std::optional<StatusReport> lastStatus_;
  std::optional<Chip> chip_;
  std::chrono::steady_clock::time_point passStart_{};
  int steps_ = 0;
  int step_ = 0;
  bool lineShown_ = false;   // a progress line is on the terminal
  bool endPending_ = false;  // the pass has a later status than the one written
};

}  // namespace zelkor::cli

#include "app/cli/terminal_feedback.h"

#include <cstdio>
#include <utility>

#include "app/cli/operator_words.h"

namespace zelkor::cli {

namespace {

constexpr const char* kEraseToLineEnd = "\x1b[K";
constexpr const char* kPressEnter = Marked("(Enter) ");
// The board cannot see its socket: the operator is the one who empties it.
constexpr const char* kEnterOnceEmpty =
    Marked("(Enter once the socket is empty: the test puts 12.75 V on it; Ctrl+C stops) ");

// A pass whose every step waits for the operator: the board holds each voltage level until
// Enter. Its time is the operator's, so it shows neither times nor a percentage, only its
// status and then its messages.
bool PacedByOperator(Pass pass) {
  return pass == Pass::VoltageCheck;
}

const char* PromptAfter(const OperatorMessage& message) {
  return message.kind == MessageKind::EmptySocketWarning ? kEnterOnceEmpty : kPressEnter;
}

std::string MinutesSeconds(std::chrono::steady_clock::duration span) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span).count();
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace

TerminalFeedback::TerminalFeedback(std::ostream& err, bool progressLine, Words words, Clock clock)
    : err_(err), progressLine_(progressLine), clock_(std::move(clock)), words_(words) {}

// The status text is only shown, with the pass's next progress: where a pass starts and ends
// comes from its progress alone.
void TerminalFeedback::ShowStatus(const StatusReport& status) {
  lastStatus_ = status;
  status_ = CliText(status, words_);
}

// The operations' last address line of a pass names where its last step began; a whole pass
// ends on the chip's last byte, 7FFF or FFFF.
void TerminalFeedback::ShowLastAddress() {
  if (!chip_ || !lastStatus_ || lastStatus_->kind != StatusKind::PassAddress) return;
  StatusReport last = *lastStatus_;
  last.address = static_cast<std::uint16_t>(ChipSize(*chip_) - 1);
  status_ = CliText(last, words_);
}

void TerminalFeedback::Progress(const PassProgress& progress) {
  const bool newPass = !pass_ || *pass_ != progress.pass || progress.step < step_;
  if (newPass) StartPass(progress.pass);
  step_ = progress.step;
  steps_ = progress.steps;
  if (PacedByOperator(progress.pass)) {
    if (newPass) WriteLine(status_);
    if (step_ >= steps_) pass_.reset();
    return;
  }
  if (step_ >= steps_) ShowLastAddress();
  if (progressLine_) {
    Redraw();
  } else if (newPass) {
    WriteLine(status_);
  } else {
    endPending_ = true;
  }
  if (step_ >= steps_) Finish();
}

void TerminalFeedback::Tell(const OperatorMessage& message) {
  told_.push_back(message);
  WriteLine(CliText(message, words_));
  if (!acknowledge_) return;
  if (promptEnter_) err_ << words_.Text(PromptAfter(message)) << std::flush;
  acknowledge_->Next();
}

ConfirmAnswer TerminalFeedback::Ask(Question question) {
  AnsweredInAdvance(question, answer_);
  return answer_;
}

void TerminalFeedback::AnsweredInAdvance(Question question, ConfirmAnswer answer) {
  WriteLine(CliText(question, words_) + " -- " +
            (answer == ConfirmAnswer::Yes ? words_.Text(yesWords_) : words_.Text("no")));
}

// An operation's end ends the output of its last pass, even one that stopped half way.
void TerminalFeedback::Stage(OperationStage stage) {
  if (watchStages_) watchStages_(stage);
  if (stage == OperationStage::Closing || stage == OperationStage::DiagnosticsClosing) Finish();
}

void TerminalFeedback::Heading(const std::string& line) {
  WriteLine(line);
}

void TerminalFeedback::Finish() {
  EndPassLine();
  ClearProgressLine();
  pass_.reset();
}

void TerminalFeedback::StartPass(Pass pass) {
  Finish();
  pass_ = pass;
  passStart_ = clock_();
  step_ = 0;
}

void TerminalFeedback::Redraw() {
  err_ << '\r' << status_ << PassTimes() << kEraseToLineEnd << std::flush;
  lineShown_ = true;
}

void TerminalFeedback::ClearProgressLine() {
  if (!lineShown_) return;
  err_ << '\r' << kEraseToLineEnd << std::flush;
  lineShown_ = false;
}

void TerminalFeedback::EndPassLine() {
  if (progressLine_ || !endPending_) return;
  endPending_ = false;
  err_ << status_ << PassTimes() << '\n';
}

// A message ends what the pass has shown so far: its latest status first, then the message.
void TerminalFeedback::WriteLine(const std::string& text) {
  EndPassLine();
  ClearProgressLine();
  err_ << text << '\n' << std::flush;
}

int TerminalFeedback::Percent() const {
  if (steps_ <= 0) return 0;
  return static_cast<int>(static_cast<long long>(step_) * 100 / steps_);
}

std::string TerminalFeedback::PassTimes() const {
  const auto elapsed = clock_() - passStart_;
  const std::string percent = "  " + std::to_string(Percent()) + "%  ";
  if (step_ > 0 && step_ < steps_) {
    const auto left = elapsed * (steps_ - step_) / step_;
    return percent + words_.Format("{elapsed} elapsed, {left} left",
                                   fmt::arg("elapsed", MinutesSeconds(elapsed)),
                                   fmt::arg("left", MinutesSeconds(left)));
  }
  return percent + words_.Format("{elapsed} elapsed", fmt::arg("elapsed", MinutesSeconds(elapsed)));
}

}  // namespace zelkor::cli

#include "app/cli/terminal_feedback.h"

#include <cctype>
#include <cstdio>
#include <utility>

#include "link/line_protocol.h"
#include "operations/operation_frame.h"

namespace zelkor::cli {

namespace {

constexpr std::size_t kAddressDigits = 4;
constexpr const char* kEraseToLineEnd = "\x1b[K";

// "Читаем адрес 0400" is the operation "Читаем адрес" at the progress address 0400.
std::string OperationOf(const std::string& status) {
  if (status.size() <= kAddressDigits + 1) return status;
  const std::size_t digits = status.size() - kAddressDigits;
  if (status[digits - 1] != ' ') return status;
  for (std::size_t i = digits; i < status.size(); ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(status[i]))) return status;
  }
  return status.substr(0, digits - 1);
}

std::string MinutesSeconds(std::chrono::steady_clock::duration span) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span).count();
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return text;
}

// The texts that only a missing or faulty board brings.
bool IsBoardFault(const std::string& text) {
  return text == kNotFoundText || text == kLatchErrorText || text == kCountErrorText;
}

}  // namespace

TerminalFeedback::TerminalFeedback(std::ostream& err, bool progressLine, Clock clock)
    : err_(err), progressLine_(progressLine), clock_(std::move(clock)) {}

void TerminalFeedback::StatusLine(const std::string& text) {
  if (text == kReadyText) {
    Finish();
    return;
  }
  const std::string operation = OperationOf(text);
  const bool newPass = operation != operation_;
  if (newPass) StartPass(operation);
  status_ = text;
  if (progressLine_) {
    Redraw();
  } else if (newPass) {
    WriteLine(text);
  } else {
    endPending_ = true;
  }
}

void TerminalFeedback::SetGaugeMax(int maximum) {
  gaugeMax_ = maximum;
}

void TerminalFeedback::SetGaugePosition(int position) {
  // A gauge going back is the next pass starting: the last one ends where its gauge stood.
  if (position < gaugePosition_) EndPassLine();
  gaugePosition_ = position;
  if (progressLine_ && !status_.empty()) Redraw();
}

void TerminalFeedback::ShowMessage(const std::string& text) {
  if (IsBoardFault(text)) boardFaultShown_ = true;
  WriteLine(text);
}

ConfirmAnswer TerminalFeedback::Confirm(const std::string& question) {
  WriteLine(question + (answer_ == ConfirmAnswer::Yes ? " -- yes (--force)" : " -- no"));
  return answer_;
}

void TerminalFeedback::ShowError(const std::string& text) {
  WriteLine(text);
}

void TerminalFeedback::ShowNotice(const std::string& text) {
  WriteLine(text);
}

void TerminalFeedback::Finish() {
  EndPassLine();
  ClearProgressLine();
  operation_.clear();
  status_.clear();
}

void TerminalFeedback::StartPass(const std::string& operation) {
  Finish();
  operation_ = operation;
  passStart_ = clock_();
  gaugePosition_ = 0;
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
  if (gaugeMax_ <= 0) return 0;
  return static_cast<int>(static_cast<long long>(gaugePosition_) * 100 / gaugeMax_);
}

std::string TerminalFeedback::PassTimes() const {
  const auto elapsed = clock_() - passStart_;
  std::string text = "  " + std::to_string(Percent()) + "%  " + MinutesSeconds(elapsed);
  if (gaugePosition_ > 0 && gaugePosition_ < gaugeMax_) {
    const auto left = elapsed * (gaugeMax_ - gaugePosition_) / gaugePosition_;
    text += " elapsed, " + MinutesSeconds(left) + " left";
  } else {
    text += " elapsed";
  }
  return text;
}

}  // namespace zelkor::cli

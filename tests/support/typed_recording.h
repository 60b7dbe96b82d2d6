// The values the operations and the line protocol tell, kept in order, each passed on to a
// window's feedback: a test sees what was told and, through the window's words, what the
// operator read, in one run.
#pragma once

#include <functional>
#include <vector>

#include "app/model/window_feedback.h"

namespace zelkor::testing {

class TypedRecording final : public OperationFeedback {
 public:
  explicit TypedRecording(WindowFeedback& window) : window_(window) {}

  std::vector<OperatorMessage> messages;
  std::vector<StatusReport> statuses;
  std::vector<Question> questions;  // asked or answered in advance
  std::vector<BufferEvent> bufferEvents;
  // Runs while the message is up, before the window's box.
  std::function<void(const OperatorMessage&)> onMessage;

  void ShowStatus(const StatusReport& status) override {
    statuses.push_back(status);
    window_.ShowStatus(status);
  }
  void BufferChanged(BufferEvent event) override {
    bufferEvents.push_back(event);
    window_.BufferChanged(event);
  }
  void SetGaugeMax(int maximum) override { window_.SetGaugeMax(maximum); }
  void SetGaugePosition(int position) override { window_.SetGaugePosition(position); }
  void Progress(const PassProgress& progress) override { window_.Progress(progress); }
  void Tell(const OperatorMessage& message) override {
    messages.push_back(message);
    if (onMessage) onMessage(message);
    window_.Tell(message);
  }
  ConfirmAnswer Ask(Question question) override {
    questions.push_back(question);
    return window_.Ask(question);
  }
  void AnsweredInAdvance(Question question, ConfirmAnswer answer) override {
    questions.push_back(question);
    window_.AnsweredInAdvance(question, answer);
  }
  void Stage(OperationStage stage) override { window_.Stage(stage); }

 private:
  WindowFeedback& window_;
};

}  // namespace zelkor::testing

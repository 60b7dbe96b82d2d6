#include "app/model/window_feedback.h"

#include "app/model/window_texts.h"

namespace zelkor {

void WindowFeedback::ShowStatus(const StatusReport& status) {
  StatusLine(WindowText(status));
}

// A written chip holds what the buffer line named: the line says so after what it said.
void WindowFeedback::BufferChanged(BufferEvent event) {
  switch (event) {
    case BufferEvent::ReadFromChip:
      SetBufferStatus(kBufferFromChipText);
      break;
    case BufferEvent::WrittenToChip:
      SetBufferStatus(BufferStatus() + kBufferWrittenSuffix);
      break;
  }
}

void WindowFeedback::Tell(const OperatorMessage& message) {
  ShowMessage(WindowText(message));
}

ConfirmAnswer WindowFeedback::Ask(Question question) {
  return Confirm(WindowText(question));
}

void WindowFeedback::AnsweredInAdvance(Question question, ConfirmAnswer answer) {
  AnswerGivenInAdvance(WindowText(question), answer);
}

// The window cannot repaint while a command drives the board, so it shows what it has before
// every long stretch, and keeps the operator's hands off while the board is taken.
void WindowFeedback::Stage(OperationStage stage) {
  if (watchStages_) watchStages_(stage);
  switch (stage) {
    case OperationStage::Opening:
      SetWindowEnabled(false);
      SetHourglass(true);
      break;
    case OperationStage::Closing:
      SetHourglass(false);
      SetGaugePosition(0);
      StatusLine(kReadyText);
      SetWindowEnabled(true);
      break;
    case OperationStage::DiagnosticsOpening:
      SetWindowEnabled(false);
      break;
    case OperationStage::DiagnosticsClosing:
      SetGaugePosition(0);
      StatusLine(kReadyText);
      SetWindowEnabled(true);
      break;
    case OperationStage::LongStretch:
      RepaintWindow();
      break;
    case OperationStage::TimedTestStarts:
      SetHourglass(true);
      RepaintWindow();
      break;
    case OperationStage::TimedTestEnds:
      SetHourglass(false);
      break;
    // The window shows nothing of them: they are for the run record.
    case OperationStage::ProgrammingVoltageAhead:
    case OperationStage::VoltageStepsAhead:
    case OperationStage::SafeAgain:
      break;
  }
}

}  // namespace zelkor

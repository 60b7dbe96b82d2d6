#include "app/window_feedback.h"

namespace zelkor {

// The window cannot repaint while a command drives the board, so it shows what it has before
// every long stretch, and keeps the operator's hands off while the board is taken.
void WindowFeedback::Stage(OperationStage stage) {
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
  }
}

}  // namespace zelkor
